const MASK = '***';
const ROUTE_SEGMENTS = new Set(['live', 'movie', 'series']);

/** Drops a query or fragment: either may carry a token or credentials. */
function bareFileName(segment: string): string {
  return segment.split(/[?#]/, 1)[0];
}

/**
 * The form of a stream address that may be written to the console. In the provider's
 * forms `<server>/<live|movie|series>/<user>/<password>/<file>` the user and password
 * become "***". A password may itself hold "/", "?" or "#", so everything between the
 * route segment and the file name is treated as credentials. Any other address keeps
 * only its origin: any of its segments might be a credential.
 */
export function maskStreamUrl(streamUrl: string): string {
  const text = String(streamUrl ?? '');
  const originMatch = /^([a-z][a-z0-9+.-]*:\/\/)([^/\\?#]*)(.*)$/is.exec(text);
  let origin = '';
  let rest = text;
  if (originMatch) {
    const authority = originMatch[2];
    const at = authority.lastIndexOf('@');
    origin = originMatch[1] + (at >= 0 ? `${MASK}@${authority.slice(at + 1)}` : authority);
    rest = originMatch[3];
  }

  const segments = rest.split('/');
  const last = segments.length - 1;
  const route = segments.findIndex((segment, index) => index < last && ROUTE_SEGMENTS.has(segment));
  if (route >= 0 && last - route - 1 >= 2) {
    return origin + [...segments.slice(0, route + 1), MASK, MASK, bareFileName(segments[last])].join('/');
  }

  return `${origin}/${MASK}`;
}

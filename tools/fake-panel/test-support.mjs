// Helpers of the fake panel's own tests: raw HTTP requests whose path goes out exactly as
// written (fetch would normalise it).
import { request } from 'node:http';

/** GET (or `method`) `path` on `base`; resolves with { status, headers, body (Buffer), text }. */
export function send(base, path, { method = 'GET', headers = {}, body } = {}) {
  const { hostname, port } = new URL(base);
  return new Promise((done, fail) => {
    const req = request({ host: hostname, port, path, method, headers, agent: false }, (res) => {
      const parts = [];
      res.on('data', (part) => parts.push(part));
      res.on('end', () => {
        const bytes = Buffer.concat(parts);
        done({ status: res.statusCode, headers: res.headers, body: bytes, text: bytes.toString('utf8') });
      });
      res.on('error', fail);
    });
    req.on('error', fail);
    req.end(body);
  });
}

/** GET a path and parse its body as JSON. */
export async function getJson(base, path) {
  const res = await send(base, path);
  return { ...res, json: JSON.parse(res.text) };
}

export const api = (query) => `/player_api.php?${query}`;
export const demo = (rest = '') => api(`username=demo&password=secret${rest}`);

// A fake Xtream Codes panel on 127.0.0.1 for the tests, the benchmarks and `make run`.
//
//   startFakePanel({ port = 0, host = '127.0.0.1', catalogueSize, cors = true })
//     -> Promise<{ url, port, requests, setFaults(faults), clearFaults(), clearRequests(), close() }>
//
// `url` is 'http://127.0.0.1:PORT' without a final slash. `catalogueSize` is a number (every
// section) or { live?, vod?, series? }; the answers are built once and kept as bytes.
//
// Routes:
//   GET /player_api.php?username=U&password=P[&action=A[&category_id=C|&series_id=S]]
//     no action: the login answer ({"user_info":{"auth":0}} for unknown credentials);
//     get_live_categories, get_live_streams, get_vod_categories, get_vod_streams,
//     get_series_categories, get_series (category_id filters by text form), get_series_info.
//     Calls of unknown or inactive accounts get their login answer instead of a list; an
//     unknown action gets [], an unknown series empty details.
//   GET /live/U/P/ID.m3u8 and /live/U/P/ID/segNNN.ts   HLS playlist and MPEG-TS segments
//   GET /movie/U/P/ID.EXT and /series/U/P/ID.EXT       the film (Range requests answered 206);
//     the extension "bad" gives bytes that no engine can play
//   GET /images/SECTION/ID.png                           a tiny poster (/images/missing.png: 404)
//   Stream routes answer 403 unless U/P are the credentials of an active account.
// Accounts: demo/secret (Active), expired/secret (Expired), spaced/"p a@s/s+w:rd" (Active).
// Every answer carries Access-Control-Allow-Origin: * (unless cors is false) and OPTIONS is
// answered as a preflight.
//
// Recording: `requests` holds { method, path, rawQuery, params, headers, status } per request,
// with `path` and `rawQuery` exactly as they arrived, `params` the decoded [name, value] pairs
// in order and `status` that of the answer once it is sent (null before). Metadata only, the
// newest 10,000 at most.
//
// Faults (`setFaults([...])`, or POST /__control/faults with the JSON list): the first fault
// whose `path` (a regex source, tested against the raw path) and `action` (a player_api
// action, 'login' for the call without one) both match changes the answer: `status`, `body`
// (text; its content type is `contentType`, else the route's own), `asObject` (a list sent as
// an object keyed by id), `append` (values added as they are at the end of a list answer: a
// section's categories or entries), `hang` (never answered), `noCors` (CORS headers withheld),
// `bytesPerSecond` (the body sent at about that rate, in tenths of a second).
// `afterGood: N` lets N matching requests through first, `times: N` applies it N times at most.
// A status outside 2xx without a body gets its reason phrase as the body.
// Control: POST /__control/faults, POST /__control/reset, GET /__control/requests.
//
// close() ends every connection, hanging ones included.
import { createServer, STATUS_CODES } from 'node:http';
import { deflateSync, crc32 } from 'node:zlib';
import {
  buildCatalogue,
  entriesBody,
  findAccount,
  loginBody,
  NOT_FOUND_IMAGE,
  resolveSizes,
  seriesInfoBody,
} from './catalogue.mjs';
import { streamReply } from './media.mjs';

const MAX_RECORDED = 10_000;
const MAX_CONTROL_BODY = 1024 * 1024;
const JSON_TYPE = 'application/json';

const FAULT_KEYS = {
  path: 'string',
  action: 'string',
  status: 'number',
  body: 'string',
  contentType: 'string',
  asObject: 'boolean',
  append: 'object',
  hang: 'boolean',
  noCors: 'boolean',
  bytesPerSecond: 'number',
  afterGood: 'number',
  times: 'number',
};

function compileFaults(faults) {
  if (!Array.isArray(faults)) throw new TypeError('faults must be a list');
  return faults.map((fault, i) => {
    if (fault === null || typeof fault !== 'object' || Array.isArray(fault)) {
      throw new TypeError(`fault ${i} must be an object`);
    }
    for (const [key, value] of Object.entries(fault)) {
      if (!(key in FAULT_KEYS)) throw new TypeError(`fault ${i}: unknown field ${key}`);
      if (value !== undefined && typeof value !== FAULT_KEYS[key]) {
        throw new TypeError(`fault ${i}: ${key} must be a ${FAULT_KEYS[key]}`);
      }
    }
    if (
      fault.status !== undefined &&
      !(Number.isInteger(fault.status) && fault.status >= 200 && fault.status <= 599)
    ) {
      throw new TypeError(`fault ${i}: status must be a whole number from 200 to 599`);
    }
    if (fault.append !== undefined && !Array.isArray(fault.append)) {
      throw new TypeError(`fault ${i}: append must be a list`);
    }
    if (fault.bytesPerSecond !== undefined && !(fault.bytesPerSecond >= 10)) {
      throw new TypeError(`fault ${i}: bytesPerSecond must be at least 10`);
    }
    for (const key of ['afterGood', 'times']) {
      if (fault[key] !== undefined && !(Number.isInteger(fault[key]) && fault[key] >= 0)) {
        throw new TypeError(`fault ${i}: ${key} must be a whole number`);
      }
    }
    return {
      ...fault,
      pattern: fault.path === undefined ? null : new RegExp(fault.path),
      seen: 0,
      applied: 0,
    };
  });
}

function pickFault(faults, rawPath, action) {
  for (const fault of faults) {
    if (fault.pattern && !fault.pattern.test(rawPath)) continue;
    if (fault.action !== undefined && fault.action !== action) continue;
    if (fault.times !== undefined && fault.applied >= fault.times) continue;
    fault.seen += 1;
    if (fault.afterGood !== undefined && fault.seen <= fault.afterGood) continue;
    fault.applied += 1;
    return fault;
  }
  return null;
}

function listToObject(list) {
  const object = {};
  list.forEach((item, i) => {
    const key = item?.stream_id ?? item?.series_id ?? item?.category_id ?? item?.id ?? i;
    object[String(key)] = item;
  });
  return object;
}

// A small grey poster, 2 x 3 pixels.
const POSTER_PNG = (() => {
  const chunk = (type, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body) >>> 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(2, 0);
  ihdr.writeUInt32BE(3, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const rows = Buffer.alloc(3 * (1 + 2 * 3));
  for (let y = 0; y < 3; y++) rows.fill(0x55, y * 7 + 1, y * 7 + 7);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
})();

const SECTIONS = {
  get_live_categories: ['live', 'categories'],
  get_live_streams: ['live', 'entries'],
  get_vod_categories: ['vod', 'categories'],
  get_vod_streams: ['vod', 'entries'],
  get_series_categories: ['series', 'categories'],
  get_series: ['series', 'entries'],
};

function apiReply(catalogue, params, address) {
  const first = (name) => params.find(([key]) => key === name)?.[1];
  const username = first('username') ?? '';
  const password = first('password') ?? '';
  const action = first('action');
  const account = findAccount(username, password);
  if (!action || !account || account.status !== 'Active') {
    return { status: 200, contentType: JSON_TYPE, body: Buffer.from(loginBody(username, password, address)) };
  }
  if (action === 'get_series_info') {
    return {
      status: 200,
      contentType: JSON_TYPE,
      body: Buffer.from(seriesInfoBody(catalogue, first('series_id'))),
    };
  }
  const target = SECTIONS[action];
  if (!target) return { status: 200, contentType: JSON_TYPE, body: Buffer.from('[]'), list: () => [] };
  const section = catalogue[target[0]];
  if (target[1] === 'categories') {
    return {
      status: 200,
      contentType: JSON_TYPE,
      body: section.categoriesBody,
      list: () => section.categories,
    };
  }
  const categoryId = first('category_id') || undefined;
  return {
    status: 200,
    contentType: JSON_TYPE,
    body: entriesBody(section, categoryId),
    list: () =>
      categoryId === undefined
        ? section.entries
        : section.entries.filter((e) => e.category_id !== undefined && String(e.category_id) === categoryId),
  };
}

function readBody(req) {
  return new Promise((done, fail) => {
    const parts = [];
    let size = 0;
    req.on('data', (part) => {
      size += part.length;
      if (size > MAX_CONTROL_BODY) {
        fail(new Error('body too large'));
        req.destroy();
      } else parts.push(part);
    });
    req.on('end', () => done(Buffer.concat(parts).toString('utf8')));
    req.on('error', fail);
  });
}

/**
 * @typedef {{ live?: number, vod?: number, series?: number }} SectionSizes
 * @typedef {{ port?: number, host?: string, catalogueSize?: number | SectionSizes, cors?: boolean }} PanelOptions
 * @typedef {{ method: string, path: string, rawQuery: string, params: [string, string][],
 *   headers: Record<string, string | string[] | undefined>, status: number | null }} RecordedRequest
 * @typedef {{ path?: string, action?: string, status?: number, body?: string, contentType?: string,
 *   asObject?: boolean, append?: unknown[], hang?: boolean, noCors?: boolean, bytesPerSecond?: number,
 *   afterGood?: number, times?: number }} Fault
 * @typedef {{ url: string, port: number, requests: RecordedRequest[], setFaults(faults: Fault[]): void,
 *   clearFaults(): void, clearRequests(): void, close(): Promise<void> }} Panel
 */

/**
 * Starts the panel; see the header of this file.
 * @param {PanelOptions} [options]
 * @returns {Promise<Panel>}
 */
export async function startFakePanel({ port = 0, host = '127.0.0.1', catalogueSize, cors = true } = {}) {
  const sizes = resolveSizes(catalogueSize);
  const requests = [];
  let faults = [];
  let catalogue = null;
  const sockets = new Set();

  const corsHeaders = (req, preflight) => {
    if (!cors) return {};
    const headers = {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Expose-Headers': 'Content-Length, Content-Range, Accept-Ranges',
    };
    if (preflight) {
      headers['Access-Control-Allow-Methods'] = 'GET, HEAD, POST, OPTIONS';
      headers['Access-Control-Allow-Headers'] = req.headers['access-control-request-headers'] || '*';
      headers['Access-Control-Max-Age'] = '600';
      if (req.headers['access-control-request-private-network'] === 'true') {
        headers['Access-Control-Allow-Private-Network'] = 'true';
      }
    }
    return headers;
  };

  const send = (req, res, reply, withCors = true, bytesPerSecond = undefined) => {
    const headers = {
      ...(withCors ? corsHeaders(req, req.method === 'OPTIONS') : {}),
      'Cache-Control': 'no-store',
      ...reply.headers,
    };
    if (reply.body !== undefined) {
      headers['Content-Type'] = reply.contentType;
      headers['Content-Length'] = String(reply.body.length);
    }
    res.writeHead(reply.status, headers);
    const body = req.method === 'HEAD' || reply.body === undefined ? undefined : reply.body;
    if (!body || !bytesPerSecond) return res.end(body);
    // A slow panel: a tenth of the rate every tenth of a second, until the body is out or the
    // connection is gone.
    const step = Math.max(1, Math.round(bytesPerSecond / 10));
    let sent = 0;
    const timer = setInterval(() => {
      res.write(body.subarray(sent, sent + step));
      sent += step;
      if (sent >= body.length) {
        clearInterval(timer);
        res.end();
      }
    }, 100);
    res.on('close', () => clearInterval(timer));
  };

  const control = async (req, res, rawPath) => {
    const json = (status, value) => ({
      status,
      contentType: JSON_TYPE,
      body: Buffer.from(JSON.stringify(value)),
    });
    if (req.method === 'OPTIONS') return send(req, res, { status: 204 });
    if (rawPath === '/__control/requests' && req.method === 'GET') return send(req, res, json(200, requests));
    if (rawPath === '/__control/reset' && req.method === 'POST') {
      faults = [];
      requests.length = 0;
      return send(req, res, { status: 204 });
    }
    if (rawPath === '/__control/faults' && req.method === 'POST') {
      try {
        faults = compileFaults(JSON.parse(await readBody(req)));
      } catch (error) {
        return send(req, res, json(400, { error: error.message }));
      }
      return send(req, res, { status: 204 });
    }
    return send(req, res, json(404, { error: 'unknown control call' }));
  };

  const route = async (req, rawPath, params, address) => {
    if (req.method === 'OPTIONS') return { status: 204 };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      return {
        status: 405,
        contentType: 'text/plain; charset=utf-8',
        headers: { Allow: 'GET, HEAD, OPTIONS' },
        body: Buffer.from('method not allowed'),
      };
    }
    if (rawPath === '/player_api.php') return apiReply(catalogue, params, address);
    if (rawPath === NOT_FOUND_IMAGE)
      return { status: 404, contentType: 'text/plain; charset=utf-8', body: Buffer.from('not found') };
    if (/^\/images\/[a-z]+\/[A-Za-z0-9_-]+\.png$/.test(rawPath))
      return { status: 200, contentType: 'image/png', body: POSTER_PNG };
    const stream = await streamReply(rawPath, req.headers);
    return (
      stream ?? { status: 404, contentType: 'text/plain; charset=utf-8', body: Buffer.from('not found') }
    );
  };

  const handle = async (req, res) => {
    const raw = req.url ?? '/';
    const mark = raw.indexOf('?');
    const rawPath = mark < 0 ? raw : raw.slice(0, mark);
    const rawQuery = mark < 0 ? '' : raw.slice(mark + 1);
    if (rawPath.startsWith('/__control/')) return control(req, res, rawPath);

    const params = [...new URLSearchParams(rawQuery)];
    const recorded = {
      method: req.method,
      path: rawPath,
      rawQuery,
      params,
      headers: { ...req.headers },
      status: null,
    };
    requests.push(recorded);
    if (requests.length > MAX_RECORDED) requests.splice(0, requests.length - MAX_RECORDED);

    const action =
      rawPath === '/player_api.php' ? params.find(([key]) => key === 'action')?.[1] || 'login' : undefined;
    const fault = pickFault(faults, rawPath, action);
    if (fault?.hang) return; // never answered; close() ends the socket

    const reply = await route(req, rawPath, params, { host, port: actualPort });
    if (fault) {
      if (reply.list && (fault.asObject || fault.append)) {
        const list = fault.append ? [...reply.list(), ...fault.append] : reply.list();
        reply.body = Buffer.from(JSON.stringify(fault.asObject ? listToObject(list) : list));
      }
      if (fault.status !== undefined) {
        reply.status = fault.status;
        if (fault.body === undefined && (fault.status < 200 || fault.status > 299)) {
          reply.body = Buffer.from(`${fault.status} ${STATUS_CODES[fault.status] ?? 'Error'}`);
          reply.contentType = 'text/plain; charset=utf-8';
        }
      }
      if (fault.body !== undefined) {
        reply.body = Buffer.from(fault.body);
        reply.contentType = fault.contentType ?? reply.contentType ?? 'text/plain; charset=utf-8';
      } else if (fault.contentType !== undefined && reply.body !== undefined) {
        reply.contentType = fault.contentType;
      }
      if (fault.status !== undefined || fault.body !== undefined || fault.asObject || fault.append) {
        // The whole replaced body goes out: a range of the original means nothing here.
        if (reply.status === 206) reply.status = 200;
        if (reply.headers) delete reply.headers['Content-Range'];
      }
    }
    recorded.status = reply.status;
    send(req, res, reply, !fault?.noCors, fault?.bytesPerSecond);
  };

  const server = createServer((req, res) => {
    handle(req, res).catch((error) => {
      if (!res.headersSent) {
        res.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8', ...corsHeaders(req, false) });
        res.end(`fake panel error: ${error.message}`);
      } else res.destroy();
    });
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      server.off('error', fail);
      done();
    });
  });
  const actualPort = server.address().port;
  const url = `http://${host.includes(':') ? `[${host}]` : host}:${actualPort}`;
  catalogue = buildCatalogue(url, sizes);

  let closing = null;
  return {
    url,
    port: actualPort,
    requests,
    setFaults(list) {
      faults = compileFaults(list);
    },
    clearFaults() {
      faults = [];
    },
    clearRequests() {
      requests.length = 0;
    },
    close() {
      closing ??= new Promise((done) => {
        server.close(() => done());
        for (const socket of sockets) socket.destroy();
        server.closeAllConnections?.();
      });
      return closing;
    },
  };
}

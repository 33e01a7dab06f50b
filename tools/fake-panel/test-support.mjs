// Helpers of the tests that use the fake panel: a panel per test file, and raw HTTP requests
// whose path goes out exactly as written (fetch would normalise it).
import { createServer, request } from 'node:http';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { startFakePanel } from './server.mjs';

/**
 * Starts a fake panel in this process for the tests of the enclosing file or `describe`, clears
 * its faults and recorded requests before each test, and closes it after them. The returned
 * panel's fields are read when a test runs.
 * @param {import('./server.mjs').PanelOptions} [options]
 * @returns {import('./server.mjs').Panel}
 */
export function setupFakePanel(options) {
  /** @type {import('./server.mjs').Panel | undefined} */
  let panel;
  const started = () => {
    if (!panel) throw new Error('the fake panel has not started');
    return panel;
  };
  beforeAll(async () => {
    panel = await startFakePanel(options);
  });
  afterAll(async () => {
    await panel?.close();
  });
  beforeEach(() => {
    panel?.clearFaults();
    panel?.clearRequests();
  });
  return {
    get url() {
      return started().url;
    },
    get port() {
      return started().port;
    },
    get requests() {
      return started().requests;
    },
    setFaults: (faults) => started().setFaults(faults),
    clearFaults: () => started().clearFaults(),
    clearRequests: () => started().clearRequests(),
    close: () => started().close(),
  };
}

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

/**
 * @typedef {object} HeldRequest
 * @property {string} action the request's `action` parameter, `login` without one
 * @property {() => void} pass forwards the request to the gate's target and relays its answer
 * @property {(body: unknown) => void} answer answers the request itself with `body` as JSON
 */

/**
 * A server on 127.0.0.1 that holds every request until the test lets it through, so the order
 * in which answers arrive is the test's choice. A held request is let through to `target`
 * (`pass`) or answered by the test (`answer`); `release()` passes every held request and every
 * later one.
 * @param {string} [target] where passed requests go; without it the test answers each one
 */
export async function startGate(target) {
  /** @type {HeldRequest[]} */
  const held = [];
  /** @type {{ action: string, found: (request: HeldRequest) => void }[]} */
  const takers = [];
  let open = false;
  const server = createServer((req, res) => {
    const pass = () => {
      if (target === undefined) throw new Error('this gate has no target to pass requests to');
      const upstream = request(target + req.url, { method: req.method }, (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
      });
      upstream.on('error', () => res.destroy());
      upstream.end();
    };
    if (open) return pass();
    /** @type {HeldRequest} */
    const heldRequest = {
      action: new URL(req.url ?? '/', 'http://x').searchParams.get('action') ?? 'login',
      pass,
      answer: (body) => {
        res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
        res.end(JSON.stringify(body));
      },
    };
    const taker = takers.findIndex((t) => t.action === heldRequest.action);
    if (taker >= 0) takers.splice(taker, 1)[0].found(heldRequest);
    else held.push(heldRequest);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', () => done(undefined)));
  const address = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${address.port}`,
    heldCount: () => held.length,
    /** The actions of the requests held and not taken, in the order they arrived. */
    pending: () => held.map((h) => h.action),
    /**
     * The first held request of `action`, taken off the list; if none is held yet, the next
     * one to arrive (given up on after 10 s).
     * @param {string} action
     * @returns {Promise<HeldRequest>}
     */
    take: (action) => {
      const index = held.findIndex((h) => h.action === action);
      if (index >= 0) return Promise.resolve(held.splice(index, 1)[0]);
      return new Promise((found, fail) => {
        const taker = {
          action,
          /** @param {HeldRequest} heldRequest */
          found: (heldRequest) => {
            clearTimeout(deadline);
            found(heldRequest);
          },
        };
        const deadline = setTimeout(() => {
          takers.splice(takers.indexOf(taker), 1);
          fail(new Error(`no request for ${action}`));
        }, 10_000);
        takers.push(taker);
      });
    },
    release: () => {
      open = true;
      held.splice(0).forEach((h) => h.pass());
    },
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done(undefined));
      }),
  };
}

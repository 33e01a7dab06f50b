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
 * A relay on 127.0.0.1 in front of `target` that holds every request until `release()`, and
 * from then on lets everything through; so the order in which answers arrive is the test's choice.
 * @param {string} target
 */
export async function startGate(target) {
  /** @type {(() => void)[]} */
  const held = [];
  let open = false;
  const server = createServer((req, res) => {
    const forward = () => {
      const upstream = request(target + req.url, { method: req.method }, (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
      });
      upstream.on('error', () => res.destroy());
      upstream.end();
    };
    if (open) forward();
    else held.push(forward);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', () => done(undefined)));
  const address = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${address.port}`,
    heldCount: () => held.length,
    release: () => {
      open = true;
      held.splice(0).forEach((go) => go());
    },
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done(undefined));
      }),
  };
}

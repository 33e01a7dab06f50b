// A small static file server for the built page: used by `make serve` and by the browser
// tests. Answers unknown paths with 404 (the page uses no routes), never lists folders
// and never leaves its root.
import { createServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

/**
 * Serves `root` on 127.0.0.1 (or `host`). With `tls` it serves https.
 * @param {{ root: string, host?: string, port?: number, tls?: { key: string | Buffer, cert: string | Buffer } }} options
 * @returns {Promise<{ url: string, port: number, close: () => Promise<void> }>}
 */
export async function startStaticServer({ root, host = '127.0.0.1', port = 0, tls } = {}) {
  const base = resolve(root);
  const handler = async (req, res) => {
    try {
      const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      const file = normalize(join(base, pathname.endsWith('/') ? pathname + 'index.html' : pathname));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
    }
  };
  const server = tls ? createHttpsServer(tls, handler) : createServer(handler);
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, done);
  });
  const actualPort = server.address().port;
  return {
    url: `${tls ? 'https' : 'http'}://${host}:${actualPort}/`,
    port: actualPort,
    close: () => new Promise((done) => server.close(() => done())),
  };
}

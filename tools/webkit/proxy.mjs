// The HTTP proxy of one WebKit test browser. Every request of the page goes through it, so it
// can do what WebDriver classic offers no command for: run scripts in each new document before
// the page's own (they are put first in the head of every HTML answer), hear the page's console
// lines and its pointer, and keep the page off the network (only the loopback range is forwarded; anything
// else fails at once).
import { createServer, request as forward } from 'node:http';

/** Where the console recorder sends its lines; the proxy answers it itself. */
const CONSOLE_ADDRESS = 'http://console.webkit-test.invalid/';

// Wraps the console's methods in the new document and sends each line to the proxy at once, by a
// synchronous request made with the request methods as they were at the start: a line is heard
// before the page goes on, in order, as Chromium's console events are. The line's text is made
// as Chromium's is: each argument's string form (an object's is its class name, as in
// Chromium's preview), one space between.
const CONSOLE_RECORDER = `(() => {
  const { open, send, setRequestHeader } = XMLHttpRequest.prototype;
  const types = { log: 'log', info: 'info', warn: 'warning', error: 'error', debug: 'debug' };
  const text = (value) => {
    if (typeof value === 'string') return value;
    if (typeof value !== 'object' || value === null) return String(value);
    if (value instanceof Error) return value.name + ': ' + value.message;
    if (Array.isArray(value)) return 'Array(' + value.length + ')';
    return Object.getPrototypeOf(value)?.constructor?.name ?? 'Object';
  };
  const report = (record) => {
    try {
      const request = new XMLHttpRequest();
      open.call(request, 'POST', ${JSON.stringify(CONSOLE_ADDRESS)}, false);
      setRequestHeader.call(request, 'Content-Type', 'text/plain');
      send.call(request, JSON.stringify(record));
    } catch {
      // A page that is going away sends no more.
    }
  };
  for (const [method, type] of Object.entries(types)) {
    const original = console[method].bind(console);
    console[method] = (...args) => {
      report({ type, text: args.map(text).join(' ') });
      original(...args);
    };
  }
  // Errors that nothing caught, as Playwright's page errors: their message.
  const message = (error, fallback) => (error instanceof Error ? error.message : fallback ?? String(error));
  addEventListener('error', (event) => report({ type: 'pageerror', text: message(event.error, event.message) }));
  addEventListener('unhandledrejection', (event) => report({ type: 'pageerror', text: message(event.reason) }));
})();`;

// Notes where the page last saw the pointer and how many presses it has seen, so that input
// can wait until the page has had it (GTK lets some input go by just after a window's
// activation); each document is told apart by a token of its own.
const POINTER_RECORDER = `(() => {
  window.__testDocument = Math.random().toString(36).slice(2);
  window.__testPresses = 0;
  addEventListener('mousemove', (event) => { window.__testPointer = [event.clientX, event.clientY]; }, { capture: true, passive: true });
  addEventListener('mousedown', () => { window.__testPresses += 1; }, { capture: true, passive: true });
})();`;

const LOOPBACK = /^(127\.\d+\.\d+\.\d+|localhost|\[::1\])$/;

/**
 * @typedef {{ type: string, text: string }} ConsoleRecord
 * @typedef {{
 *   port: number,
 *   addInitScript(source: string): void,
 *   close(): Promise<void>,
 * }} TestProxy
 */

/**
 * Starts the proxy on 127.0.0.1. `onConsole` receives each console line of every document, and
 * `onPageError` the message of each error that nothing caught, before the document goes on;
 * with `consoleLines` false the documents send neither (a benchmark does not pay a request
 * per line that the desktop program does not make).
 * @param {{ onConsole: (record: ConsoleRecord) => void, onPageError: (message: string) => void, consoleLines?: boolean }} options
 * @returns {Promise<TestProxy>}
 */
export async function startTestProxy({ onConsole, onPageError, consoleLines = true }) {
  /** @type {string[]} */
  const initScripts = consoleLines ? [CONSOLE_RECORDER, POINTER_RECORDER] : [POINTER_RECORDER];
  const receive = (/** @type {string} */ body) => {
    const { type, text } = JSON.parse(body);
    if (type === 'pageerror') onPageError(text);
    else onConsole({ type, text });
  };

  const server = createServer((req, res) => {
    const target = URL.canParse(req.url ?? '') ? new URL(req.url ?? '') : null;
    if (req.url === CONSOLE_ADDRESS && req.method === 'POST') {
      const parts = [];
      req.on('data', (part) => parts.push(part));
      req.on('end', () => {
        receive(Buffer.concat(parts).toString('utf8'));
        res.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end();
      });
      return;
    }
    if (!target || target.protocol !== 'http:' || !LOOPBACK.test(target.hostname)) {
      req.socket.destroy();
      return;
    }
    const headers = { ...req.headers };
    // The answer is read as it comes, so that a document can be changed on its way.
    delete headers['accept-encoding'];
    const outgoing = forward(
      {
        host: target.hostname.replace(/^\[|\]$/g, ''),
        port: target.port || 80,
        path: target.pathname + target.search,
        method: req.method,
        headers,
      },
      (answer) => {
        const isDocument = /^text\/html\b/i.test(answer.headers['content-type'] ?? '');
        if (!isDocument) {
          res.writeHead(answer.statusCode ?? 502, answer.headers);
          answer.pipe(res);
          return;
        }
        const parts = [];
        answer.on('data', (part) => parts.push(part));
        answer.on('end', () => {
          const html = Buffer.concat(parts).toString('utf8');
          const scripts = initScripts
            .map((source) => `<script>${source.replace(/<\/script/gi, '<\\/script')}</script>`)
            .join('');
          const head = /<head[^>]*>/i.exec(html);
          const changed = head
            ? html.slice(0, head.index + head[0].length) + scripts + html.slice(head.index + head[0].length)
            : scripts + html;
          const headers = { ...answer.headers, 'content-length': String(Buffer.byteLength(changed)) };
          delete headers['transfer-encoding'];
          res.writeHead(answer.statusCode ?? 502, headers);
          res.end(changed);
        });
      },
    );
    outgoing.on('error', () => res.destroy());
    req.pipe(outgoing);
  });
  // HTTPS and other tunnels are not forwarded.
  server.on('connect', (_req, socket) => socket.destroy());
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => done(undefined));
  });
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('the test proxy has no port');
  return {
    port: address.port,
    addInitScript: (source) => initScripts.push(source),
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}

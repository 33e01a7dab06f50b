// WebKitGTK for the browser tests and benchmarks: the MiniBrowser of the same WebKitGTK 6.0 as
// the desktop program, driven by WebKitWebDriver on a desktop of its own (Xvfb, openbox).
// WebKitWebDriver holds one session at a time, so each context is a driver and a browser of its
// own, with a fresh store, behind a test proxy (proxy.mjs).
//
//   const browser = await launchWebKit();
//   const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
//   const page = await context.newPage();
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import { createServer } from 'node:net';
import logger from '@wdio/logger';
import WebDriver from 'webdriver';
import { startDesktop } from '../desktop/session.mjs';
import { waitFor } from '../desktop/wait.mjs';
import { x } from '../desktop/x11.mjs';
import { stopChild } from '../stop-child.mjs';
import { WebKitPage } from './page.mjs';
import { startTestProxy } from './proxy.mjs';

export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser';
const DRIVER = 'WebKitWebDriver';
// The driver ends with this process and the browser with its driver, however either ends: a
// killed run leaves no browser behind.
const ENDS_WITH_PARENT = ['--pdeathsig', 'KILL', '--'];
const START_TIMEOUT_MS = 30_000;
// A browser that dies at its start leaves the driver waiting for it for ever: such a start is
// given up after this long and made again, four times at most.
const SESSION_TIMEOUT_MS = 60_000;
const SESSION_STARTS = 5;
// Large enough for the biggest window the tests ask for (1366 × 768 and the browser's tool bar).
const SCREEN = { width: 1600, height: 1200 };

logger.setLevel('webdriver', 'silent');
logger.setLevel('@wdio/utils', 'silent');

/** A port that nothing listens on just now. */
function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() =>
        address && typeof address !== 'string' ? done(address.port) : fail(new Error('no port')),
      );
    });
  });
}

/**
 * The parent's process id of `pid`, from /proc.
 * @param {number} pid
 */
function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

/**
 * The processes whose parent is `pid`, from /proc.
 * @param {number} pid
 */
function childrenOf(pid) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((child) => {
      try {
        return parentOf(child) === pid;
      } catch {
        return false;
      }
    });
}

class SessionTimeout extends Error {}

/**
 * The window of the browser that the driver `driverPid` started.
 * @param {import('../desktop/session.mjs').DesktopEnv} env
 * @param {number} driverPid
 */
async function browserWindow(env, driverPid) {
  return waitFor(
    async () => {
      // wmctrl -l -p: "0x00400004  0 26359  host title", one managed window a line.
      for (const line of (await x(env, 'wmctrl', ['-l', '-p'])).split('\n')) {
        const match = line.match(/^(0x[0-9a-f]+)\s+-?\d+\s+(\d+)\s/i);
        if (!match) continue;
        try {
          if (parentOf(Number(match[2])) === driverPid) return String(Number(match[1]));
        } catch {
          // That process has gone.
        }
      }
      return null;
    },
    { what: 'the MiniBrowser window', timeout: START_TIMEOUT_MS },
  );
}

/**
 * With `consoleLines` false no document sends its console lines or page errors. Every request
 * goes through the proxy: the browser is given no hosts to reach directly, as WebKitGTK 2.50's
 * MiniBrowser then crashed at its start now and then (in webkit_network_proxy_settings_new).
 * @typedef {{ viewport?: { width: number, height: number }, consoleLines?: boolean }} ContextOptions
 * @typedef {Awaited<ReturnType<typeof openContext>>} WebKitContext
 */

/**
 * A driver, its browser and their proxy, on `desktop`.
 * @param {import('../desktop/session.mjs').Desktop} desktop
 * @param {{ window?: string }} focus which window of the desktop has the focus
 * @param {ContextOptions} options
 */
async function openContext(desktop, focus, { viewport = { width: 1280, height: 850 }, consoleLines = true }) {
  /** @type {WebKitPage | undefined} */
  let page;
  const proxy = await startTestProxy({
    onConsole: (record) => page?.emit('console', { type: () => record.type, text: () => record.text }),
    onPageError: (message) => page?.emit('pageerror', new Error(message)),
    consoleLines,
  });
  const port = await freePort();
  const driver = spawn('setpriv', [...ENDS_WITH_PARENT, DRIVER, `--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...desktop.env },
    stdio: 'ignore',
  });
  const close = async () => {
    if (page) page.closed = true;
    await client?.deleteSession().catch(() => undefined);
    await stopChild(driver);
    await proxy.close();
  };
  /** @type {import('webdriver').Client | undefined} */
  let client;
  try {
    await waitFor(() => fetch(`http://127.0.0.1:${port}/status`).then((answer) => answer.ok), {
      what: `${DRIVER} on port ${port}`,
      timeout: START_TIMEOUT_MS,
    });
    const session = WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      logLevel: 'silent',
      connectionRetryCount: 0,
      capabilities: {
        // @ts-expect-error: WebKitGTK's own capability
        'webkitgtk:browserOptions': {
          binary: '/usr/bin/setpriv',
          args: [...ENDS_WITH_PARENT, MINIBROWSER, '--automation'],
        },
        // The page's alert and confirm boxes wait for a listener to answer them.
        unhandledPromptBehavior: 'ignore',
        // The driver times a page script out by the page's own timers, which a page clock moves:
        // a limit beyond any jump of it; a script that hangs meets the test's own limit first.
        timeouts: { script: 3_600_000 },
        proxy: { proxyType: 'manual', httpProxy: `127.0.0.1:${proxy.port}` },
      },
    });
    const late = delay(SESSION_TIMEOUT_MS, 'late', { ref: false });
    if ((await Promise.race([session, late])) === 'late') {
      // The browser the driver started goes first: the driver leaves it behind.
      for (const browser of childrenOf(/** @type {number} */ (driver.pid))) process.kill(browser, 'SIGKILL');
      session.catch(() => undefined);
      throw new SessionTimeout(`${DRIVER} started no session in ${SESSION_TIMEOUT_MS} ms`);
    }
    client = await session;
    const window = await browserWindow(desktop.env, /** @type {number} */ (driver.pid));
    page = new WebKitPage({ client, env: desktop.env, window, focus, addInitScript: proxy.addInitScript });
    await page.setViewportSize(viewport);
    await page.placeViewport({ warmUp: true });
  } catch (error) {
    await close();
    throw error;
  }
  const opened = /** @type {WebKitPage} */ (page);
  let pageTaken = false;
  return {
    /** The context's one page. */
    async newPage() {
      if (pageTaken) throw new Error('a WebKit test context has one page');
      pageTaken = true;
      return opened;
    },
    /** Runs a script in every document the context opens from now on, before the page's own. */
    addInitScript: opened.addInitScript,
    close,
  };
}

/**
 * Starts the desktop that the browser's contexts share.
 * @returns {Promise<{ newContext(options?: ContextOptions): Promise<WebKitContext>, close(): Promise<void> }>}
 */
export async function launchWebKit() {
  const desktop = await startDesktop({ screen: SCREEN });
  /** @type {Set<WebKitContext>} */
  const contexts = new Set();
  /** @type {{ window?: string }} */
  const focus = {};
  return {
    async newContext(options = {}) {
      let context;
      for (let start = 1; !context; start++) {
        context = await openContext(desktop, focus, options).catch((error) => {
          if (error instanceof SessionTimeout && start < SESSION_STARTS) return undefined;
          throw error;
        });
      }
      const close = context.close;
      const tracked = {
        ...context,
        close: async () => {
          contexts.delete(tracked);
          await close();
        },
      };
      contexts.add(tracked);
      return tracked;
    },
    async close() {
      for (const context of [...contexts]) await context.close();
      await desktop.close();
    },
  };
}

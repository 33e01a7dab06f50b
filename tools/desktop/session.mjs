// A desktop of its own for the program under test: Xvfb on a free display, openbox on it (a
// window then closes through WM_DELETE_WINDOW, as a user closes it) and a D-Bus session bus.
//
//   const desktop = await startDesktop();   // { display, env, close() }
//   spawn(program, { env: { ...desktop.env, ... } });
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './wait.mjs';
import { stopChild } from '../stop-child.mjs';

const run = promisify(execFile);
const START_TIMEOUT_MS = 30_000;

/**
 * Resolves with the first line that `stream` gives, without its line end.
 * @param {import('node:stream').Readable} stream
 * @param {string} what
 * @returns {Promise<string>}
 */
function firstLine(stream, what) {
  return new Promise((done, fail) => {
    let text = '';
    const timer = setTimeout(
      () => fail(new Error(`${what} gave no line in ${START_TIMEOUT_MS} ms`)),
      START_TIMEOUT_MS,
    );
    const finish = (error, line) => {
      clearTimeout(timer);
      stream.removeAllListeners('data');
      if (error) fail(error);
      else done(line);
    };
    stream.setEncoding('utf8');
    stream.on('data', (part) => {
      text += part;
      const end = text.indexOf('\n');
      if (end >= 0) finish(null, text.slice(0, end).trim());
    });
    stream.on('end', () => finish(new Error(`${what} ended before its first line`)));
  });
}

/**
 * @typedef {{ DISPLAY: string, DBUS_SESSION_BUS_ADDRESS: string }} DesktopEnv
 * @typedef {{ display: string, env: DesktopEnv, close(): Promise<void> }} Desktop
 */

/**
 * Starts Xvfb (a screen of 24 bits, 1280 x 1024 unless `screen` says otherwise), openbox and a
 * session bus; resolves once the window manager answers.
 * @param {{ screen?: { width: number, height: number } }} [options]
 * @returns {Promise<Desktop>}
 */
export async function startDesktop({ screen = { width: 1280, height: 1024 } } = {}) {
  /** @type {import('node:child_process').ChildProcess[]} */
  const children = [];
  const close = async () => {
    for (const child of children.reverse()) await stopChild(child);
  };
  try {
    // -displayfd: the server takes the first free display and writes its number to fd 3.
    const size = `${screen.width}x${screen.height}x24`;
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', size, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    children.push(xvfb);
    const xvfbErrors = [];
    xvfb.stderr?.on('data', (part) => xvfbErrors.push(String(part)));
    const fd3 = /** @type {import('node:stream').Readable} */ (xvfb.stdio[3]);
    const number = await firstLine(fd3, 'Xvfb').catch((error) => {
      throw new Error(`${error.message}: ${xvfbErrors.join('')}`);
    });
    const display = `:${number}`;

    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    children.push(bus);
    const address = await firstLine(
      /** @type {import('node:stream').Readable} */ (bus.stdout),
      'dbus-daemon',
    );

    const env = { DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address };
    const openbox = spawn('openbox', ['--sm-disable'], {
      stdio: 'ignore',
      env: { ...process.env, ...env },
    });
    children.push(openbox);
    await waitFor(
      async () => {
        const { stdout } = await run('wmctrl', ['-m'], { env: { ...process.env, ...env }, timeout: 5000 });
        return /Name: Openbox/.test(stdout);
      },
      { what: `openbox on ${display}`, timeout: START_TIMEOUT_MS },
    );
    return { display, env, close };
  } catch (error) {
    await close();
    throw error;
  }
}

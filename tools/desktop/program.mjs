// Starting a desktop program on a desktop of `session.mjs`, with a home folder of its own, and
// reading what it writes and how it ends.
//
//   const home = makeHome();                        // throwaway HOME with its XDG folders
//   const program = startProgram(file, { desktop, home });
//   await program.waitForLine(/served/);            // a line of its standard output
//   const { code } = await program.exited;
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/**
 * @typedef {{ root: string, dataHome: string, remove(): void }} Home
 * @typedef {{ code: number | null, signal: NodeJS.Signals | null }} Exit
 */

/**
 * A new home folder under the system's temporary folder, its data folder at .local/share.
 * @returns {Home}
 */
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), 'yarelo-home-'));
  const dataHome = join(root, '.local', 'share');
  mkdirSync(dataHome, { recursive: true });
  mkdirSync(join(root, 'runtime'), { mode: 0o700 });
  return { root, dataHome, remove: () => rmSync(root, { recursive: true, force: true }) };
}

/**
 * The environment of a program start: the desktop's display and bus, and only the home's
 * folders, so that nothing of the machine's own user leaks in.
 * @param {import('./session.mjs').Desktop} desktop
 * @param {Home} home
 * @param {Record<string, string>} [extra]
 * @returns {Record<string, string>}
 */
export function programEnv(desktop, home, extra = {}) {
  return {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    LANG: 'C.UTF-8',
    ...desktop.env,
    HOME: home.root,
    XDG_DATA_HOME: home.dataHome,
    XDG_CONFIG_HOME: join(home.root, '.config'),
    XDG_CACHE_HOME: join(home.root, '.cache'),
    XDG_RUNTIME_DIR: join(home.root, 'runtime'),
    ...extra,
  };
}

/**
 * A started program: its output so far, its end, and waits on its output.
 */
export class Program {
  /**
   * @param {string} file
   * @param {{ args?: string[], env: Record<string, string> }} options
   */
  constructor(file, { args = [], env }) {
    this.file = file;
    this.startedAt = performance.now();
    // A process group of its own, so that the web processes it starts can be ended with it.
    this.child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    /** @type {number} */
    this.pid = this.child.pid ?? -1;
    this.stdout = '';
    this.stderr = '';
    /** @type {Set<() => void>} */
    this.listeners = new Set();
    this.child.stdout?.setEncoding('utf8');
    this.child.stderr?.setEncoding('utf8');
    this.child.stdout?.on('data', (part) => {
      this.stdout += part;
      this.notify();
    });
    this.child.stderr?.on('data', (part) => {
      this.stderr += part;
      this.notify();
    });
    /** @type {Exit | null} */
    this.exit = null;
    /** @type {Promise<Exit>} */
    this.exited = new Promise((done, fail) => {
      this.child.once('error', fail);
      // 'close': the exit code and every byte of both outputs are in.
      this.child.once('close', (code, signal) => {
        this.exit = { code, signal };
        this.notify();
        done(this.exit);
      });
    });
  }

  notify() {
    for (const listener of this.listeners) listener();
  }

  /**
   * Resolves with the first line of `stream` that matches `pattern` (at once when one is already
   * there), with the time it arrived in ms after the start; fails when the program ends first or
   * after `timeout` ms.
   * @param {RegExp} pattern
   * @param {{ stream?: 'stdout' | 'stderr', timeout?: number }} [options]
   * @returns {Promise<{ line: string, match: RegExpMatchArray, at: number }>}
   */
  waitForLine(pattern, { stream = 'stdout', timeout = 60_000 } = {}) {
    return new Promise((done, fail) => {
      const find = () => {
        for (const line of this[stream].split('\n')) {
          const match = line.match(pattern);
          if (match) return { line, match, at: performance.now() - this.startedAt };
        }
        return null;
      };
      const stop = () => {
        clearTimeout(timer);
        this.listeners.delete(check);
      };
      const check = () => {
        const found = find();
        if (found) {
          stop();
          done(found);
        } else if (this.exit) {
          stop();
          fail(new Error(`${this.describe()} ended before a line matching ${pattern}${this.tail()}`));
        }
      };
      const timer = setTimeout(() => {
        stop();
        fail(new Error(`no line matching ${pattern} from ${this.describe()} in ${timeout} ms${this.tail()}`));
      }, timeout);
      this.listeners.add(check);
      check();
    });
  }

  /**
   * Resolves with the exit once the program has ended; fails after `timeout` ms.
   * @param {number} [timeout]
   * @returns {Promise<Exit>}
   */
  waitForExit(timeout = 60_000) {
    let timer;
    const late = new Promise((_, fail) => {
      timer = setTimeout(
        () => fail(new Error(`${this.describe()} still runs after ${timeout} ms${this.tail()}`)),
        timeout,
      );
    });
    return Promise.race([this.exited, late]).finally(() => clearTimeout(timer));
  }

  /** Ends the program's process group (what is left of it), and waits for the program. */
  async stop() {
    const kill = (signal) => {
      try {
        process.kill(-this.pid, signal);
      } catch {
        // already gone
      }
    };
    if (this.exit) {
      kill('SIGKILL');
      return this.exit;
    }
    kill('SIGTERM');
    const timer = setTimeout(() => kill('SIGKILL'), 5000);
    try {
      return await this.exited;
    } finally {
      clearTimeout(timer);
    }
  }

  describe() {
    return `${this.file} (pid ${this.pid})`;
  }

  tail() {
    const last = (text) => text.split('\n').slice(-15).join('\n');
    return `\n--- stdout (end) ---\n${last(this.stdout)}\n--- stderr (end) ---\n${last(this.stderr)}`;
  }
}

/**
 * Starts `file` with `args` on the desktop, in the given home.
 * @param {string} file
 * @param {{ desktop: import('./session.mjs').Desktop, home: Home, args?: string[], env?: Record<string, string> }} options
 * @returns {Program}
 */
export function startProgram(file, { desktop, home, args, env }) {
  return new Program(file, { args, env: programEnv(desktop, home, env) });
}

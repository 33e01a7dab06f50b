// The desktop of one test file (Xvfb, openbox, a session bus), started before its tests and
// closed after them, and the starts of a program on it, each with a home folder of its own.
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { startDesktop, type Desktop } from '../../../tools/desktop/session.mjs';
import { makeHome, Program, startProgram, type Home } from '../../../tools/desktop/program.mjs';
import { exactTitle, screenshot, waitForWindow } from '../../../tools/desktop/x11.mjs';
import { SCREENSHOTS } from '../../../tools/desktop/screen.mjs';

export const ROOT = resolve(import.meta.dirname, '../../..');
export const PROGRAM = join(ROOT, 'build/yarelo-tv-player');
export const BARE_WINDOW = join(ROOT, 'build/host/yarelo_bare_webview');

export const PRODUCT = 'Yarelo TV Player';
export const WINDOW_TITLE = 'Yarelo TV Player v1.8.4';
export const IDENTIFIER = 'com.quorvane.yarelotv';
export const LOG_NAME = 'Yarelo TV Player.log';

/** The program's per-user folder and its log file in a home. */
/** One record of the host log: its date and time in UTC, its target and level, then its message. */
export const LOG_LINE =
  /^\[(\d{4})-(\d{2})-(\d{2})\]\[(\d{2}):(\d{2}):(\d{2})\]\[[^\]\n]+\]\[(ERROR|WARN|INFO|DEBUG|TRACE)\] /;

export const userFolder = (home: Home) => join(home.dataHome, IDENTIFIER);
export const logFile = (home: Home) => join(userFolder(home), 'logs', LOG_NAME);

export interface Rig {
  readonly desktop: Desktop;
  /** A new home folder, removed after the test file. */
  home(): Home;
  /** Starts `file` in `home`; the program is ended, if it still runs, after the test. */
  start(file: string, home: Home, options?: { args?: string[]; env?: Record<string, string> }): Program;
  /** Starts the program in `home` and waits for its main window; resolves with both. */
  open(home: Home, env?: Record<string, string>): Promise<{ program: Program; window: string }>;
}

export function setupRig(): Rig {
  let desktop: Desktop | undefined;
  const homes: Home[] = [];
  const programs: Program[] = [];
  const started = () => {
    if (!desktop) throw new Error('the desktop has not started');
    return desktop;
  };

  beforeAll(async () => {
    desktop = await startDesktop();
  });
  afterEach(async (context) => {
    // The screen as the failure left it, for a look by eye.
    if (desktop && context.task.result?.state === 'fail') {
      const name = context.task.name.replace(/[^A-Za-z0-9]+/g, '-').slice(0, 60);
      await screenshot(desktop.env, join(SCREENSHOTS, `failed-${name}.png`)).catch(() => {});
    }
    for (const program of programs.splice(0)) await program.stop();
  });
  afterAll(async () => {
    for (const program of programs.splice(0)) await program.stop();
    await desktop?.close();
    for (const home of homes.splice(0)) home.remove();
  });

  const rig: Rig = {
    get desktop() {
      return started();
    },
    home() {
      const home = makeHome();
      homes.push(home);
      return home;
    },
    start(file, home, options = {}) {
      const program = startProgram(file, { desktop: started(), home, ...options });
      programs.push(program);
      return program;
    },
    async open(home, env) {
      const program = rig.start(PROGRAM, home, { env });
      const window = await waitForWindow(started().env, { pid: program.pid, name: exactTitle(WINDOW_TITLE) });
      return { program, window };
    },
  };
  return rig;
}

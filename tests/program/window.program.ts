// One start of the program on a home whose log file is full and readable by all: the window as
// the window manager sees it, the page drawn in it, the log on standard output and in its file,
// the exit on close, and a per-user folder private to its user.
import { chmodSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { expect, test } from 'vitest';
import { cardinals, closeWindow, geometry, windowIcons, windowTitles } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import { LOG_LINE, logFile, ROOT, setupRig, userFolder, WINDOW_TITLE } from './support/rig';
import { shootUntil } from '../../tools/desktop/screen.mjs';
import { showsLoginForm } from '../../tools/desktop/page-layout.mjs';

const rig = setupRig();

const OLD_LINE = 'an old record of an earlier run\n';

test('the window, its page, its log and its end', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  // A log file at the limit: the start begins a new one.
  const log = logFile(home);
  mkdirSync(dirname(log), { recursive: true });
  writeFileSync(log, OLD_LINE.repeat(Math.ceil(40_000 / OLD_LINE.length)).slice(0, 40_000));
  // Left readable by every user, as an earlier run or another program may have left them.
  const folder = userFolder(home);
  for (const path of [folder, dirname(log), log]) chmodSync(path, 0o755);
  const startedAt = Date.now();
  // A time zone far from UTC: the log's time stamps are UTC all the same.
  const { program, window } = await rig.open(home, { TZ: 'Asia/Kathmandu' });

  expect(await windowTitles(env, window)).toEqual({ netWmName: WINDOW_TITLE, wmName: WINDOW_TITLE });
  expect(await geometry(env, window)).toMatchObject({ width: 1000, height: 850, mapped: true });
  // Decorated: the window manager framed it with a title bar (left, right, top, bottom).
  const [, , top] = await cardinals(env, window, '_NET_FRAME_EXTENTS');
  expect(top).toBeGreaterThan(0);
  // The application icon, not the toolkit's default one, among the window's icons.
  const icon = new Uint8Array(readFileSync(join(ROOT, 'icons/icon-32.rgba')));
  const icons = await windowIcons(env, window);
  const small = icons.find((entry) => entry.width === 32 && entry.height === 32);
  expect(small, `icons of ${JSON.stringify(icons.map((i) => [i.width, i.height]))}`).toBeDefined();
  let difference = 0;
  small!.rgba.forEach((value, i) => (difference += Math.abs(value - icon[i])));
  expect(difference / icon.length).toBeLessThan(8);

  await shootUntil(env, window, 'window-login-form', 'the login form drawn in the window', showsLoginForm);

  // The log: begun anew, one record a line in the given form, UTC, the same lines on stdout.
  const logLines = await waitFor(
    () => {
      const lines = readFileSync(log, 'utf8').split('\n').filter(Boolean);
      return lines.length > 0 && lines;
    },
    { what: 'a record in the new log file' },
  );
  expect(readFileSync(log, 'utf8')).not.toContain(OLD_LINE);
  for (const line of logLines) expect(line).toMatch(LOG_LINE);
  const [, y, mo, d, h, mi, s] = logLines[0].match(LOG_LINE)!;
  const stamp = Date.UTC(+y, +mo - 1, +d, +h, +mi, +s);
  expect(stamp).toBeGreaterThanOrEqual(Math.floor(startedAt / 1000) * 1000);
  expect(stamp).toBeLessThanOrEqual(Date.now());

  await closeWindow(env, window);
  expect(await program.waitForExit()).toEqual({ code: 0, signal: null });
  const fileLines = readFileSync(log, 'utf8').split('\n').filter(Boolean);
  const stdoutLines = program.stdout.split('\n').filter((line) => LOG_LINE.test(line));
  expect(stdoutLines).toEqual(fileLines);

  // The per-user folder holds the page's key in the clear: private to its user, and so is what
  // the program makes in it.
  const modes = Object.fromEntries(
    [
      folder,
      dirname(log),
      log,
      ...['webview', 'webview/data', 'webview/cache'].map((sub) => join(folder, sub)),
    ].map((path) => [path, statSync(path).mode & 0o777]),
  );
  expect(modes).toEqual({
    [folder]: 0o700,
    [dirname(log)]: 0o700,
    [log]: 0o600,
    [join(folder, 'webview')]: 0o700,
    [join(folder, 'webview/data')]: 0o700,
    [join(folder, 'webview/cache')]: 0o700,
  });
});

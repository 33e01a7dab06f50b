// Starts that cannot set the program up: the per-user folder cannot be made (the data home is a
// file), or the web view's data folder cannot (a file stands where it goes).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { findWindows, literalPattern } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import type { Program } from '../../tools/desktop/program.mjs';
import { logFile, PROGRAM, setupRig, userFolder } from './support/rig';

const rig = setupRig();

/** Waits for the start to end, looking for its windows over its whole life: it ends with 101 and none. */
async function endsWithoutAWindow(program: Program) {
  const windows = new Set<string>();
  await waitFor(
    async () => {
      for (const id of await findWindows(rig.desktop.env, { pid: program.pid })) windows.add(id);
      return program.exit !== null;
    },
    { what: 'the start to end', timeout: 60_000, interval: 50 },
  );
  const exit = await program.waitForExit();
  expect(exit, program.tail()).toEqual({ code: 101, signal: null });
  expect(windows.size).toBe(0);
}

test('a per-user folder that cannot be made ends the start with 101, the failure on stderr and no window', async () => {
  const home = rig.home();
  const dataHome = join(home.root, 'not-a-folder');
  writeFileSync(dataHome, 'a file where the data home should be\n');
  const program = rig.start(PROGRAM, home, { env: { XDG_DATA_HOME: dataHome } });
  await endsWithoutAWindow(program);
  expect(program.stderr).toMatch(/fail/i);
  expect(program.stderr).toContain(dataHome);
});

test("a web view's data folder that cannot be made ends the start with 101, the failure on stderr and in the log, and no window", async () => {
  const home = rig.home();
  const folder = userFolder(home);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'webview'), "a file where the web view's folder should be\n");
  const program = rig.start(PROGRAM, home);
  await endsWithoutAWindow(program);
  const failure = `setting the application up failed: the web view's data folder cannot be made: cannot make the folder ${join(folder, 'webview')}: not a folder`;
  expect(program.stderr).toContain(`yarelo-tv-player: ${failure}\n`);
  expect(readFileSync(logFile(home), 'utf8')).toMatch(
    new RegExp(`\\[yarelo::start\\]\\[ERROR\\] ${literalPattern(failure)}\\n$`),
  );
});

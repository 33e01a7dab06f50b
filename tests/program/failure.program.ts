// A start whose per-user folder cannot be made: the data home is a file.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { findWindows } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import { PROGRAM, setupRig } from './support/rig';

const rig = setupRig();

test('a per-user folder that cannot be made ends the start with 101, the failure on stderr and no window', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  const dataHome = join(home.root, 'not-a-folder');
  writeFileSync(dataHome, 'a file where the data home should be\n');
  const program = rig.start(PROGRAM, home, { env: { XDG_DATA_HOME: dataHome } });

  // Looked for over the whole life of the process.
  const windows = new Set<string>();
  await waitFor(
    async () => {
      for (const id of await findWindows(env, { pid: program.pid })) windows.add(id);
      return program.exit !== null;
    },
    { what: 'the start to end', timeout: 60_000, interval: 50 },
  );
  const exit = await program.waitForExit();
  expect(exit, program.tail()).toEqual({ code: 101, signal: null });
  expect(windows.size).toBe(0);
  expect(program.stderr).toMatch(/fail/i);
  expect(program.stderr).toContain(dataHome);
});

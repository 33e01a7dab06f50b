// What the page meets of the host that shows only from inside, through the shell probe (the
// program's shell and services with a script run in its page): the native message boxes of
// alert and confirm, and the scope of the file read.
import { copyFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { findWindows } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import type { Program } from '../../tools/desktop/program.mjs';
import { exactTitle, PRODUCT, ROOT, setupRig } from './support/rig';
import { answer } from './support/dialogs';

const rig = setupRig();
const PROBE = join(ROOT, 'build/yarelo-shell-probe');

/** Starts the probe with `script` (the body of an async function) and the picked `paths`. */
function probe(script: string, paths: string[] = []) {
  const home = rig.home();
  const file = join(home.root, 'probe.js');
  writeFileSync(file, script);
  return rig.start(PROBE, home, { args: [file, ...paths] });
}

async function result(program: Program) {
  const { match } = await program.waitForLine(/^PROBE-(RESULT|ERROR) (.*)$/);
  expect(match[1], match[2]).toBe('RESULT');
  return JSON.parse(match[2]);
}

/** The message boxes of the program on the screen now. */
const boxes = (program: Program) =>
  findWindows(rig.desktop.env, { pid: program.pid, name: exactTitle(PRODUCT) });

/** Waits for `count` boxes besides the `known` ones; resolves with their ids, oldest first. */
async function newBoxes(program: Program, known: string[], count = 1) {
  const fresh = await waitFor(
    async () => {
      const ids = (await boxes(program)).filter((id) => !known.includes(id));
      return ids.length === count && ids;
    },
    { what: `${count} new message boxes besides ${known.length}` },
  );
  // X hands out a client's window ids in increasing order.
  return fresh.sort((a, b) => Number(a) - Number(b));
}

test('alert returns at once and its box stays up while confirm asks twice: OK is true, Cancel false', async () => {
  const { env } = rig.desktop;
  const program = probe(`
    const shown = alert('Aviso da sonda');
    const asked = confirm('Primeira pergunta?');
    const isPromise = asked instanceof Promise;
    const first = await asked;
    const second = await confirm('Segunda pergunta?');
    return { shown: String(shown), isPromise, first, second };
  `);
  // The alert's box, and the first confirm's, opened right after it.
  const [alertBox, firstConfirm] = await newBoxes(program, [], 2);
  await answer(env, program, firstConfirm, 'ok');
  const [secondConfirm] = await newBoxes(program, [alertBox]);
  // The page went on to ask again while the alert's box is still up.
  expect(await boxes(program)).toContain(alertBox);
  await answer(env, program, secondConfirm, 'cancel');
  expect(await result(program)).toEqual({ shown: 'undefined', isPromise: true, first: true, second: false });
});

test('the file read gives the bytes of a picked file and refuses a file that was not picked', async () => {
  const home = rig.home();
  const picked = join(home.root, 'picked.png');
  const other = join(home.root, 'not-picked.png');
  copyFileSync(join(ROOT, 'icons/32x32.png'), picked);
  copyFileSync(join(ROOT, 'icons/32x32.png'), other);
  const program = probe(
    `
    const api = window.__YARELO__;
    const bytes = await api.fs.readFile(${JSON.stringify(picked)});
    let refusal = null;
    try {
      await api.fs.readFile(${JSON.stringify(other)});
    } catch (error) {
      refusal = String(error && error.message ? error.message : error);
    }
    return { length: bytes.length ?? bytes.byteLength, refusal };
  `,
    [picked],
  );
  const { length, refusal } = await result(program);
  expect(length).toBe(statSync(picked).size);
  expect(refusal).toEqual(expect.stringContaining(other));
});

// What the page meets of the host that shows only from inside, through the shell probe (the
// program's shell and services with a script run in its page): the native message boxes of
// alert and confirm, the scope of the file read, and the login form when that scope refuses
// the photo.
import { copyFileSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { activate, clickAt, exactTitle, findWindows, waitForWindow } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import type { Program } from '../../tools/desktop/program.mjs';
import { logFile, PRODUCT, ROOT, setupRig, WINDOW_TITLE } from './support/rig';
import { answer } from './support/dialogs';
import { PLACES, showsLoginForm } from './support/page';
import { shootUntil } from './support/screen';

const rig = setupRig();
const PROBE = join(ROOT, 'build/yarelo-shell-probe');

/**
 * Starts the probe in `home` with `script` (the body of an async function) and the picked
 * `paths`; with `openAnswers`, the open dialog answers that path without picking it.
 */
function probe(script: string, paths: string[] = [], { home = rig.home(), openAnswers = '' } = {}) {
  const file = join(home.root, 'probe.js');
  writeFileSync(file, script);
  const options = openAnswers ? ['--open-answers', openAnswers] : [];
  return rig.start(PROBE, home, { args: [...options, file, ...paths] });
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

test('a photo whose read is refused: the login form shows its error and keeps no photo', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  const unpicked = join(home.root, 'not-picked.png');
  copyFileSync(join(ROOT, 'icons/32x32.png'), unpicked);
  // The script waits for the form's error line, however long the pick takes.
  const program = probe(
    `
    const wanted = 'Erro ao selecionar foto. Tente novamente.';
    const find = () => [...document.querySelectorAll('div')].find((div) => div.textContent === wanted);
    const line =
      find() ??
      (await new Promise((done) => {
        const observer = new MutationObserver(() => {
          const found = find();
          if (found) {
            observer.disconnect();
            done(found);
          }
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      }));
    return {
      text: line.textContent,
      colour: getComputedStyle(line).color,
      photo: document.querySelector('img[alt="Preview"]') !== null,
      button: [...document.querySelectorAll('button')].some((b) => b.textContent === 'Selecionar Foto'),
    };
  `,
    [],
    { home, openAnswers: unpicked },
  );
  const window = await waitForWindow(env, { pid: program.pid, name: exactTitle(WINDOW_TITLE) });
  await shootUntil(env, window, 'probe-login-form', 'the login form', showsLoginForm);
  await activate(env, window);
  // "Selecionar Foto", clicked as a user clicks it.
  await clickAt(env, window, ...PLACES.login.selectPhoto);
  expect(await result(program)).toEqual({
    text: 'Erro ao selecionar foto. Tente novamente.',
    colour: 'rgb(255, 42, 133)',
    photo: false,
    button: true,
  });
  // The page asked for the path that the dialog answered, and the file scope refused it.
  expect(readFileSync(logFile(home), 'utf8')).toContain(
    `the command fs|read_file failed: not allowed by the file scope: ${unpicked}`,
  );
});

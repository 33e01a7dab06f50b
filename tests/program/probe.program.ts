// What the page meets of the host that shows only from inside, through the shell probe (the
// program's shell and services with a script run in its page): the native message boxes of
// alert and confirm, the scope of the file read, the login form when the host refuses the
// photo, media that start by themselves, and the core commands.
import { copyFileSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { activate, clickAt, exactTitle, findWindows, waitForWindow } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import type { Program } from '../../tools/desktop/program.mjs';
import { logFile, PRODUCT, ROOT, setupRig, WINDOW_TITLE } from './support/rig';
import { answer } from './support/dialogs';
import { PLACES, showsLoginForm } from '../../tools/desktop/page-layout.mjs';
import { shootUntil } from '../../tools/desktop/screen.mjs';
import { probeResult, startProbe } from './support/probe';
import { ICON, NO_PHOTOS } from './support/photos';

const rig = setupRig();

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
  const program = startProbe(
    rig,
    `
    const shown = alert('Aviso da sonda');
    const asked = confirm('Primeira pergunta?');
    const isPromise = asked instanceof Promise;
    const first = await asked;
    const second = await confirm('Segunda pergunta?');
    return { shown: String(shown), isPromise, first, second };
  `,
  );
  // The alert's box, and the first confirm's, opened right after it.
  const [alertBox, firstConfirm] = await newBoxes(program, [], 2);
  await answer(env, program, firstConfirm, 'ok');
  const [secondConfirm] = await newBoxes(program, [alertBox]);
  // The page went on to ask again while the alert's box is still up.
  expect(await boxes(program)).toContain(alertBox);
  await answer(env, program, secondConfirm, 'cancel');
  expect(await probeResult(program)).toEqual({
    shown: 'undefined',
    isPromise: true,
    first: true,
    second: false,
  });
});

test('the file read gives the bytes of a picked file and refuses a file that was not picked', async () => {
  const home = rig.home();
  const picked = join(home.root, 'picked.png');
  const other = join(home.root, 'not-picked.png');
  copyFileSync(ICON, picked);
  copyFileSync(ICON, other);
  const program = startProbe(
    rig,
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
  const { length, refusal } = await probeResult(program);
  expect(length).toBe(statSync(picked).size);
  expect(refusal).toEqual(expect.stringContaining(other));
});

// Each a photo that the dialog answers with: one the user never picked, and picked ones that are
// no photo to read.
const REFUSED_PHOTOS: {
  what: string;
  make: (path: string) => void;
  picked: boolean;
  reason: (path: string) => string;
}[] = [
  {
    what: 'a file that was not picked',
    make: (path) => copyFileSync(ICON, path),
    picked: false,
    reason: (path) => `not allowed by the file scope: ${path}`,
  },
  ...NO_PHOTOS.map((photo) => ({
    ...photo,
    picked: true,
    reason: (path: string) => `cannot read ${path}: ${photo.reason}`,
  })),
];

test.each(REFUSED_PHOTOS)(
  '$what as the photo: the login form shows its error and keeps no photo',
  async (photo) => {
    const { env } = rig.desktop;
    const home = rig.home();
    const path = join(home.root, 'photo.png');
    photo.make(path);
    // The script waits for the form's error line, however long the pick takes.
    const program = startProbe(
      rig,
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
      photo.picked ? [path] : [],
      { home, openAnswers: path },
    );
    const window = await waitForWindow(env, { pid: program.pid, name: exactTitle(WINDOW_TITLE) });
    await shootUntil(env, window, 'probe-login-form', 'the login form', showsLoginForm);
    await activate(env, window);
    // "Selecionar Foto", clicked as a user clicks it.
    await clickAt(env, window, ...PLACES.login.selectPhoto);
    expect(await probeResult(program)).toEqual({
      text: 'Erro ao selecionar foto. Tente novamente.',
      colour: 'rgb(255, 42, 133)',
      photo: false,
      button: true,
    });
    // The page asked for the path that the dialog answered, and the host refused it.
    expect(readFileSync(logFile(home), 'utf8')).toContain(
      `the command fs|read_file failed: ${photo.reason(path)}`,
    );
  },
);

test('alert without an argument throws and confirm without one rejects, neither with a box', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  const program = startProbe(
    rig,
    `
    let thrown = null;
    try {
      alert();
    } catch (error) {
      thrown = error.constructor.name;
    }
    const rejected = await confirm().then(() => null, (error) => error.constructor.name);
    const asked = await confirm('Uma caixa só?');
    return { thrown, rejected, asked };
  `,
    [],
    { home },
  );
  // Boxes open in the order of the page's calls: one shown now is the only one.
  const [box] = await newBoxes(program, []);
  await answer(env, program, box, 'ok');
  expect(await probeResult(program)).toEqual({ thrown: 'TypeError', rejected: 'TypeError', asked: true });
  const opened = readFileSync(logFile(home), 'utf8').match(/\] opened a \w+ box$/gm);
  expect(opened).toEqual(['] opened a confirm box']);
});

test('media start playing without a click', async () => {
  const film = join(ROOT, 'build/media/film.mp4');
  // play() in a media event of the page's own, where no click of the probe's script reaches.
  const program = startProbe(
    rig,
    `
    const bytes = await window.__YARELO__.fs.readFile(${JSON.stringify(film)});
    const video = document.createElement('video');
    video.src = URL.createObjectURL(new Blob([bytes], { type: 'video/mp4' }));
    document.body.append(video);
    const started = await new Promise((done) => {
      video.addEventListener(
        'loadedmetadata',
        () => {
          const activated = navigator.userActivation.isActive;
          video.play().then(
            () => done({ activated, played: true }),
            (error) => done({ activated, played: String(error) }),
          );
        },
        { once: true },
      );
    });
    if (started.played !== true) return started;
    await new Promise((done) => video.addEventListener('timeupdate', () => video.currentTime > 0.5 && done()));
    return { ...started, playing: !video.paused };
  `,
    [film],
  );
  expect(await probeResult(program)).toEqual({ activated: false, played: true, playing: true });
});

test('the core commands answer through the bridge', async () => {
  const program = startProbe(
    rig,
    `
    const invoke = window.__YARELO_INTERNALS__.invoke;
    const answers = {};
    for (const command of ['core:app|name', 'core:app|version', 'core:app|identifier', 'core:window|title', 'core:window|inner_size'])
      answers[command] = await invoke(command);
    return answers;
  `,
  );
  expect(await probeResult(program)).toEqual({
    'core:app|name': PRODUCT,
    'core:app|version': '1.8.4',
    'core:app|identifier': 'com.quorvane.yarelotv',
    'core:window|title': WINDOW_TITLE,
    'core:window|inner_size': { width: 1000, height: 850 },
  });
});

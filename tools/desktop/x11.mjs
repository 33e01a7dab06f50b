// The X side of a program on a desktop of `session.mjs`: its windows, their properties, real
// input (XTEST through xdotool), closing through the window manager, and screenshots.
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { waitFor } from './wait.mjs';

const run = promisify(execFile);

/**
 * Runs an X tool on the desktop and resolves with its standard output.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} tool
 * @param {string[]} args
 * @returns {Promise<string>}
 */
export async function x(env, tool, args) {
  const { stdout } = await run(tool, args, {
    env: { ...process.env, ...env },
    timeout: 20_000,
    maxBuffer: 64 * 1024 * 1024,
    encoding: 'utf8',
  });
  return stdout;
}

/**
 * `text` as a regular expression that matches it literally.
 * @param {string} text
 */
export const literalPattern = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * A title as `findWindows` takes it: the whole title, nothing more.
 * @param {string} title
 */
export const exactTitle = (title) => `^${literalPattern(title)}$`;

/**
 * The windows that the window manager shows for process `pid` (their _NET_WM_PID) whose title
 * matches `name`, a regular expression; as decimal ids.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {{ pid?: number, name?: string }} filter
 * @returns {Promise<string[]>}
 */
export async function findWindows(env, { pid, name }) {
  const title = new RegExp(name ?? '');
  // wmctrl -l -p: "0x00400004  0 26359  host title", one managed window a line.
  return (await x(env, 'wmctrl', ['-l', '-p']))
    .split('\n')
    .map((line) => line.match(/^(0x[0-9a-f]+)\s+-?\d+\s+(\d+)\s+\S+\s(.*)$/i))
    .filter((match) => match && (pid === undefined || Number(match[2]) === pid) && title.test(match[3]))
    .map((match) => String(Number(/** @type {RegExpMatchArray} */ (match)[1])));
}

/**
 * Waits for exactly one shown window that matches, and resolves with its id.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {{ pid?: number, name?: string }} filter
 * @param {number} [timeout]
 */
export async function waitForWindow(env, filter, timeout = 60_000) {
  const [id] = await waitFor(
    async () => {
      const ids = await findWindows(env, filter);
      return ids.length === 1 ? ids : null;
    },
    { what: `one window ${JSON.stringify(filter)}`, timeout },
  );
  return id;
}

/**
 * The windows that the window manager shows, from the bottom of the stack to its top
 * (_NET_CLIENT_LIST_STACKING), as decimal ids.
 * @param {import('./session.mjs').DesktopEnv} env
 * @returns {Promise<string[]>}
 */
export async function stackingOrder(env) {
  const text = await x(env, 'xprop', ['-root', '_NET_CLIENT_LIST_STACKING']);
  return [...text.matchAll(/0x[0-9a-f]+/gi)].map((match) => String(Number(match[0])));
}

/**
 * The window's title as the window manager reads it: _NET_WM_NAME, and WM_NAME.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 */
export async function windowTitles(env, id) {
  const text = await x(env, 'xprop', ['-id', id, '_NET_WM_NAME', 'WM_NAME']);
  const read = (atom) => text.match(new RegExp(`^${atom}\\([A-Z0-9_]+\\) = "(.*)"$`, 'm'))?.[1];
  return { netWmName: read('_NET_WM_NAME'), wmName: read('WM_NAME') };
}

/**
 * The numbers of a CARDINAL property, e.g. _NET_FRAME_EXTENTS; empty when it is not set.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 * @param {string} atom
 * @returns {Promise<number[]>}
 */
export async function cardinals(env, id, atom) {
  const text = await x(env, 'xprop', ['-notype', '-id', id, '32c', atom]);
  const values = text.match(/=\s*(.*)$/s)?.[1];
  if (!values || /not found|no such atom/.test(text)) return [];
  return values
    .split(',')
    .map((v) => Number(v.trim()))
    .filter((v) => Number.isFinite(v));
}

/**
 * The images of _NET_WM_ICON, each with its pixels as 8-bit RGBA, row by row from the top.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 * @returns {Promise<{ width: number, height: number, rgba: Uint8Array }[]>}
 */
export async function windowIcons(env, id) {
  const values = await cardinals(env, id, '_NET_WM_ICON');
  const icons = [];
  for (let at = 0; at + 2 <= values.length;) {
    const [width, height] = [values[at], values[at + 1]];
    const pixels = values.slice(at + 2, at + 2 + width * height);
    const rgba = new Uint8Array(width * height * 4);
    pixels.forEach((argb, i) => {
      rgba.set([(argb >>> 16) & 255, (argb >>> 8) & 255, argb & 255, (argb >>> 24) & 255], i * 4);
    });
    icons.push({ width, height, rgba });
    at += 2 + width * height;
  }
  return icons;
}

/**
 * The window's size and place on the screen (its client area, without the frame).
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 */
export async function geometry(env, id) {
  const text = await x(env, 'xwininfo', ['-id', id]);
  const read = (label) => Number(text.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
  return {
    x: read('Absolute upper-left X'),
    y: read('Absolute upper-left Y'),
    width: read('Width'),
    height: read('Height'),
    mapped: /Map State: IsViewable/.test(text),
  };
}

/**
 * Raises the window and gives it the keyboard focus.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 */
export async function activate(env, id) {
  await x(env, 'xdotool', ['windowactivate', '--sync', id]);
}

// The characters beyond ASCII given keys of their own, by display.
/** @type {Map<string, Set<string>>} */
const boundCharacters = new Map();

/**
 * Gives each character of `text` beyond ASCII a key of its own in the desktop's keymap, on a
 * keycode that it leaves free, once. xdotool binds such a character only for the time of its
 * press; GTK reads the keymap when it takes the press, by then without the character, and the
 * character is lost.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} text
 */
export async function bindKeysFor(env, text) {
  const bound = boundCharacters.get(env.DISPLAY) ?? new Set();
  boundCharacters.set(env.DISPLAY, bound);
  const wanted = [...new Set(text)].filter((character) => character > '~' && !bound.has(character));
  if (wanted.length === 0) return;
  const keymap = await x(env, 'xkbcomp', ['-xkb', env.DISPLAY, '-']);
  const section = (name) => keymap.match(new RegExp(`xkb_${name} "[^"]*" \\{[\\s\\S]*?\\n\\};`))?.[0] ?? '';
  const taken = new Set(section('symbols').match(/<[^>]+>(?= *\{)/g));
  const free = (section('keycodes').match(/<[^>]+>(?= = \d+;)/g) ?? []).filter((name) => !taken.has(name));
  if (free.length < wanted.length) throw new Error(`the keymap has no free keys for ${wanted.join('')}`);
  const keys = wanted.map(
    (character, i) =>
      `key ${free[i]} { [ U${(character.codePointAt(0) ?? 0).toString(16).toUpperCase().padStart(4, '0')} ] };`,
  );
  const folder = mkdtempSync(join(tmpdir(), 'keymap-'));
  try {
    const file = join(folder, 'keymap.xkb');
    writeFileSync(
      file,
      keymap.replace(/xkb_symbols "[^"]*" \{\n/, (opening) => `${opening}${keys.join('\n')}\n`),
    );
    await x(env, 'xkbcomp', ['-w', '0', file, env.DISPLAY]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  for (const character of wanted) bound.add(character);
}

/**
 * Types `text` on the keyboard into the window that has the focus.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} text
 */
export async function typeText(env, text) {
  await bindKeysFor(env, text);
  await x(env, 'xdotool', ['type', '--delay', '30', '--', text]);
}

/**
 * Presses keys one after the other (xdotool names: Tab, Return, Escape, ctrl+a).
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {...string} keys
 */
export async function pressKeys(env, ...keys) {
  await x(env, 'xdotool', ['key', '--delay', '60', ...keys]);
}

/**
 * Moves the pointer to (`left`, `top`) of the window's client area and clicks the first button.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 * @param {number} left
 * @param {number} top
 */
export async function clickAt(env, id, left, top) {
  await x(env, 'xdotool', ['mousemove', '--window', id, '--sync', String(left), String(top), 'click', '1']);
}

/**
 * Asks the window manager to close the window (WM_DELETE_WINDOW), as its close button does.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} id
 */
export async function closeWindow(env, id) {
  await x(env, 'wmctrl', ['-i', '-c', id]);
}

/**
 * Writes a PNG of the screen, or of the given area of it, to `file`.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} file
 * @param {{ x: number, y: number, width: number, height: number }} [area]
 */
export async function screenshot(env, file, area) {
  mkdirSync(dirname(file), { recursive: true });
  const crop = area ? ['-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage'] : [];
  await x(env, 'import', ['-window', 'root', ...crop, file]);
}

/**
 * The pixels of a PNG as 8-bit RGB, row by row from the top.
 * @param {string} file
 * @returns {Promise<{ width: number, height: number, rgb: Buffer }>}
 */
export async function readImage(file) {
  const size = await run('identify', ['-format', '%w %h', file], { encoding: 'utf8' });
  const [width, height] = size.stdout.trim().split(' ').map(Number);
  const { stdout } = await run('convert', [file, '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  return { width, height, rgb: stdout };
}

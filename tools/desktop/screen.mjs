// Screenshots of a window, kept under build/screenshots/ for a look by eye, and what a check
// reads from their pixels: by the program tests and the start benchmark.
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { geometry, readImage, screenshot } from './x11.mjs';
import { waitFor } from './wait.mjs';

export const SCREENSHOTS = fileURLToPath(new URL('../../build/screenshots', import.meta.url));

/**
 * @typedef {readonly [number, number, number]} Rgb
 * @typedef {readonly [number, number, number, number]} Area a rectangle of the picture: left,
 *   top, right, bottom (exclusive)
 * @typedef {{
 *   file: string,
 *   width: number,
 *   height: number,
 *   count(colour: Rgb, tolerance?: number, area?: Area): number,
 *   colours(): number,
 * }} Shot `count`: how many pixels (of `area`, else of the whole picture) lie within `tolerance`
 *   of `colour` in each channel; `colours`: how many different colours the picture has
 */

/**
 * Takes a PNG of the window's client area as build/screenshots/NAME.png.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} window
 * @param {string} name
 * @returns {Promise<Shot>}
 */
export async function shoot(env, window, name) {
  const file = join(SCREENSHOTS, `${name}.png`);
  await screenshot(env, file, await geometry(env, window));
  const { width, height, rgb } = await readImage(file);
  return {
    file,
    width,
    height,
    count(colour, tolerance = 12, [left, top, right, bottom] = [0, 0, width, height]) {
      let n = 0;
      for (let y = top; y < Math.min(bottom, height); y++) {
        for (let x = left; x < Math.min(right, width); x++) {
          const i = (y * width + x) * 3;
          if (
            Math.abs(rgb[i] - colour[0]) <= tolerance &&
            Math.abs(rgb[i + 1] - colour[1]) <= tolerance &&
            Math.abs(rgb[i + 2] - colour[2]) <= tolerance
          )
            n += 1;
        }
      }
      return n;
    },
    colours() {
      const seen = new Set();
      for (let i = 0; i + 2 < rgb.length; i += 3) seen.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
      return seen.size;
    },
  };
}

/**
 * Takes screenshots of the window until one passes `test`; resolves with that one.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {string} window
 * @param {string} name
 * @param {string} what
 * @param {(shot: Shot) => boolean} test
 * @param {number} [timeout]
 * @returns {Promise<Shot>}
 */
export function shootUntil(env, window, name, what, test, timeout = 60_000) {
  return waitFor(
    async () => {
      const shot = await shoot(env, window, name);
      return test(shot) ? shot : null;
    },
    { what, timeout, interval: 250 },
  );
}

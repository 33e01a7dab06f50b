// Screenshots of a window, kept under build/screenshots/ for a look by eye, and what a check
// reads from their pixels.
import { join } from 'node:path';
import type { DesktopEnv } from '../../../tools/desktop/session.mjs';
import { geometry, readImage, screenshot } from '../../../tools/desktop/x11.mjs';
import { waitFor } from '../../../tools/desktop/wait.mjs';
import { SCREENSHOTS } from './rig';

export type Rgb = readonly [number, number, number];
/** A rectangle of the picture: left, top, right, bottom (exclusive). */
export type Area = readonly [number, number, number, number];

export interface Shot {
  file: string;
  width: number;
  height: number;
  /** How many pixels (of `area`, else of the whole picture) lie within `tolerance` of `colour` in each channel. */
  count(colour: Rgb, tolerance?: number, area?: Area): number;
  /** How many different colours the picture has. */
  colours(): number;
}

/** Takes a PNG of the window's client area as build/screenshots/NAME.png. */
export async function shoot(env: DesktopEnv, window: string, name: string): Promise<Shot> {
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
      const seen = new Set<number>();
      for (let i = 0; i + 2 < rgb.length; i += 3) seen.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
      return seen.size;
    },
  };
}

/** Takes screenshots of the window until one passes `test`; resolves with that one. */
export function shootUntil(
  env: DesktopEnv,
  window: string,
  name: string,
  what: string,
  test: (shot: Shot) => boolean,
  timeout = 60_000,
): Promise<Shot> {
  return waitFor(
    async () => {
      const shot = await shoot(env, window, name);
      return test(shot) ? shot : null;
    },
    { what, timeout, interval: 250 },
  );
}

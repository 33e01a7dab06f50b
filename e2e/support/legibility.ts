// What a user can read and reach on the screen shown, measured in the page from computed
// styles and layout boxes.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { readImage } from '../../tools/desktop/x11.mjs';

/** Where the browser tests leave their screenshots (build/ is not committed). */
export const SCREENSHOT_DIR = resolve(import.meta.dirname, '../../build/screenshots');

export async function screenshot(page: Page, name: string): Promise<void> {
  await mkdir(SCREENSHOT_DIR, { recursive: true });
  await page.screenshot({ path: resolve(SCREENSHOT_DIR, `${name}.png`) });
}

/**
 * Waits until every finite animation and transition has ended (slide-ins, theme fades), so
 * that the colours and boxes read next are the ones that stay. The pointer is moved off the
 * controls first, so no hover look is measured.
 */
export async function settle(page: Page): Promise<void> {
  await page.mouse.move(0, 0);
  await page.evaluate(() =>
    Promise.allSettled(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished),
    ),
  );
}

export interface LowContrast {
  /** The text, or "icon <classes>" for an icon. */
  what: string;
  /** Its colour and the colour behind it, as the page composites them. */
  colour: string;
  background: string;
  ratio: number;
}

export interface ContrastReport {
  /** How many texts and icons were measured. */
  measured: number;
  failures: LowContrast[];
}

/**
 * Measures every visible text (text nodes, input values and placeholders, the shown option of a
 * select) and every icon against what lies behind it at its centre: the elements painted under
 * that point (document.elementsFromPoint), composited with their alpha from the canvas up.
 * Gradients count with the colour they have at that point; a radial gradient with its worst
 * stop. Loaded images add only their own CSS background (their pixels are not known here).
 */
export function measureContrast(page: Page, minimum: number): Promise<ContrastReport> {
  return page.evaluate((minimum) => {
    type RGBA = [number, number, number, number];

    const parseColour = (text: string): RGBA | null => {
      const match = /rgba?\(([^)]+)\)/.exec(text);
      if (!match) return null;
      const parts = match[1]
        .split(/[\s,/]+/)
        .filter(Boolean)
        .map(Number);
      return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
    };
    const over = (top: RGBA, below: RGBA): RGBA => {
      const alpha = top[3] + below[3] * (1 - top[3]);
      if (alpha === 0) return [0, 0, 0, 0];
      const mix = (i: number) => (top[i] * top[3] + below[i] * below[3] * (1 - top[3])) / alpha;
      return [mix(0), mix(1), mix(2), alpha];
    };
    const luminance = ([r, g, b]: RGBA) => {
      const channel = (value: number) => {
        const c = value / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const ratioOf = (a: RGBA, b: RGBA) => {
      const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (light + 0.05) / (dark + 0.05);
    };
    const show = ([r, g, b, a]: RGBA) =>
      `rgba(${Math.round(r)}, ${Math.round(g)}, ${Math.round(b)}, ${Math.round(a * 100) / 100})`;

    // The colour stops of one gradient, in order, with their positions (0 to 1) where given.
    const stopsOf = (gradient: string) => {
      const stops: { colour: RGBA; at: number | null }[] = [];
      const pattern = /(rgba?\([^)]*\))(?:\s+(-?[\d.]+)%)?/g;
      for (let m = pattern.exec(gradient); m; m = pattern.exec(gradient)) {
        stops.push({ colour: parseColour(m[1]) as RGBA, at: m[2] === undefined ? null : Number(m[2]) / 100 });
      }
      stops.forEach((stop, i) => {
        if (stop.at === null) stop.at = stops.length === 1 ? 0 : i / (stops.length - 1);
      });
      return stops as { colour: RGBA; at: number }[];
    };
    const gradientsOf = (image: string) =>
      image.match(/(?:linear|radial)-gradient\((?:[^()]|\([^()]*\))*\)/g) ?? [];
    const colourAt = (stops: { colour: RGBA; at: number }[], t: number): RGBA => {
      if (t <= stops[0].at) return stops[0].colour;
      for (let i = 1; i < stops.length; i++) {
        const [a, b] = [stops[i - 1], stops[i]];
        if (t <= b.at) {
          const f = b.at === a.at ? 1 : (t - a.at) / (b.at - a.at);
          // Premultiplied, as the engine interpolates gradients.
          const alpha = a.colour[3] + (b.colour[3] - a.colour[3]) * f;
          const channel = (k: number) =>
            alpha === 0
              ? 0
              : (a.colour[k] * a.colour[3] + (b.colour[k] * b.colour[3] - a.colour[k] * a.colour[3]) * f) /
                alpha;
          return [channel(0), channel(1), channel(2), alpha];
        }
      }
      return stops[stops.length - 1].colour;
    };
    // The colours a gradient can show at a point: one for a linear gradient, every stop of a radial one.
    const gradientColours = (gradient: string, box: DOMRect, x: number, y: number): RGBA[] => {
      const stops = stopsOf(gradient);
      if (stops.length === 0) return [];
      if (gradient.startsWith('radial')) return stops.map((stop) => stop.colour);
      const angleMatch = /^linear-gradient\(\s*(-?[\d.]+)deg/.exec(gradient);
      const sides: Record<string, number> = { top: 0, right: 90, bottom: 180, left: 270 };
      const toMatch = /^linear-gradient\(\s*to (\w+)/.exec(gradient);
      const degrees = angleMatch ? Number(angleMatch[1]) : toMatch ? (sides[toMatch[1]] ?? 180) : 180;
      const angle = (degrees * Math.PI) / 180;
      const [sin, cos] = [Math.sin(angle), Math.cos(angle)];
      const length = Math.abs(box.width * sin) + Math.abs(box.height * cos);
      const dx = x - (box.left + box.width / 2);
      const dy = y - (box.top + box.height / 2);
      const t = (dx * sin - dy * cos) / length + 0.5;
      return [colourAt(stops, Math.min(1, Math.max(0, t)))];
    };

    const isShown = (element: Element) => {
      const style = getComputedStyle(element);
      return style.visibility !== 'hidden' && element.getClientRects().length > 0;
    };
    const opacityOf = (element: Element) => {
      let opacity = 1;
      for (let e: Element | null = element; e; e = e.parentElement)
        opacity *= Number(getComputedStyle(e).opacity);
      return opacity;
    };

    // The colours that can lie behind a point of `target`: every element painted under it,
    // from the canvas up to (and, unless its background is its text's fill, including) the target.
    const backgroundsAt = (target: Element, x: number, y: number, ownBackground: boolean): RGBA[] | null => {
      const stack = document.elementsFromPoint(x, y);
      const index = stack.findIndex((e) => e === target || target.contains(e));
      if (index < 0) return null; // clipped or off the page: not shown at that point
      const layers = stack.slice(stack.indexOf(target) >= 0 ? stack.indexOf(target) : index).reverse();
      let candidates: RGBA[] = [[255, 255, 255, 1]];
      for (const layer of layers) {
        if (layer === target && !ownBackground) continue;
        const style = getComputedStyle(layer);
        const colour = parseColour(style.backgroundColor);
        if (colour && colour[3] > 0) candidates = candidates.map((below) => over(colour, below));
        const box = layer.getBoundingClientRect();
        for (const gradient of gradientsOf(style.backgroundImage)) {
          const colours = gradientColours(gradient, box, x, y);
          candidates = candidates.flatMap((below) => colours.map((c) => over(c, below)));
        }
      }
      return candidates;
    };

    const failures: { what: string; colour: string; background: string; ratio: number }[] = [];
    let measured = 0;
    const check = (what: string, target: Element, box: DOMRect, colours: RGBA[], ownBackground: boolean) => {
      if (box.width === 0 || box.height === 0) return;
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return;
      const backgrounds = backgroundsAt(target, x, y, ownBackground);
      if (!backgrounds) return;
      measured++;
      const opacity = opacityOf(target);
      let worst: { ratio: number; colour: RGBA; background: RGBA } | null = null;
      for (const colour of colours) {
        for (const background of backgrounds) {
          const painted = over([colour[0], colour[1], colour[2], colour[3] * opacity], background);
          const ratio = ratioOf(painted, background);
          if (!worst || ratio < worst.ratio) worst = { ratio, colour: painted, background };
        }
      }
      if (worst && worst.ratio < minimum) {
        failures.push({
          what,
          colour: show(worst.colour),
          background: show(worst.background),
          ratio: Math.round(worst.ratio * 100) / 100,
        });
      }
    };

    // Texts: each text node, in its element's fill colour (or its own gradient when clipped to the text).
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      const text = node.textContent?.trim() ?? '';
      if (!element || text === '' || element.closest('select, option, script, style, svg')) continue;
      if (!isShown(element)) continue;
      const style = getComputedStyle(element);
      const fill = parseColour(style.webkitTextFillColor) ?? (parseColour(style.color) as RGBA);
      const clipped = style.backgroundClip === 'text' || style.webkitBackgroundClip === 'text';
      const colours =
        clipped && fill[3] === 0
          ? gradientsOf(style.backgroundImage).flatMap((g) => stopsOf(g).map((stop) => stop.colour))
          : [fill];
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const box of Array.from(range.getClientRects())) check(text, element, box, colours, !clipped);
    }
    // Fields: their value, or their placeholder while empty; a select shows its chosen option.
    for (const field of Array.from(document.querySelectorAll('input, select'))) {
      if (!isShown(field)) continue;
      const input = field as HTMLInputElement;
      const empty = field instanceof HTMLInputElement && input.value === '';
      if (empty && !input.placeholder) continue;
      const style = getComputedStyle(field, empty ? '::placeholder' : null);
      const label = empty ? `placeholder "${input.placeholder}"` : `field "${input.value}"`;
      check(label, field, field.getBoundingClientRect(), [parseColour(style.color) as RGBA], true);
    }
    // Icons: in the colour their shapes are painted with.
    for (const svg of Array.from(document.querySelectorAll('svg'))) {
      if (!isShown(svg)) continue;
      const shape = Array.from(
        svg.querySelectorAll('path, circle, rect, line, polyline, polygon, ellipse'),
      ).find((s) => getComputedStyle(s).stroke !== 'none');
      if (!shape) continue;
      const colour = parseColour(getComputedStyle(shape).stroke);
      if (!colour) continue;
      check(`icon ${svg.getAttribute('class')}`, svg, svg.getBoundingClientRect(), [colour], false);
    }
    return { measured, failures };
  }, minimum);
}

type Rgb = [number, number, number];

const relativeLuminance = ([r, g, b]: Rgb) => {
  const channel = (value: number) => {
    const c = value / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
};

/**
 * The text of each shown select against its box, measured from the pixels on the screen: the
 * engine draws that box itself, with colours no computed style tells (WebKitGTK paints its own
 * light box under the page's text colour). Inside the box, less its border and its arrow, the
 * commonest colour is the background and the pixel that stands out most from it is the text.
 */
export async function measureDrawnControls(page: Page, minimum: number): Promise<LowContrast[]> {
  const boxes = await page.evaluate(() =>
    Array.from(document.querySelectorAll('select'))
      .filter(
        (select) => select.getClientRects().length > 0 && getComputedStyle(select).visibility !== 'hidden',
      )
      .map((select) => {
        const box = select.getBoundingClientRect();
        return {
          what: `select "${select.selectedOptions[0]?.label ?? ''}"`,
          x: box.left,
          y: box.top,
          width: box.width,
          height: box.height,
        };
      }),
  );
  if (boxes.length === 0) return [];
  const folder = await mkdtemp(join(tmpdir(), 'yarelo-controls-'));
  try {
    const file = join(folder, 'screen.png');
    await page.screenshot({ path: file });
    const { width, rgb } = await readImage(file);
    const pixel = (x: number, y: number): Rgb => {
      const i = (y * width + x) * 3;
      return [rgb[i], rgb[i + 1], rgb[i + 2]];
    };
    const failures: LowContrast[] = [];
    for (const box of boxes) {
      // The label's part of the box: left of the list arrow, which the engine draws in a colour of its own.
      const inset = 3;
      const pixels: Rgb[] = [];
      for (let y = Math.ceil(box.y) + inset; y < Math.floor(box.y + box.height) - inset; y++)
        for (let x = Math.ceil(box.x) + inset; x < Math.floor(box.x + box.width * 0.6); x++)
          pixels.push(pixel(x, y));
      const counts = new Map<string, { colour: Rgb; n: number }>();
      for (const colour of pixels) {
        const key = colour.join(',');
        counts.set(key, { colour, n: (counts.get(key)?.n ?? 0) + 1 });
      }
      const background = [...counts.values()].reduce((a, b) => (b.n > a.n ? b : a)).colour;
      const ratioTo = (colour: Rgb) => {
        const [light, dark] = [relativeLuminance(colour), relativeLuminance(background)].sort(
          (a, b) => b - a,
        );
        return (light + 0.05) / (dark + 0.05);
      };
      const text = pixels.reduce((a, b) => (ratioTo(b) > ratioTo(a) ? b : a));
      const ratio = ratioTo(text);
      if (ratio < minimum) {
        failures.push({
          what: box.what,
          colour: `rgb(${text.join(', ')})`,
          background: `rgb(${background.join(', ')})`,
          ratio: Math.round(ratio * 100) / 100,
        });
      }
    }
    return failures;
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

export interface Unreachable {
  control: string;
  box: { left: number; top: number; right: number; bottom: number };
}

/**
 * Every control of the screen (fields, buttons, and whatever shows the pointer cursor) is
 * brought into view the way a user can, by scrolling the boxes that scroll (overflow auto or
 * scroll, and the window when the page scrolls), and must then show some part of itself within
 * the window, on top, where a click would reach it. Boxes whose overflow is hidden are put back
 * at their start first, as a user cannot scroll them (the test's own clicks may have).
 */
export function findUnreachable(page: Page): Promise<Unreachable[]> {
  return page.evaluate(() => {
    const userScrolls = (element: Element, axis: 'x' | 'y') => {
      const style = getComputedStyle(element);
      return /auto|scroll/.test(axis === 'x' ? style.overflowX : style.overflowY);
    };
    const html = getComputedStyle(document.documentElement);
    const body = getComputedStyle(document.body);
    const pageOverflow = html.overflowY !== 'visible' ? html.overflowY : body.overflowY;
    const pageScrolls = pageOverflow !== 'hidden' && pageOverflow !== 'clip';
    const describe = (element: Element) => {
      const text = (element.textContent ?? '').trim().slice(0, 40);
      return `<${element.tagName.toLowerCase()} class="${element.getAttribute('class') ?? ''}">${text}`;
    };

    const all = Array.from(document.body.querySelectorAll('*'));
    for (const element of all) {
      if (!userScrolls(element, 'y')) element.scrollTop = 0;
      if (!userScrolls(element, 'x')) element.scrollLeft = 0;
    }
    if (!pageScrolls) window.scrollTo({ left: 0, top: 0, behavior: 'instant' });

    const pointer = (element: Element | null) => !!element && getComputedStyle(element).cursor === 'pointer';
    const controls = all.filter((element) => {
      if (element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden')
        return false;
      if (element.matches('input, select, button, textarea, a[href]')) return true;
      if (!pointer(element)) return false;
      // One control per clickable area (the pointer cursor is inherited), and those placed on their own.
      return !pointer(element.parentElement) || /absolute|fixed/.test(getComputedStyle(element).position);
    });

    const unreachable: Unreachable[] = [];
    for (const control of controls) {
      for (let box = control.parentElement; box; box = box.parentElement) {
        const r = control.getBoundingClientRect();
        const b = box.getBoundingClientRect();
        if (userScrolls(box, 'y') && box.scrollHeight > box.clientHeight) {
          box.scrollTop += r.top + r.height / 2 - (b.top + box.clientTop + box.clientHeight / 2);
        }
        if (userScrolls(box, 'x') && box.scrollWidth > box.clientWidth) {
          box.scrollLeft += r.left + r.width / 2 - (b.left + box.clientLeft + box.clientWidth / 2);
        }
      }
      if (pageScrolls) {
        const r = control.getBoundingClientRect();
        window.scrollBy({
          left: r.left + r.width / 2 - innerWidth / 2,
          top: r.top + r.height / 2 - innerHeight / 2,
          behavior: 'instant',
        });
      }
      // A grid of points over the control: one of them inside the window must hit it.
      const r = control.getBoundingClientRect();
      let reached = false;
      for (let i = 0; i < 5 && !reached; i++) {
        for (let j = 0; j < 5 && !reached; j++) {
          const x = r.left + (r.width * (2 * i + 1)) / 10;
          const y = r.top + (r.height * (2 * j + 1)) / 10;
          if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
          const hit = document.elementFromPoint(x, y);
          reached = !!hit && (hit === control || control.contains(hit));
        }
      }
      if (!reached) {
        unreachable.push({
          control: describe(control),
          box: {
            left: Math.round(r.left),
            top: Math.round(r.top),
            right: Math.round(r.right),
            bottom: Math.round(r.bottom),
          },
        });
      }
    }
    return unreachable;
  });
}

// What the page benchmarks share: the engines they run in, the pages they open, the reference
// site, and the way a figure is summed up and judged.
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { launchChromium } from '../tools/chromium.mjs';
import { startStaticServer } from '../tools/static-server.mjs';
import { launchWebKit } from '../tools/webkit/browser.mjs';

export const ROOT = fileURLToPath(new URL('..', import.meta.url));

/** @typedef {'chromium' | 'webkit'} Engine */

export const ENGINE_NAMES = { chromium: 'Chromium', webkit: 'WebKit' };

// BENCH_ENGINES (comma-separated, of chromium and webkit) runs the page figures in only some.
export const ENGINES = /** @type {Engine[]} */ (
  process.env.BENCH_ENGINES?.split(',') ?? ['chromium', 'webkit']
);
for (const engine of ENGINES) {
  if (!(engine in ENGINE_NAMES)) throw new Error(`BENCH_ENGINES: no engine ${engine}`);
}

/**
 * The engine's browser: Debian's Chromium, or the MiniBrowser of WebKitGTK 6.0, the desktop
 * program's engine, with the part of Playwright's interface that tools/webkit offers.
 * @param {Engine} engine
 * @returns {Promise<import('playwright-core').Browser>}
 */
export async function launchEngine(engine) {
  if (engine === 'chromium') return launchChromium();
  return /** @type {import('playwright-core').Browser} */ (/** @type {unknown} */ (await launchWebKit()));
}

/**
 * A page script expression for when the user's input of `event` came. Chromium's event time is
 * that moment. WebKitGTK's under Xvfb is the X server's time converted, which has been seen up
 * to 100 ms after the listener's own performance.now(): there the time the document's listener
 * runs is taken, the same for the page and its reference.
 * @param {Engine} engine
 */
export const inputTime = (engine) => (engine === 'chromium' ? 'event.timeStamp' : 'performance.now()');

/**
 * A page in a fresh context, as the browser tests open it: outside services (web font,
 * placeholder images) fail at once (WebKit's test browser lets no outside request through by
 * itself), and `probe` runs in every document before the page's code. In WebKit the page's
 * console does not cost a request to the test proxy a line, which Playwright's and the desktop
 * program's do not.
 * @param {Engine} engine
 * @param {import('playwright-core').Browser} browser
 * @param {string} probe
 */
export async function openBenchPage(engine, browser, probe) {
  const viewport = { width: 1280, height: 850 };
  const context = await browser.newContext(
    engine === 'chromium' ? { viewport } : { viewport, consoleLines: false },
  );
  if (engine === 'chromium')
    await context.route(/^https?:\/\/(?!127\.0\.0\.|localhost)/, (route) => route.abort());
  await context.addInitScript(probe);
  const page = await context.newPage();
  return { context, page };
}

// The page's own modules that the reference pages use as they are, compiled to plain scripts.
const PAGE_MODULES = ['web/player/stallWatch.ts', 'web/shell/secrets.ts', 'web/shell/base64.ts'];

/**
 * A folder holding the reference pages of bench/reference beside the libraries they use, as the
 * page bundles them, the page's own stylesheet as `app.css`, its logo and the page's modules of
 * PAGE_MODULES by their names (`stallWatch.js`, `secrets.js`, `base64.js`); `remove` deletes it.
 */
export function makeReferenceFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'yarelo-bench-'));
  const reference = join(ROOT, 'bench/reference');
  for (const name of readdirSync(reference)) copyFileSync(join(reference, name), join(folder, name));
  copyFileSync(join(ROOT, 'node_modules/axios/dist/esm/axios.js'), join(folder, 'axios.js'));
  copyFileSync(join(ROOT, 'node_modules/hls.js/dist/hls.mjs'), join(folder, 'hls.js'));
  const stylesheet = readdirSync(join(ROOT, 'dist/assets')).find((name) => name.endsWith('.css'));
  if (!stylesheet) throw new Error('dist/ holds no stylesheet: build the page first');
  copyFileSync(join(ROOT, 'dist/assets', stylesheet), join(folder, 'app.css'));
  copyFileSync(join(ROOT, 'dist/logo.png'), join(folder, 'logo.png'));
  const compilerOptions = { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext };
  for (const module of PAGE_MODULES) {
    const { outputText } = ts.transpileModule(readFileSync(join(ROOT, module), 'utf8'), { compilerOptions });
    // A browser resolves a module's neighbours only by their full names.
    const script = outputText.replace(/(from '\.\/[\w-]+)'/g, "$1.js'");
    writeFileSync(join(folder, `${basename(module, '.ts')}.js`), script);
  }
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

/** Serves the folder of `makeReferenceFolder` over http on 127.0.0.1. */
export async function startReferenceSite() {
  const { folder, remove } = makeReferenceFolder();
  const site = await startStaticServer({ root: folder });
  return {
    url: site.url,
    close: async () => {
      await site.close();
      remove();
    },
  };
}

/**
 * The address of the reference section page, under `base`, for `section` of the fake panel;
 * with `throughLogin`, opening on the page's login form and dashboard.
 */
export function referenceSectionPage(base, section, panel, { throughLogin = false } = {}) {
  const query = new URLSearchParams({ section, panel: panel.url, username: 'demo', password: 'secret' });
  if (throughLogin) query.set('start', 'login');
  return `${base}section.html?${query}`;
}

// A WebKit browser that died under a run leaves its WebDriver session gone: seen once in a
// whole run, WebKit's compositor thread crashing in Mesa's software renderer.
const BROWSER_LOST = /invalid session id/;
const PAIR_ATTEMPTS = 3;

/**
 * The page's side and the reference's, one after the other, `appFirst` saying which goes first.
 * One document is open at a time, as the desktop program has one window. A pair in which the
 * browser died is made again from the start: an engine's crash measures neither side.
 * @template A, R
 * @param {boolean} appFirst
 * @param {() => Promise<A>} app
 * @param {() => Promise<R>} reference
 * @returns {Promise<{ app: A, ref: R }>}
 */
export async function inTurn(appFirst, app, reference) {
  for (let attempt = 1; ; attempt++) {
    try {
      if (appFirst) {
        const mine = await app();
        return { app: mine, ref: await reference() };
      }
      const theirs = await reference();
      return { app: await app(), ref: theirs };
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      if (attempt === PAIR_ATTEMPTS || !BROWSER_LOST.test(message)) throw error;
      console.log(`  the browser died under a pair, which is made again: ${message.slice(0, 300)}`);
    }
  }
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const digits = (value, unit) => (unit === 'ms' ? value.toFixed(0) : value.toFixed(2));

/**
 * Prints one figure: the statistic it is judged by with min and max over the runs, the goal and
 * whether it is met. `values` are the per-run figures (for a ratio, app / reference of each
 * pair); the statistic is their median, or with `everyRun` their maximum, for a goal that no run
 * may miss. `detail` says what they are made of; `binding: false` marks a figure shown for
 * information at a size where its goal does not apply. Returns whether the goal is met.
 *
 * A ratio is judged by the median of the per-pair ratios: each pair ran one after the other
 * under the same load and did the same work, so a load spike spoils one pair and not the
 * verdict. The ratio of the two sides' medians is not used: it pairs nothing, and over a mix
 * of unequal tasks (search terms) it depends on which task lands in the middle of each side.
 * @param {{ name: string, values: number[], goal: number, unit?: string, detail?: string, binding?: boolean, everyRun?: boolean, paired?: boolean }} figure
 */
export function printFigure({
  name,
  values,
  goal,
  unit = '',
  detail = '',
  binding = true,
  everyRun = false,
  paired = false,
}) {
  const mid = median(values);
  const judged = everyRun ? Math.max(...values) : mid;
  const met = judged <= goal;
  const suffix = unit === 'ms' ? ' ms' : '';
  const statistic = everyRun
    ? `worst of ${values.length} runs, median ${digits(mid, unit)}${suffix}`
    : `median of ${values.length} ${paired ? 'paired ratios' : 'runs'}`;
  console.log(
    `${name}: ${digits(judged, unit)}${suffix} (${statistic}; min ${digits(Math.min(...values), unit)}, max ` +
      `${digits(Math.max(...values), unit)}); goal <= ${goal}${suffix}` +
      `${everyRun ? ' in every run' : ''}: ` +
      `${met ? 'met' : binding ? 'MISSED' : 'above it'}${binding ? '' : ' (not binding at this size)'}` +
      `${detail ? `; ${detail}` : ''}`,
  );
  return met;
}

/** Per-pair ratios, and a detail line with the medians of both sides, for information. */
export function pairedRatios(app, reference) {
  return {
    paired: true,
    values: app.map((time, i) => time / reference[i]),
    detail: `median times ${median(app).toFixed(0)} ms (page) and ${median(reference).toFixed(0)} ms (reference)`,
  };
}

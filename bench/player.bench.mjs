// Time from a play request to the first frame shown, for an HLS channel and an MP4 film of
// the fake panel, in each engine (Debian's Chromium, and WebKitGTK, the desktop program's): the
// real page against bench/reference/section.html, the same section written by hand, which records
// the play as the page records every play (the address sealed, the recent list, the account's
// data written), hides the section and plays in the same player markup with hls.js and its
// defaults. On both a click on the first cell of the section's 300 asks for the play; both play
// in blocks of runs in a warm document, returning to the section after every frame, one document
// open at a time, the sides taking turns block by block.
import { fillLoginForm } from '../tools/login-form.mjs';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';
import {
  ENGINES,
  ENGINE_NAMES,
  ROOT,
  inTurn,
  inputTime,
  launchEngine,
  median,
  openBenchPage,
  pairedRatios,
  printFigure,
  referenceSectionPage,
  startReferenceSite,
} from './support.mjs';

// BENCH_RUNS (a run count) shortens a run while developing; BENCH_VERBOSE prints every run, with
// when the address was sealed and the source set.
const VERBOSE = Boolean(process.env.BENCH_VERBOSE);
// A first frame waits for the next frame of the display and, when the media source opens after
// the playlist has come, for hls.js's next 100 ms tick: the per-pair ratios spread from 0.4 to
// 3.5, and the median of 31 of them moved by 0.07 from run to run, as much as the margin to the
// goal. 61 pairs hold it to about half that.
const RUNS = Number(process.env.BENCH_RUNS ?? 61);
const WARM_UPS = 2;
// The runs are spread over this many documents of each side.
const BLOCKS = 4;
const GOAL = 1.1;
const FRAME_TIMEOUT_MS = 20_000;

// Watches for the player's video element and notes when its first frame is presented.
const firstFrameProbe = (engine) => `
  window.__diag = ${VERBOSE};
  window.__probe = { startedAt: null, frameAt: null, sourceAt: null };
  // When the source is set (by the page, or by hls.js with its media source): what comes before
  // it is the page's own work, what comes after it the engine's.
  // With BENCH_VERBOSE: when the page sealed the address, from the click.
  if (window.__diag) {
    const encrypt = SubtleCrypto.prototype.encrypt;
    SubtleCrypto.prototype.encrypt = function (...args) {
      const asked = performance.now();
      return encrypt.apply(this, args).then((result) => {
        window.__probe.sealed = [asked - window.__probe.startedAt, performance.now() - window.__probe.startedAt];
        return result;
      });
    };
  }
  // hls.js hands WebKit its managed media source in a source element.
  for (const type of [HTMLMediaElement, HTMLSourceElement]) {
    const source = Object.getOwnPropertyDescriptor(type.prototype, 'src');
    Object.defineProperty(type.prototype, 'src', {
      ...source,
      set(value) {
        if (window.__probe.sourceAt === null) window.__probe.sourceAt = performance.now();
        source.set.call(this, value);
      },
    });
  }
  const hook = (video) => {
    if (!video || video.__probed) return;
    video.__probed = true;
    const mark = () => { if (window.__probe.frameAt === null) window.__probe.frameAt = performance.now(); };
    if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(mark);
    else video.addEventListener('playing', mark, { once: true });
  };
  document.addEventListener('click', (event) => {
    if (event.target.closest('.grid-item')) {
      window.__probe.startedAt = ${inputTime(engine)};
      window.__probe.frameAt = null;
      window.__probe.sourceAt = null;
    }
  }, true);
  new MutationObserver(() => hook(document.querySelector('.player-fullscreen-container video'))).observe(document, {
    childList: true,
    subtree: true,
  });
`;

/** From the click to the first frame (`frame`), and to the moment the source was set (`source`). */
async function firstFrameTime(page) {
  await page.waitForFunction(
    () => window.__probe.frameAt !== null && window.__probe.startedAt !== null,
    undefined,
    { timeout: FRAME_TIMEOUT_MS, polling: 20 },
  );
  const { startedAt, frameAt, sourceAt } = await page.evaluate(() => window.__probe);
  if (VERBOSE) {
    const { sealed, page: which } = await page.evaluate(() => ({ ...window.__probe, page: document.title }));
    console.log(
      `  ${which}: ${sealed ? `sealed ${sealed[0].toFixed(1)}-${sealed[1].toFixed(1)} ms, ` : ''}` +
        `source ${(sourceAt - startedAt).toFixed(1)} ms, first frame ${(frameAt - startedAt).toFixed(0)} ms`,
    );
  }
  return { frame: frameAt - startedAt, source: sourceAt - startedAt };
}

async function openApp(engine, browser, site, panel, stream) {
  const { context, page } = await openBenchPage(engine, browser, firstFrameProbe(engine));
  await page.goto(site.url);
  await fillLoginForm(page, { name: 'Bench', url: panel.url });
  await page.locator('.category-card', { hasText: stream.card }).click({ timeout: 15_000 });
  return { context, page };
}

async function openReference(engine, browser, reference, panel, stream) {
  const { context, page } = await openBenchPage(engine, browser, firstFrameProbe(engine));
  await page.goto(referenceSectionPage(reference.url, stream.section, panel));
  await page.locator('body[data-ready]').waitFor({ timeout: 15_000 });
  await page.locator('.category-card').click({ timeout: 15_000 });
  return { context, page };
}

// A user clicks what is on screen: the click waits for a frame painted after the view came
// back (the 300 cells under the removed player are laid out and painted again).
const settled = (page) =>
  page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done)))),
  );

/** One play request: the first cell of the section, then back to the section. */
async function playOnce(page) {
  const cell = page.locator('.items-grid .grid-item').first();
  await cell.waitFor({ timeout: 15_000 });
  await settled(page);
  await cell.click();
  const times = await firstFrameTime(page);
  await page.locator('.player-fullscreen-container svg').first().click();
  await page.locator('.player-fullscreen-container').waitFor({ state: 'detached' });
  return times;
}

/**
 * `runs` plays in one warm document of one side, after the warm-ups.
 * @param {() => Promise<{ context: { close(): Promise<void> }, page: import('playwright-core').Page }>} open
 */
async function playsInOneDocument(open, runs) {
  const { context, page } = await open();
  try {
    for (let i = 0; i < WARM_UPS; i++) await playOnce(page);
    const times = [];
    for (let i = 0; i < runs; i++) times.push(await playOnce(page));
    return times;
  } finally {
    await context.close();
  }
}

/**
 * The figure of one stream in one engine, from paired runs: blocks of plays in a warm document
 * of each side, the sides taking turns block by block, each going first in every other block.
 * @param {import('./support.mjs').Engine} engine
 * @param {import('playwright-core').Browser} browser
 */
async function streamFigure(engine, browser, site, reference, panel, stream) {
  const apps = [];
  const refs = [];
  for (let block = 0; block < BLOCKS; block++) {
    const runs = Math.ceil((RUNS - apps.length) / (BLOCKS - block));
    const pair = await inTurn(
      block % 2 === 0,
      () => playsInOneDocument(() => openApp(engine, browser, site, panel, stream), runs),
      () => playsInOneDocument(() => openReference(engine, browser, reference, panel, stream), runs),
    );
    apps.push(...pair.app);
    refs.push(...pair.ref);
  }
  const figure = pairedRatios(
    apps.map((run) => run.frame),
    refs.map((run) => run.frame),
  );
  const source = (runs) => median(runs.map((run) => run.source)).toFixed(0);
  printFigure({
    name: `player, ${ENGINE_NAMES[engine]}: ${stream.label}, play request to first frame / reference`,
    goal: GOAL,
    ...figure,
    detail: `${figure.detail}; of which click to source set ${source(apps)} ms (page) and ${source(refs)} ms (reference)`,
  });
}

async function main() {
  const panel = await startFakePanel();
  const site = await startStaticServer({ root: `${ROOT}dist` });
  const reference = await startReferenceSite();
  const streams = [
    { label: 'HLS channel', card: 'TV ao Vivo', section: 'live' },
    { label: 'MP4 film', card: 'Filmes', section: 'vod' },
  ];
  try {
    for (const engine of ENGINES) {
      const browser = await launchEngine(engine);
      try {
        for (const stream of streams) await streamFigure(engine, browser, site, reference, panel, stream);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await reference.close();
    await site.close();
    await panel.close();
  }
}

await main();

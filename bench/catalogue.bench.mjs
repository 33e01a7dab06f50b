// The live section of the real page in Debian's Chromium against the fake panel, each figure
// against bench/reference/section.html, which does the same work without React (axios's
// default instance for both requests, the category filter, 300 cells of the same markup and
// stylesheet, the same debounced search as a plain `toLowerCase().includes` of each label). App
// and reference alternate, run by run, each going first in every other pair, under the same conditions.
//   1. From the click on the section's card to the first frame that holds its cells: the first
//      load in a fresh document just after login, and a re-entry from the dashboard of the same
//      document, at several catalogue sizes.
//   2. The page's heap: retained once the section shows, against the answer's size in bytes;
//      while a re-entry's spinner shows, against the heap before the first load.
//   3. The longest task of the page's own code in the two seconds after the first paint.
//   4. From the last keystroke of a search to the frame that holds the matching cells, less
//      the 400 ms debounce.
import { launchChromium } from '../tools/chromium.mjs';
import { fillLoginForm } from '../tools/login-form.mjs';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';
import { collectedHeap } from '../tools/heap.mjs';
import { waitFor } from '../tools/desktop/wait.mjs';
import {
  median,
  openBenchPage,
  pairedRatios,
  printFigure,
  referenceSectionPage,
  startReferenceSite,
} from './support.mjs';

// BENCH_SIZES and BENCH_RUNS (comma-separated sizes, a run count) shorten a run while developing.
const SIZES = process.env.BENCH_SIZES?.split(',').map(Number) ?? [25_000, 100_000, 250_000, 500_000];
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
// BENCH_PARTS (comma-separated, of load and search) runs only some figures.
const PARTS = process.env.BENCH_PARTS?.split(',') ?? ['load', 'search'];
// BENCH_VERBOSE prints every pair.
const VERBOSE = Boolean(process.env.BENCH_VERBOSE);
const LOAD_GOAL = 1.15;
// The load goal binds at these sizes; below them the figures are printed for information.
const LOAD_GOAL_FROM = 250_000;
const LONG_TASK_SIZES = [250_000];
const LONG_TASK_GOAL_MS = 50;
const QUIET_WINDOW_MS = 2000;
// The goal of the retained heap binds at this size; the spinner's, at every size.
const MEMORY_GOAL_SIZE = 250_000;
const RETAINED_GOAL = 1.0;
const SPINNER_GOAL = 1.2;
const SEARCH_SIZE = 250_000;
const SEARCH_GOAL = 1.2;
const DEBOUNCE_MS = 400;
const WAIT_MS = 120_000;
const CARD = 'TV ao Vivo';

// Common words that fill the 300 cells early and rarer terms that make both sides read the
// whole section; consecutive terms have different results.
const TERMS = [
  'amor',
  'noite 12',
  'sol lua',
  '77777',
  'ouro vento 3',
  'ação',
  'verão destino',
  '123456',
  'caminho 9',
  'lenda 1000',
  'fogo estrela 4',
  '2024',
  'coração 55',
  'montanha inverno 7',
];
const WARM_UP_TERMS = ['rio', 'tempo 2', 'vida 31'];

// Runs in the page and in the reference: notes the click on the card, the last keystroke, the
// first frame painted once the wanted cells are in the document, and the scripts of long frames.
const PROBE = `
  window.__bench = { mode: null, startedAt: null, lastInputAt: null, seenAt: null, paintedAt: null, scripts: [] };
  document.addEventListener('click', (event) => {
    if (event.target.closest('.category-card')) window.__bench.startedAt = event.timeStamp;
  }, true);
  document.addEventListener('input', (event) => { window.__bench.lastInputAt = event.timeStamp; }, true);
  // The cells of a new result may be new elements or the same ones with new content.
  const inGrid = (record) =>
    (record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement)?.closest('.items-grid');
  new MutationObserver((records) => {
    const bench = window.__bench;
    if (bench.mode === null || bench.seenAt !== null) return;
    if (bench.mode === 'load' && !document.querySelector('.items-grid > .grid-item')) return;
    if (bench.mode === 'search' && !records.some(inGrid)) return;
    bench.seenAt = performance.now();
    // The frame callback runs before the frame that shows the cells is painted; the message, after.
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { bench.paintedAt = performance.now(); };
      channel.port2.postMessage(0);
    });
  }).observe(document, { childList: true, characterData: true, subtree: true });
  new PerformanceObserver((list) => {
    for (const frame of list.getEntries()) {
      for (const script of frame.scripts) {
        window.__bench.scripts.push({
          start: script.startTime,
          duration: script.duration,
          source: script.sourceURL,
          what: script.invokerType + ' ' + script.invoker + ' ' + script.sourceFunctionName + '@' + script.sourceCharPosition,
        });
      }
    }
  }).observe({ type: 'long-animation-frame', buffered: true });
`;

const arm = (page, mode) =>
  page.evaluate((value) => {
    Object.assign(window.__bench, { mode: value, seenAt: null, paintedAt: null });
  }, mode);

async function painted(page) {
  await page.waitForFunction(() => window.__bench.paintedAt !== null, undefined, { timeout: WAIT_MS });
  return page.evaluate(() => {
    window.__bench.mode = null;
    return { ...window.__bench, scripts: undefined };
  });
}

/** From the click on the card (armed before) to the frame that holds the section's cells. */
async function timedEntry(page, card) {
  await collectedHeap(page);
  await arm(page, 'load');
  await card.click();
  const { startedAt, paintedAt } = await painted(page);
  return { time: paintedAt - startedAt, paintedAt };
}

/** The longest script of the page's own code that began in the quiet window after `from`. */
async function longestOwnTask(page, from) {
  await page.waitForFunction((end) => performance.now() > end, from + QUIET_WINDOW_MS + 100, {
    timeout: WAIT_MS,
  });
  return page.evaluate(
    ({ start, end }) =>
      window.__bench.scripts
        .filter((s) => s.start >= start && s.start <= end && s.source.includes('/assets/'))
        .reduce((longest, s) => (s.duration > longest.duration ? s : longest), { duration: 0, what: 'none' }),
    { start: from, end: from + QUIET_WINDOW_MS },
  );
}

const appCard = (page) => page.locator('.category-card', { hasText: CARD });
const refCard = (page) => page.locator('.category-card');

async function goHome(page) {
  await page.locator('.sidebar .sidebar-header svg').click();
  await page.locator('.category-card').first().waitFor({ timeout: WAIT_MS });
}

async function openApp(browser, site, panel) {
  const { context, page } = await openBenchPage(browser, PROBE);
  page.setDefaultTimeout(WAIT_MS);
  await page.goto(site.url);
  await fillLoginForm(page, { name: 'Bench', url: panel.url });
  await page.locator('.dashboard-header').waitFor();
  // Playwright's own helpers live in the page's heap: have them in place before it is read.
  await page.waitForFunction(() => true);
  return { context, page };
}

async function openReference(browser, reference, panel) {
  const { context, page } = await openBenchPage(browser, PROBE);
  page.setDefaultTimeout(WAIT_MS);
  await page.goto(referenceSectionPage(reference.url, 'live', panel));
  await page.locator('body[data-ready]').waitFor();
  // As the page's run does it: the DevTools session that reads the heap is opened, and the heap
  // read once, well before the click, not just before it.
  await page.waitForFunction(() => true);
  await collectedHeap(page);
  return { context, page };
}

/** One app run: first load after login, re-entry, and the heap at three moments. */
async function appRun(browser, site, panel, withLongTasks) {
  const { context, page } = await openApp(browser, site, panel);
  try {
    const heapBefore = await collectedHeap(page);
    const first = await timedEntry(page, appCard(page));
    const firstTask = withLongTasks ? await longestOwnTask(page, first.paintedAt) : null;
    const heapShown = await collectedHeap(page);
    await goHome(page);
    const again = await timedEntry(page, appCard(page));
    const againTask = withLongTasks ? await longestOwnTask(page, again.paintedAt) : null;

    // A re-entry whose entry list never comes: the heap while its spinner shows.
    await goHome(page);
    panel.setFaults([{ action: 'get_live_streams', hang: true, times: 1 }]);
    // The panel keeps the last 10,000 requests only: a place in its log would not stay put.
    panel.clearRequests();
    await appCard(page).click();
    await page.locator('.spinner').waitFor();
    await waitFor(
      () => panel.requests.some((r) => r.params.some(([, value]) => value === 'get_live_streams')),
      { what: "the re-entry's request for the live streams", timeout: WAIT_MS, interval: 20 },
    );
    const heapSpinner = await collectedHeap(page);
    panel.clearFaults();
    return { first: first.time, again: again.time, firstTask, againTask, heapBefore, heapShown, heapSpinner };
  } finally {
    await context.close();
  }
}

async function referenceRun(browser, reference, panel) {
  const { context, page } = await openReference(browser, reference, panel);
  try {
    const first = await timedEntry(page, refCard(page));
    await goHome(page);
    const again = await timedEntry(page, refCard(page));
    return { first: first.time, again: again.time };
  } finally {
    await context.close();
  }
}

// The length of the answer, not its bytes: the driver need not hold a copy of the catalogue.
async function answerBytes(panel) {
  const answer = await fetch(
    `${panel.url}/player_api.php?username=demo&password=secret&action=get_live_streams`,
    { method: 'HEAD' },
  );
  return Number(answer.headers.get('content-length'));
}

/** From the last keystroke to the frame that holds the results, less the debounce. */
async function timedSearch(page, term) {
  const box = page.getByPlaceholder('Pesquisar...');
  await box.selectText();
  await arm(page, 'search');
  await page.keyboard.type(term);
  const { lastInputAt, paintedAt } = await painted(page);
  const cells = await page.locator('.items-grid > .grid-item').count();
  return { time: paintedAt - lastInputAt - DEBOUNCE_MS, cells };
}

async function searchFigure(browser, site, reference, panel) {
  const app = await openApp(browser, site, panel);
  const ref = await openReference(browser, reference, panel);
  try {
    await timedEntry(app.page, appCard(app.page));
    await timedEntry(ref.page, refCard(ref.page));
    for (const term of WARM_UP_TERMS) {
      await timedSearch(app.page, term);
      await timedSearch(ref.page, term);
    }
    const appTimes = [];
    const refTimes = [];
    for (const [i, term] of TERMS.entries()) {
      let mine;
      let theirs;
      if (i % 2 === 0) {
        mine = await timedSearch(app.page, term);
        theirs = await timedSearch(ref.page, term);
      } else {
        theirs = await timedSearch(ref.page, term);
        mine = await timedSearch(app.page, term);
      }
      if (mine.cells !== theirs.cells) {
        throw new Error(`"${term}": ${mine.cells} cells in the page, ${theirs.cells} in the reference`);
      }
      appTimes.push(mine.time);
      refTimes.push(theirs.time);
      if (VERBOSE)
        console.log(
          `  "${term}": ${mine.cells} cells, ${mine.time.toFixed(0)} ms against ${theirs.time.toFixed(0)} ms`,
        );
    }
    return printFigure({
      name: `catalogue: search, last keystroke to results less the debounce / reference, ${SEARCH_SIZE} entries`,
      goal: SEARCH_GOAL,
      ...pairedRatios(appTimes, refTimes),
    });
  } finally {
    await app.context.close();
    await ref.context.close();
  }
}

async function main() {
  const [site, reference] = await Promise.all([startStaticServer({ root: 'dist' }), startReferenceSite()]);
  const browser = await launchChromium();
  // Goals that bind and were missed; figures printed for information only are not counted.
  let misses = 0;
  const judge = (met) => {
    if (!met) misses += 1;
  };
  try {
    for (const size of SIZES) {
      const panel = await startFakePanel({ catalogueSize: { live: size } });
      try {
        if (!PARTS.includes('load')) {
          if (size === SEARCH_SIZE && PARTS.includes('search'))
            judge(await searchFigure(browser, site, reference, panel));
          continue;
        }
        const bytes = await answerBytes(panel);
        const withLongTasks = LONG_TASK_SIZES.includes(size);
        const apps = [];
        const refs = [];
        for (let run = 0; run < RUNS; run++) {
          // Whoever goes first in a pair may meet the previous document's teardown: each side
          // goes first in every other pair.
          if (run % 2 === 0) {
            apps.push(await appRun(browser, site, panel, withLongTasks));
            refs.push(await referenceRun(browser, reference, panel));
          } else {
            refs.push(await referenceRun(browser, reference, panel));
            apps.push(await appRun(browser, site, panel, withLongTasks));
          }
          if (VERBOSE) {
            const [mine, theirs] = [apps.at(-1), refs.at(-1)];
            console.log(
              `  run ${run + 1}: first ${mine.first.toFixed(0)} / ${theirs.first.toFixed(0)} ms, ` +
                `re-entry ${mine.again.toFixed(0)} / ${theirs.again.toFixed(0)} ms` +
                (withLongTasks
                  ? `, longest tasks ${mine.firstTask.duration.toFixed(0)} ms (${mine.firstTask.what}), ` +
                    `${mine.againTask.duration.toFixed(0)} ms (${mine.againTask.what})`
                  : ''),
            );
          }
        }
        const binding = size >= LOAD_GOAL_FROM;
        const load = (name, key) => {
          const met = printFigure({
            name: `catalogue: ${name}, card click to first cells / reference, ${size} entries`,
            goal: LOAD_GOAL,
            binding,
            ...pairedRatios(
              apps.map((run) => run[key]),
              refs.map((run) => run[key]),
            ),
          });
          if (binding) judge(met);
        };
        load('first load after login', 'first');
        load('re-entry', 'again');
        const retainedMet = printFigure({
          name: `catalogue: heap retained once the section shows / answer bytes, ${size} entries`,
          goal: RETAINED_GOAL,
          binding: size === MEMORY_GOAL_SIZE,
          values: apps.map((run) => (run.heapShown - run.heapBefore) / bytes),
          detail: `answer ${(bytes / 1e6).toFixed(1)} MB`,
        });
        const spinnerMet = printFigure({
          name: `catalogue: heap while a re-entry's spinner shows / heap before the first load, ${size} entries`,
          goal: SPINNER_GOAL,
          values: apps.map((run) => run.heapSpinner / run.heapBefore),
          detail: `before the first load ${(median(apps.map((run) => run.heapBefore)) / 1e6).toFixed(1)} MB`,
        });
        if (size === MEMORY_GOAL_SIZE) judge(retainedMet);
        judge(spinnerMet);
        if (withLongTasks) {
          judge(
            printFigure({
              name: `catalogue: longest task of the page's code in the ${QUIET_WINDOW_MS / 1000} s after the first paint, ${size} entries`,
              goal: LONG_TASK_GOAL_MS,
              unit: 'ms',
              everyRun: true,
              values: apps.flatMap((run) => [run.firstTask.duration, run.againTask.duration]),
              detail: `first loads and re-entries; the longest: ${
                apps
                  .flatMap((run) => [run.firstTask, run.againTask])
                  .reduce((longest, task) => (task.duration > longest.duration ? task : longest)).what
              }`,
            }),
          );
        }
        if (size === SEARCH_SIZE && PARTS.includes('search'))
          judge(await searchFigure(browser, site, reference, panel));
      } finally {
        await panel.close();
      }
    }
  } finally {
    await browser.close();
    await site.close();
    await reference.close();
  }
  console.log(`catalogue: ${misses === 0 ? 'every goal met' : `${misses} goals missed (see above)`}`);
}

main().catch((error) => {
  console.error('catalogue benchmark failed:', error);
  process.exit(1);
});

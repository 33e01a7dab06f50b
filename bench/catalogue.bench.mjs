// The live section of the real page in each engine (Debian's Chromium, and WebKitGTK, the desktop
// program's) against the fake panel, each figure
// against bench/reference/section.html, which does the same work without React (axios's
// default instance for both requests, the category filter, 300 cells of the same markup and
// stylesheet, the same debounced search as a plain `toLowerCase().includes` of each label). App
// and reference alternate, run by run, each going first in every other pair, under the same
// conditions, one document open at a time.
//   1. From the click on the section's card to the first frame that holds its cells: the first
//      load in a fresh document just after login, and a re-entry from the dashboard of the same
//      document, at several catalogue sizes.
//   2. The page's heap: retained once the section shows, against the answer's size in bytes;
//      while a re-entry's spinner shows, against the heap before the first load. In Chromium
//      only: the heap is read through its DevTools protocol.
//   3. The longest task of the page's own code in the two seconds after the first paint.
//   4. From the last keystroke of a search to the frame that holds the matching cells, less
//      the 400 ms debounce.
import { fillLoginForm } from '../tools/login-form.mjs';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';
import { collectedHeap } from '../tools/heap.mjs';
import { waitFor } from '../tools/desktop/wait.mjs';
import {
  ENGINES,
  ENGINE_NAMES,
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

// BENCH_SIZES and BENCH_RUNS (comma-separated sizes, a run count) shorten a run while developing.
const SIZES = process.env.BENCH_SIZES?.split(',').map(Number);
const ALL_SIZES = [25_000, 100_000, 250_000, 500_000];
// A pair's ratio spreads from about 0.8 to 1.25 (a collection of the 44 to 88 MB answer, say,
// falls on one side): the median of 7 pairs moved by up to 0.16 between two runs of the same
// tree, more than the margin to the goal.
const RUNS = Number(process.env.BENCH_RUNS ?? 15);
// BENCH_PARTS (comma-separated, of load and search) runs only some figures.
const PARTS = process.env.BENCH_PARTS?.split(',') ?? ['load', 'search'];
// BENCH_VERBOSE prints every pair.
const VERBOSE = Boolean(process.env.BENCH_VERBOSE);
const LOAD_GOAL = 1.15;
// The load goal binds at these sizes; below them the figures are printed for information.
const LOAD_GOAL_FROM = 250_000;
// Each WebKit document has a driver and a browser of its own, slow to start: unless told, WebKit
// measures only the sizes where the goals bind.
const sizesOf = (engine) =>
  SIZES ?? (engine === 'chromium' ? ALL_SIZES : ALL_SIZES.filter((size) => size >= LOAD_GOAL_FROM));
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

// The scripts of long frames, in Chromium: the page's are those of its bundle.
const LONG_FRAME_SCRIPTS = `
  new PerformanceObserver((list) => {
    for (const frame of list.getEntries()) {
      for (const script of frame.scripts) {
        window.__bench.scripts.push({
          start: script.startTime,
          duration: script.duration,
          own: script.sourceURL.includes('/assets/'),
          what: script.invokerType + ' ' + script.invoker + ' ' + script.sourceFunctionName + '@' + script.sourceCharPosition,
        });
      }
    }
  }).observe({ type: 'long-animation-frame', buffered: true });
`;

// WebKit notes no long frames. There every function that the document's scripts hand the engine
// to call back (an event listener or handler, a timer) is wrapped; the probe's own are not. A
// call that no other encloses begins a task, which holds the call and the microtasks that
// follow it: those are followed, generation after generation, until two pass without the clock
// (1 ms steps in WebKit) moving. What the engine does between tasks is not counted.
const WRAPPED_CALLBACKS = `
  (() => {
    const soon = queueMicrotask.bind(window);
    let task = null;
    let depth = 0;
    const follow = (still, last) =>
      soon(() => {
        task.end = performance.now();
        if (task.end === last && still === 1) {
          task.duration = task.end - task.start;
          window.__bench.scripts.push(task);
          task = null;
        } else follow(task.end === last ? still + 1 : 0, task.end);
      });
    const timed = (callback, what) =>
      function (...args) {
        // A call made from the microtasks of a task belongs to it.
        const begins = depth === 0 && task === null;
        if (begins) task = { start: performance.now(), end: 0, own: true, what: what + ' ' + (callback.name || 'anonymous') };
        depth += 1;
        try {
          return typeof callback === 'function' ? callback.apply(this, args) : callback.handleEvent(...args);
        } finally {
          depth -= 1;
          if (begins) follow(0, performance.now());
        }
      };

    // The same listener gets the same wrapper, so that it can be removed.
    const wrappers = new WeakMap();
    const slot = (type, options) =>
      type + (typeof options === 'boolean' ? options : Boolean(options && options.capture));
    const add = EventTarget.prototype.addEventListener;
    const remove = EventTarget.prototype.removeEventListener;
    EventTarget.prototype.addEventListener = function (type, listener, options) {
      if (!listener) return add.call(this, type, listener, options);
      const own = wrappers.get(listener) ?? new Map();
      wrappers.set(listener, own);
      if (!own.has(slot(type, options))) own.set(slot(type, options), timed(listener, type));
      return add.call(this, type, own.get(slot(type, options)), options);
    };
    EventTarget.prototype.removeEventListener = function (type, listener, options) {
      const wrapper = listener && wrappers.get(listener)?.get(slot(type, options));
      return remove.call(this, type, wrapper ?? listener, options);
    };

    const handlerTypes = [MessagePort, XMLHttpRequestEventTarget, XMLHttpRequest, IDBRequest, IDBOpenDBRequest, IDBTransaction, IDBDatabase, HTMLElement];
    for (const prototype of handlerTypes.map((type) => type.prototype)) {
      for (const name of Object.getOwnPropertyNames(prototype)) {
        const handler = Object.getOwnPropertyDescriptor(prototype, name);
        if (!name.startsWith('on') || !handler.set) continue;
        const handed = new WeakMap();
        Object.defineProperty(prototype, name, {
          ...handler,
          get() {
            const wrapper = handler.get.call(this);
            return handed.get(wrapper) ?? wrapper;
          },
          set(callback) {
            if (typeof callback !== 'function') return handler.set.call(this, callback);
            const wrapper = timed(callback, name);
            handed.set(wrapper, callback);
            handler.set.call(this, wrapper);
          },
        });
      }
    }

    for (const name of ['setTimeout', 'setInterval']) {
      const set = window[name];
      window[name] = function (callback, ...rest) {
        return set.call(window, typeof callback === 'function' ? timed(callback, name) : callback, ...rest);
      };
    }
  })();
`;

// After a frame callback, the first task runs once that frame is painted. Chromium delivers a
// message soonest; WebKit passes messages through another process (seen up to 25 ms late on an
// idle machine), and there a timer without delay comes first.
const afterPaint = (engine, note) =>
  engine === 'chromium'
    ? `{ const channel = new MessageChannel(); channel.port1.onmessage = ${note}; channel.port2.postMessage(0); }`
    : `later(${note}, 0)`;

// Runs in the page and in the reference, before the document's own scripts: notes the first
// click on the card once armed, the last keystroke, the first frame painted once the wanted
// cells are in the document, and the tasks of scripts.
const probe = (engine) => `
  const later = setTimeout.bind(window);
  window.__bench = { mode: null, startedAt: null, lastInputAt: null, seenAt: null, paintedAt: null, scripts: [] };
  document.addEventListener('click', (event) => {
    if (event.target.closest('.category-card') && window.__bench.startedAt === null)
      window.__bench.startedAt = ${inputTime(engine)};
  }, true);
  document.addEventListener('input', (event) => { window.__bench.lastInputAt = ${inputTime(engine)}; }, true);
  // The cells of a new result may be new elements or the same ones with new content.
  const inGrid = (record) =>
    (record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement)?.closest('.items-grid');
  new MutationObserver((records) => {
    const bench = window.__bench;
    if (bench.mode === null || bench.seenAt !== null) return;
    if (bench.mode === 'load' && !document.querySelector('.items-grid > .grid-item')) return;
    if (bench.mode === 'search' && !records.some(inGrid)) return;
    bench.seenAt = performance.now();
    // The frame callback runs before the frame that shows the cells is painted.
    requestAnimationFrame(() => ${afterPaint(engine, '() => { bench.paintedAt = performance.now(); }')});
  }).observe(document, { childList: true, characterData: true, subtree: true });
  ${engine === 'chromium' ? LONG_FRAME_SCRIPTS : WRAPPED_CALLBACKS}
`;

const arm = (page, mode) =>
  page.evaluate((value) => {
    Object.assign(window.__bench, { mode: value, startedAt: null, seenAt: null, paintedAt: null });
  }, mode);

async function painted(page) {
  await page.waitForFunction(() => window.__bench.paintedAt !== null, undefined, { timeout: WAIT_MS });
  return page.evaluate(() => {
    window.__bench.mode = null;
    return { ...window.__bench, scripts: undefined };
  });
}

/**
 * What a run needs: the engine and its browser, the two sites and the panel. The heap is read in
 * Chromium only, through its DevTools protocol; there it is also collected before each click, so
 * that no collection of what came before falls into the time.
 * @typedef {{ engine: import('./support.mjs').Engine, browser: import('playwright-core').Browser,
 *   site: { url: string }, reference: { url: string }, panel: Awaited<ReturnType<typeof startFakePanel>> }} Bench
 */
const readsHeap = (bench) => bench.engine === 'chromium';

/** From the click on the card (armed before) to the frame that holds the section's cells. */
async function timedEntry(bench, page, card) {
  if (readsHeap(bench)) await collectedHeap(page);
  await arm(page, 'load');
  await card.click({ timeout: WAIT_MS });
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
        .filter((s) => s.start >= start && s.start <= end && s.own)
        .reduce((longest, s) => (s.duration > longest.duration ? s : longest), { duration: 0, what: 'none' }),
    { start: from, end: from + QUIET_WINDOW_MS },
  );
}

const appCard = (page) => page.locator('.category-card', { hasText: CARD });
const refCard = (page) => page.locator('.category-card');

async function goHome(page) {
  await page.locator('.sidebar .sidebar-header svg').click({ timeout: WAIT_MS });
  await page.locator('.category-card').first().waitFor({ timeout: WAIT_MS });
}

/** @param {Bench} bench */
async function openApp({ engine, browser, site, panel }) {
  const { context, page } = await openBenchPage(engine, browser, probe(engine));
  await page.goto(site.url);
  await fillLoginForm(page, { name: 'Bench', url: panel.url });
  await page.locator('.dashboard-header').waitFor({ timeout: WAIT_MS });
  // Playwright's own helpers live in the page's heap: have them in place before it is read.
  await page.waitForFunction(() => true);
  return { context, page };
}

/** @param {Bench} bench */
async function openReference(bench) {
  const { engine, browser, reference, panel } = bench;
  const { context, page } = await openBenchPage(engine, browser, probe(engine));
  await page.goto(referenceSectionPage(reference.url, 'live', panel));
  await page.locator('body[data-ready]').waitFor({ timeout: WAIT_MS });
  // As the page's run does it: the DevTools session that reads the heap is opened, and the heap
  // read once, well before the click, not just before it.
  await page.waitForFunction(() => true);
  if (readsHeap(bench)) await collectedHeap(page);
  return { context, page };
}

/** The heap while a re-entry's spinner shows: one whose entry list never comes. */
async function heapWhileLoading(page, panel) {
  await goHome(page);
  panel.setFaults([{ action: 'get_live_streams', hang: true, times: 1 }]);
  // The panel keeps the last 10,000 requests only: a place in its log would not stay put.
  panel.clearRequests();
  await appCard(page).click({ timeout: WAIT_MS });
  await page.locator('.spinner').waitFor({ timeout: WAIT_MS });
  await waitFor(
    () => panel.requests.some((r) => r.params.some(([, value]) => value === 'get_live_streams')),
    { what: "the re-entry's request for the live streams", timeout: WAIT_MS, interval: 20 },
  );
  const heap = await collectedHeap(page);
  panel.clearFaults();
  return heap;
}

/**
 * The page's run in a document of its own: the first load after login and the re-entry, each
 * followed by the quiet window when the longest tasks are taken, and in Chromium the heap at
 * three moments.
 * @param {Bench} bench
 * @param {boolean} withLongTasks
 */
async function appRun(bench, withLongTasks) {
  const { context, page } = await openApp(bench);
  try {
    const heap = readsHeap(bench);
    const heapBefore = heap ? await collectedHeap(page) : null;
    const first = await timedEntry(bench, page, appCard(page));
    const firstTask = withLongTasks ? await longestOwnTask(page, first.paintedAt) : null;
    const heapShown = heap ? await collectedHeap(page) : null;
    await goHome(page);
    const again = await timedEntry(bench, page, appCard(page));
    const againTask = withLongTasks ? await longestOwnTask(page, again.paintedAt) : null;
    const heapSpinner = heap ? await heapWhileLoading(page, bench.panel) : null;
    return { first: first.time, again: again.time, firstTask, againTask, heapBefore, heapShown, heapSpinner };
  } finally {
    await context.close();
  }
}

/**
 * The reference's run, in the same steps: it waits out the same quiet windows, so that its
 * re-entry comes after as long a pause as the page's.
 * @param {Bench} bench
 * @param {boolean} withLongTasks
 */
async function referenceRun(bench, withLongTasks) {
  const { context, page } = await openReference(bench);
  try {
    const first = await timedEntry(bench, page, refCard(page));
    if (withLongTasks) await longestOwnTask(page, first.paintedAt);
    await goHome(page);
    const again = await timedEntry(bench, page, refCard(page));
    if (withLongTasks) await longestOwnTask(page, again.paintedAt);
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

/** The name of a figure, with the engine it was measured in. */
const figureName = (bench, what) => `catalogue, ${ENGINE_NAMES[bench.engine]}: ${what}`;

/**
 * Every search term in one document, the page's or the reference's as `open` opens it, once the
 * section behind `card` shows and the warm-up terms have run.
 * @param {Bench} bench
 */
async function searchRun(bench, open, card) {
  const { context, page } = await open(bench);
  try {
    await timedEntry(bench, page, card(page));
    for (const term of WARM_UP_TERMS) await timedSearch(page, term);
    const runs = [];
    for (const term of TERMS) runs.push(await timedSearch(page, term));
    return runs;
  } finally {
    await context.close();
  }
}

/** @param {Bench} bench */
async function searchFigure(bench) {
  const appTimes = [];
  const refTimes = [];
  // Two rounds, each side going first in one of them.
  for (const appFirst of [true, false]) {
    const { app: mine, ref: theirs } = await inTurn(
      appFirst,
      () => searchRun(bench, openApp, appCard),
      () => searchRun(bench, openReference, refCard),
    );
    for (const [i, term] of TERMS.entries()) {
      if (mine[i].cells !== theirs[i].cells) {
        throw new Error(`"${term}": ${mine[i].cells} cells in the page, ${theirs[i].cells} in the reference`);
      }
      appTimes.push(mine[i].time);
      refTimes.push(theirs[i].time);
      if (VERBOSE)
        console.log(
          `  "${term}": ${mine[i].cells} cells, ${mine[i].time.toFixed(0)} ms against ${theirs[i].time.toFixed(0)} ms`,
        );
    }
  }
  return printFigure({
    name: figureName(
      bench,
      `search, last keystroke to results less the debounce / reference, ${SEARCH_SIZE} entries`,
    ),
    goal: SEARCH_GOAL,
    ...pairedRatios(appTimes, refTimes),
  });
}

/**
 * The load figures at one size (and the heap's in Chromium, the longest task's where they are
 * taken), from paired runs of the page and the reference.
 * @param {Bench} bench
 * @param {number} size
 * @param {(met: boolean) => void} judge
 */
async function loadFigures(bench, size, judge) {
  const withLongTasks = LONG_TASK_SIZES.includes(size);
  const apps = [];
  const refs = [];
  for (let run = 0; run < RUNS; run++) {
    // Whoever goes first in a pair may meet the previous document's teardown: each side goes
    // first in every other pair.
    const pair = await inTurn(
      run % 2 === 0,
      () => appRun(bench, withLongTasks),
      () => referenceRun(bench, withLongTasks),
    );
    apps.push(pair.app);
    refs.push(pair.ref);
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
      name: figureName(bench, `${name}, card click to first cells / reference, ${size} entries`),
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
  if (readsHeap(bench)) {
    const bytes = await answerBytes(bench.panel);
    const retainedMet = printFigure({
      name: figureName(bench, `heap retained once the section shows / answer bytes, ${size} entries`),
      goal: RETAINED_GOAL,
      binding: size === MEMORY_GOAL_SIZE,
      values: apps.map((run) => (run.heapShown - run.heapBefore) / bytes),
      detail: `answer ${(bytes / 1e6).toFixed(1)} MB`,
    });
    const spinnerMet = printFigure({
      name: figureName(
        bench,
        `heap while a re-entry's spinner shows / heap before the first load, ${size} entries`,
      ),
      goal: SPINNER_GOAL,
      values: apps.map((run) => run.heapSpinner / run.heapBefore),
      detail: `before the first load ${(median(apps.map((run) => run.heapBefore)) / 1e6).toFixed(1)} MB`,
    });
    if (size === MEMORY_GOAL_SIZE) judge(retainedMet);
    judge(spinnerMet);
  }
  if (withLongTasks) {
    const tasks = apps.flatMap((run) => [run.firstTask, run.againTask]);
    judge(
      printFigure({
        name: figureName(
          bench,
          `longest task of the page's code in the ${QUIET_WINDOW_MS / 1000} s after the first paint, ${size} entries`,
        ),
        goal: LONG_TASK_GOAL_MS,
        unit: 'ms',
        everyRun: true,
        values: tasks.map((task) => task.duration),
        detail: `first loads and re-entries; ${LONG_TASKS_READ[bench.engine]}; the longest: ${
          tasks.reduce((longest, task) => (task.duration > longest.duration ? task : longest)).what
        }`,
      }),
    );
  }
}

// What a task of the longest-task figure is, by engine.
const LONG_TASKS_READ = {
  chromium: 'scripts of long animation frames',
  webkit: "calls of the page's callbacks with the microtasks after them",
};

async function main() {
  const [site, reference] = await Promise.all([startStaticServer({ root: 'dist' }), startReferenceSite()]);
  // Goals that bind and were missed; figures printed for information only are not counted.
  let misses = 0;
  const judge = (met) => {
    if (!met) misses += 1;
  };
  try {
    for (const engine of ENGINES) {
      const browser = await launchEngine(engine);
      try {
        for (const size of sizesOf(engine)) {
          const panel = await startFakePanel({ catalogueSize: { live: size } });
          /** @type {Bench} */
          const bench = { engine, browser, site, reference, panel };
          try {
            if (PARTS.includes('load')) await loadFigures(bench, size, judge);
            if (size === SEARCH_SIZE && PARTS.includes('search')) judge(await searchFigure(bench));
          } finally {
            await panel.close();
          }
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    await site.close();
    await reference.close();
  }
  console.log(`catalogue: ${misses === 0 ? 'every goal met' : `${misses} goals missed (see above)`}`);
}

main().catch((error) => {
  console.error('catalogue benchmark failed:', error);
  process.exit(1);
});

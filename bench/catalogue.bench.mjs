// A films section of 250,000 entries in the real page, in Debian's Chromium against the fake
// panel, measured in the same run against the engine's own work on the same data:
//   1. from the arrival of the section's answer (Resource Timing responseEnd) to the first
//      cells painted, against JSON.parse of the same body in the same page;
//   2. one debounced search pass over the whole section (the page's user-timing entry of
//      the pass), against a plain loop over precomputed lower-case labels doing the same job
//      (the first 300 matches), each the median of 20 different terms.
import { launchChromium } from '../tools/chromium.mjs';
import { fillLoginForm } from '../tools/login-form.mjs';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';

const ENTRIES = 250_000;
const LOAD_RUNS = 5;
const PARSE_RUNS = 5;
const PAINT_GOAL = 1.5;
const SEARCH_GOAL = 1.2;
const WAIT_MS = 120_000;
const SEARCH_MEASURE = 'catalogue:search-pass';

// Mostly rare terms, so that both sides scan the whole section; a few common ones stop early.
const TERMS = [
  'zzz',
  '249999',
  'noite 12345',
  'sol lua',
  '77777',
  'ouro vento 3',
  'qq',
  'ação 2500',
  'verão destino',
  '123456',
  'caminho 9',
  'mar',
  'amor amor',
  '88888',
  'lenda 1000',
  'xyz',
  'fogo estrela 4',
  '2024',
  'coração 55',
  'montanha inverno 7',
];
const WARM_UP_TERMS = ['warm', 'up 1', 'up 22'];

// Notes the answer's arrival and the first frame painted after the grid's cells appear.
const PROBE = `
  window.__bench = { armed: false, responseEnd: null, cellsAt: null, paintedAt: null, passes: [] };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (window.__bench.armed && entry.name.includes('action=get_vod_streams')) window.__bench.responseEnd = entry.responseEnd;
    }
  }).observe({ type: 'resource' });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === '${SEARCH_MEASURE}') window.__bench.passes.push(entry.duration);
  }).observe({ type: 'measure' });
  new MutationObserver(() => {
    const bench = window.__bench;
    if (!bench.armed || bench.cellsAt !== null || !document.querySelector('.items-grid > .grid-item')) return;
    bench.cellsAt = performance.now();
    // After the frame that shows the cells has been painted.
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { bench.paintedAt = performance.now(); };
      channel.port2.postMessage(0);
    });
  }).observe(document, { childList: true, subtree: true });
`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function main() {
  const [panel, site] = await Promise.all([
    startFakePanel({ catalogueSize: { vod: ENTRIES } }),
    startStaticServer({ root: 'dist' }),
  ]);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
    await context.route(/^https?:\/\/(?!127\.0\.0\.|localhost)/, (route) => route.abort());
    const page = await context.newPage();
    page.setDefaultTimeout(WAIT_MS);
    await page.addInitScript(PROBE);
    await page.goto(site.url);
    await fillLoginForm(page, { name: 'Bench', url: panel.url });
    await page.locator('.dashboard-header').waitFor();

    // 1. First paint after the answer, against JSON.parse of the same body.
    const paints = [];
    // Up to the page's own code: the HTTP library reading the body and parsing it.
    const arrivals = [];
    for (let run = 0; run < LOAD_RUNS; run++) {
      await page.evaluate(() => {
        performance.clearResourceTimings();
        Object.assign(window.__bench, { armed: true, responseEnd: null, cellsAt: null, paintedAt: null });
      });
      await page.locator('.category-card', { hasText: 'Filmes' }).click();
      await page.waitForFunction(
        () => window.__bench.paintedAt !== null && window.__bench.responseEnd !== null,
      );
      const { responseEnd, paintedAt, arrivedAt } = await page.evaluate(() => ({
        ...window.__bench,
        arrivedAt: performance.getEntriesByName('catalogue:entries-arrived').at(-1)?.startTime ?? NaN,
      }));
      paints.push(paintedAt - responseEnd);
      arrivals.push(arrivedAt - responseEnd);
      await page.evaluate(() => (window.__bench.armed = false));
      if (run < LOAD_RUNS - 1) {
        await page.locator('.sidebar .sidebar-header svg').click();
        await page.locator('.dashboard-header').waitFor();
      }
    }
    const address = `${panel.url}/player_api.php?username=demo&password=secret&action=get_vod_streams`;
    const parses = await page.evaluate(
      async ({ url, runs }) => {
        const text = await (await fetch(url)).text();
        const times = [];
        for (let i = 0; i < runs; i++) {
          const start = performance.now();
          const list = JSON.parse(text);
          times.push(performance.now() - start);
          if (!Array.isArray(list)) throw new Error('unexpected answer');
        }
        return times;
      },
      { url: address, runs: PARSE_RUNS },
    );
    const paint = median(paints);
    const arrival = median(arrivals);
    const parse = median(parses);

    // 2. Search passes over the whole section, against a plain loop doing the same job.
    const search = page.getByPlaceholder('Pesquisar...');
    const passFor = async (term) => {
      const before = await page.evaluate(() => window.__bench.passes.length);
      await search.fill(term);
      await page.waitForFunction((count) => window.__bench.passes.length > count, before);
      return page.evaluate(() => window.__bench.passes.at(-1));
    };
    for (const term of WARM_UP_TERMS) await passFor(term);
    const passes = [];
    for (const term of TERMS) passes.push(await passFor(term));
    const loops = await page.evaluate(
      async ({ url, terms, warmUp }) => {
        const list = JSON.parse(await (await fetch(url)).text());
        const labels = list.map((entry) => {
          const label =
            entry.name !== undefined && entry.name !== null && entry.name !== '' ? entry.name : entry.title;
          return (typeof label === 'string' ? label : label ? String(label) : '').toLowerCase();
        });
        const loop = (term) => {
          const found = [];
          for (let i = 0; i < labels.length; i++) {
            if (labels[i].includes(term)) {
              found.push(list[i]);
              if (found.length === 300) break;
            }
          }
          return found.length;
        };
        for (const term of warmUp) loop(term);
        return terms.map((term) => {
          const start = performance.now();
          loop(term.toLowerCase());
          return performance.now() - start;
        });
      },
      { url: address, terms: TERMS, warmUp: WARM_UP_TERMS },
    );
    const pass = median(passes);
    const loop = median(loops);

    const paintRatio = paint / parse;
    const searchRatio = pass / loop;
    const verdict = (ratio, goal) => (ratio <= goal ? 'met' : 'MISSED');
    console.log(
      `catalogue: first paint / JSON.parse = ${paintRatio.toFixed(2)} (goal ${PAINT_GOAL}, ${verdict(paintRatio, PAINT_GOAL)}; ` +
        `${paint.toFixed(1)} ms vs ${parse.toFixed(1)} ms, medians of ${LOAD_RUNS} and ${PARSE_RUNS}, ${ENTRIES} films)`,
    );
    console.log(
      `catalogue:   of which answer to the page's code (HTTP library reading and parsing) = ` +
        `${(arrival / parse).toFixed(2)} (${arrival.toFixed(1)} ms), the page's own work = ${((paint - arrival) / parse).toFixed(2)} (${(paint - arrival).toFixed(1)} ms)`,
    );
    console.log(
      `catalogue: search pass / plain loop = ${searchRatio.toFixed(2)} (goal ${SEARCH_GOAL}, ${verdict(searchRatio, SEARCH_GOAL)}; ` +
        `${pass.toFixed(2)} ms vs ${loop.toFixed(2)} ms, medians of ${TERMS.length} terms)`,
    );
  } finally {
    await browser.close();
    await site.close();
    await panel.close();
  }
}

main().catch((error) => {
  console.error('catalogue benchmark failed:', error);
  process.exit(1);
});

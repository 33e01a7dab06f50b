// Time from a play request to the first frame shown, for an HLS channel and an MP4 film of
// the fake panel: the real page (a click on the entry's cell) against a bare page that holds
// only a video element and hls.js with its defaults (a click on its button), measured in the
// same run with the same Chromium. Prints the ratio of the medians for each stream.
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tools/chromium.mjs';
import { fillLoginForm } from '../tools/login-form.mjs';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';

const ROOT = fileURLToPath(new URL('..', import.meta.url));
const RUNS = 7;
const GOAL = 1.1;
const FRAME_TIMEOUT_MS = 20_000;

// Watches for the player's video element and notes when its first frame is presented.
const FIRST_FRAME_PROBE = `
  window.__probe = { startedAt: null, frameAt: null };
  const hook = (video) => {
    if (!video || video.__probed) return;
    video.__probed = true;
    const mark = () => { if (window.__probe.frameAt === null) window.__probe.frameAt = performance.now(); };
    if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(mark);
    else video.addEventListener('playing', mark, { once: true });
  };
  document.addEventListener('click', (event) => {
    if (event.target.closest('.grid-item, .list-item, #play')) {
      window.__probe.startedAt = performance.now();
      window.__probe.frameAt = null;
    }
  }, true);
  new MutationObserver(() => hook(document.querySelector('.player-fullscreen-container video, #bare'))).observe(document, {
    childList: true,
    subtree: true,
  });
`;

const BARE_PAGE = `<!doctype html>
<html lang="en">
  <head><meta charset="UTF-8" /><title>bare</title></head>
  <body style="margin:0;background:#000">
    <button id="play">play</button>
    <script type="module">
      import Hls from './hls.js';
      document.getElementById('play').addEventListener('click', () => {
        const src = new URLSearchParams(location.search).get('src');
        const video = document.createElement('video');
        video.id = 'bare';
        video.controls = true;
        video.autoplay = true;
        video.style.cssText = 'width:100%;height:100%;background-color:#000';
        document.body.append(video);
        if (src.toLowerCase().includes('.m3u8') && Hls.isSupported()) {
          const hls = new Hls();
          hls.loadSource(src);
          hls.attachMedia(video);
          hls.on(Hls.Events.MANIFEST_PARSED, () => video.play().catch(() => {}));
        } else {
          video.src = src;
        }
      });
    </script>
  </body>
</html>
`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function firstFrameTime(page) {
  const handle = await page.waitForFunction(
    () =>
      window.__probe.frameAt !== null &&
      window.__probe.startedAt !== null &&
      window.__probe.frameAt - window.__probe.startedAt,
    undefined,
    { timeout: FRAME_TIMEOUT_MS, polling: 20 },
  );
  return handle.jsonValue();
}

async function newPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
  await context.route(/^https?:\/\/(?!127\.0\.0\.|localhost)/, (route) => route.abort());
  await context.addInitScript(FIRST_FRAME_PROBE);
  return { context, page: await context.newPage() };
}

async function openApp(browser, site, panel) {
  const { context, page } = await newPage(browser);
  await page.goto(site.url);
  await fillLoginForm(page, { name: 'Bench', url: panel.url });
  await page.locator('.category-card', { hasText: 'TV ao Vivo' }).waitFor({ timeout: 15_000 });
  return { context, page };
}

/** One play request in the real page: the first cell of the section, then back to the list. */
async function appRun(page, card) {
  if (await page.locator('.category-card').count()) {
    await page.locator('.category-card', { hasText: card }).click();
  }
  const cell = page.locator('.items-grid .grid-item').first();
  await cell.waitFor({ timeout: 15_000 });
  await cell.click();
  const elapsed = await firstFrameTime(page);
  await page.locator('.player-fullscreen-container svg').first().click();
  await page.locator('.player-fullscreen-container').waitFor({ state: 'detached' });
  return elapsed;
}

async function bareRun(page, bareUrl, src) {
  await page.goto(`${bareUrl}bare.html?src=${encodeURIComponent(src)}`);
  await page.locator('#play').click();
  return firstFrameTime(page);
}

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), 'yarelo-bench-'));
  writeFileSync(join(scratch, 'bare.html'), BARE_PAGE);
  // The same ES module build of hls.js that the page bundles.
  copyFileSync(join(ROOT, 'node_modules/hls.js/dist/hls.mjs'), join(scratch, 'hls.js'));

  const panel = await startFakePanel();
  const site = await startStaticServer({ root: join(ROOT, 'dist') });
  const bare = await startStaticServer({ root: scratch });
  const browser = await launchChromium();
  try {
    const live = await fetchFirst(panel, 'live');
    const film = await fetchFirst(panel, 'vod');
    const streams = [
      { label: 'HLS channel', card: 'TV ao Vivo', src: `${panel.url}/live/demo/secret/${live.id}.m3u8` },
      {
        label: 'MP4 film',
        card: 'Filmes',
        src: `${panel.url}/movie/demo/secret/${film.id}.${film.extension}`,
      },
    ];
    for (const stream of streams) {
      const app = await openApp(browser, site, panel);
      const barePage = await newPage(browser);
      const appTimes = [];
      const bareTimes = [];
      try {
        // One warm-up each, then alternate so that both see the same machine load.
        await appRun(app.page, stream.card);
        await bareRun(barePage.page, bare.url, stream.src);
        for (let i = 0; i < RUNS; i++) {
          appTimes.push(await appRun(app.page, stream.card));
          bareTimes.push(await bareRun(barePage.page, bare.url, stream.src));
        }
      } finally {
        await app.context.close();
        await barePage.context.close();
      }
      const appMedian = median(appTimes);
      const bareMedian = median(bareTimes);
      const ratio = appMedian / bareMedian;
      console.log(
        `player first frame, ${stream.label}: ${appMedian.toFixed(0)} ms against ${bareMedian.toFixed(0)} ms for the bare page ` +
          `(median of ${RUNS}), ratio ${ratio.toFixed(2)} (goal <= ${GOAL})`,
      );
    }
  } finally {
    await browser.close();
    await bare.close();
    await site.close();
    await panel.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

/** The first entry of the section's first category, the one the page shows first. */
async function fetchFirst(panel, section) {
  const get = async (action) => {
    const query = new URLSearchParams({ username: 'demo', password: 'secret', action });
    const answer = await fetch(`${panel.url}/player_api.php?${query}`, { signal: AbortSignal.timeout(5000) });
    const body = await answer.json();
    return Array.isArray(body) ? body : Object.values(body ?? {});
  };
  const isSet = (value) =>
    value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
  const firstSet = (...values) => values.find(isSet) ?? values[values.length - 1];
  const [category] = await get(`get_${section}_categories`);
  const categoryId = String(firstSet(category.category_id, category.id));
  const entry = (await get(`get_${section}_streams`)).find(
    (item) => String(firstSet(item.category_id, item.id)) === categoryId,
  );
  return {
    id: String(firstSet(entry.stream_id, entry.id)),
    extension: String(entry.container_extension || 'mp4'),
  };
}

await main();

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPage, type ConsoleLine } from './support/browser';
import { ENGINE } from './support/engine';
import { fillLoginForm } from './support/login';
import { setupRig } from './support/rig';

// The player over the real page, in real Chromium, against the fake panel's real media.

const VIDEO = '.player-fullscreen-container video';
const PANEL_TITLE = 'Erro na Reprodução';
const SPACED_USER = 'spaced';
const SPACED_PASSWORD = 'p a@s/s+w:rd';

const rig = setupRig();

type Entry = Record<string, unknown>;

function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
}

function firstSet(...values: unknown[]): unknown {
  return values.find(isSet) ?? values[values.length - 1];
}

async function api(action: string, username = 'demo', password = 'secret'): Promise<Entry[]> {
  const query = new URLSearchParams({ username, password, action });
  const answer = await fetch(`${rig.panel.url}/player_api.php?${query}`, {
    signal: AbortSignal.timeout(5000),
  });
  const body: unknown = await answer.json();
  if (Array.isArray(body)) return body as Entry[];
  return body && typeof body === 'object' ? (Object.values(body) as Entry[]) : [];
}

/** The entry a section shows first: the first one of its first category. */
async function firstEntry(section: 'live' | 'vod') {
  const [category] = await api(`get_${section}_categories`);
  const categoryId = String(firstSet(category.category_id, category.id));
  const entries = await api(`get_${section}_streams`);
  const entry = entries.find((item) => String(firstSet(item.category_id, item.id)) === categoryId);
  if (!entry) throw new Error(`the first ${section} category is empty`);
  return {
    id: String(firstSet(entry.stream_id, entry.id)),
    name: String(entry.name),
    extension: String(entry.container_extension || 'mp4'),
  };
}

/** Opens the page and, before any account is opened, stores the given values. */
async function openLoginPage(page: Page, seed: Record<string, unknown> = {}) {
  await page.goto(rig.site.url);
  await page.locator('.input-group input').first().waitFor();
  await page.evaluate((entries) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, JSON.stringify(value));
  }, seed);
}

async function logIn(page: Page, username = 'demo', password = 'secret') {
  await fillLoginForm(page, { name: 'Sala', url: rig.panel.url, username, password });
  await page.locator('.category-card', { hasText: 'TV ao Vivo' }).waitFor({ timeout: 10_000 });
}

const entryCells = (page: Page) => page.locator('.items-grid .grid-item, .items-list .list-item');

async function enterSection(page: Page, card: 'TV ao Vivo' | 'Filmes') {
  await page.locator('.category-card', { hasText: card }).click();
  await entryCells(page).first().waitFor({ timeout: 10_000 });
}

async function openFirstEntry(page: Page) {
  await entryCells(page).first().click();
  await page.locator(VIDEO).waitFor();
}

async function playFirstEntry(page: Page, card: 'TV ao Vivo' | 'Filmes') {
  await enterSection(page, card);
  await openFirstEntry(page);
}

/** Logs in on a page whose clock the test moves, and opens the live section. */
async function openLiveSectionOnPageClock(page: Page) {
  await page.clock.install();
  await openLoginPage(page);
  await logIn(page);
  await enterSection(page, 'TV ao Vivo');
}

/** Resolves with the player's time once its video plays past `seconds`. */
async function playedPast(page: Page, seconds: number, timeout = 15_000): Promise<number> {
  const handle = await page.waitForFunction(
    ({ selector, past }) => {
      const video = document.querySelector<HTMLVideoElement>(selector);
      return video && !video.paused && video.currentTime > past ? video.currentTime : false;
    },
    { selector: VIDEO, past: seconds },
    { timeout, polling: 100 },
  );
  return (await handle.jsonValue()) as number;
}

type RequestNotes = Window & { openedPaths?: string[] };

/** From the next page on, notes the path of each request the page opens, as it opens it. */
async function recordOpenedRequests(page: Page) {
  await page.addInitScript(() => {
    const paths: string[] = [];
    (window as RequestNotes).openedPaths = paths;
    const note = (url: string | URL) => paths.push(new URL(url, location.href).pathname);
    const open = XMLHttpRequest.prototype.open;
    // The arguments go on as they came: a third one, even undefined, would make the request synchronous.
    XMLHttpRequest.prototype.open = function (this: XMLHttpRequest, ...args: [string, string | URL]) {
      note(args[1]);
      Reflect.apply(open, this, args);
    };
    const fetchNow = window.fetch;
    window.fetch = (input, init) => {
      note(input instanceof Request ? input.url : input);
      return fetchNow(input, init);
    };
  });
}

const openedPaths = (page: Page) => page.evaluate(() => [...((window as RequestNotes).openedPaths ?? [])]);

function emptyHistory() {
  return {
    continueWatching: [],
    recentChannels: [],
    recentMovies: [],
    recentSeries: [],
    watchedEpisodes: [],
  };
}

function linesWith(lines: ConsoleLine[], start: string) {
  return lines.filter((line) => line.text.startsWith(start));
}

/** Every console line is checked, whatever wrote it. */
function expectNoCredentials(lines: ConsoleLine[], secrets: string[]) {
  const leaks = lines.filter((line) => secrets.some((secret) => line.text.includes(secret)));
  expect(leaks).toEqual([]);
}

describe('playback', () => {
  it('plays an HLS channel through the library', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      const channel = await firstEntry('live');
      await openLoginPage(page);
      await logIn(page);
      await playFirstEntry(page, 'TV ao Vivo');
      await playedPast(page, 1.5);

      await expect(page.locator('.player-fullscreen-container span').first().textContent()).resolves.toBe(
        channel.name,
      );
      // The library's media source: the element's own source, or (WebKit's managed media source)
      // a source element inside it.
      await expect(
        page.locator(VIDEO).evaluate((video: HTMLVideoElement) => video.currentSrc),
      ).resolves.toMatch(/^blob:/);
      const paths = rig.panel.requests.map((request) => request.path);
      expect(paths).toContain(`/live/demo/secret/${channel.id}.m3u8`);
      expect(
        paths.some((path) => path.startsWith(`/live/demo/secret/${channel.id}/`) && path.endsWith('.ts')),
      ).toBe(true);
      expect(linesWith(consoleLines, 'Playing direct source:')).toEqual([]);
      expect(await page.getByText('Navegador Bloqueou o Vídeo').count()).toBe(0);
      expectNoCredentials(consoleLines, ['demo', 'secret']);
    } finally {
      await context.close();
    }
  });

  it('plays a film straight from the video element and logs its address masked', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      const film = await firstEntry('vod');
      await openLoginPage(page);
      await logIn(page);
      await playFirstEntry(page, 'Filmes');
      await playedPast(page, 1.5);

      await expect(page.locator(VIDEO).evaluate((video: HTMLVideoElement) => video.src)).resolves.toBe(
        `${rig.panel.url}/movie/demo/secret/${film.id}.${film.extension}`,
      );
      expect(linesWith(consoleLines, 'Playing direct source:').map((line) => line.text)).toEqual([
        `Playing direct source: ${rig.panel.url}/movie/***/***/${film.id}.${film.extension}`,
      ]);
      expectNoCredentials(consoleLines, ['demo', 'secret']);
    } finally {
      await context.close();
    }
  });

  it('writes no user name or password of any kind to the console', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      await openLoginPage(page);
      await logIn(page, SPACED_USER, SPACED_PASSWORD);
      await playFirstEntry(page, 'Filmes');
      await playedPast(page, 1);
      const masked = linesWith(consoleLines, 'Playing direct source:').map((line) => line.text);
      expect(masked).toHaveLength(1);
      expect(masked[0]).toMatch(
        new RegExp(`^Playing direct source: ${rig.panel.url}/movie/\\*\\*\\*/\\*\\*\\*/\\d+\\.\\w+$`),
      );

      await page.locator('.player-fullscreen-container svg').first().click();
      await page.locator('.sidebar-header svg').first().click();
      await playFirstEntry(page, 'TV ao Vivo');
      await playedPast(page, 1);
      expectNoCredentials(consoleLines, [SPACED_USER, 'p a@s', 'p%20a@s', 's+w:rd', 's%2Bw']);
    } finally {
      await context.close();
    }
  });

  it('resumes a film at its stored position and records its progress every 5 s with the address sealed', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      const film = await firstEntry('vod');
      const stored = {
        id: Number(film.id),
        stream_id: Number(film.id),
        title: film.name,
        name: film.name,
        type: 'vod',
        position: 12.5,
        duration: 30,
        last_updated: 1_700_000_000_000,
      };
      await openLoginPage(page, {
        yarelotv_data_demo: { favorites: [], history: { ...emptyHistory(), continueWatching: [stored] } },
      });
      await logIn(page);
      await playFirstEntry(page, 'Filmes');
      const startedAt = await playedPast(page, 12.5, 10_000);
      expect(startedAt).toBeLessThan(20);

      const readRecord = () =>
        page.evaluate((id) => {
          const data = JSON.parse(localStorage.getItem('yarelotv_data_demo') ?? '{}');
          const raw = localStorage.getItem('yarelotv_data_demo') ?? '';
          const record = (data.history?.continueWatching ?? []).find(
            (item: { stream_id?: unknown; id?: unknown }) => String(item.stream_id ?? item.id) === id,
          );
          return { record, raw };
        }, film.id);
      const waitForPosition = async (past: number) => {
        await page.waitForFunction(
          ({ id, past }) => {
            const data = JSON.parse(localStorage.getItem('yarelotv_data_demo') ?? '{}');
            return (data.history?.continueWatching ?? []).some(
              (item: { stream_id?: unknown; id?: unknown; position?: number }) =>
                String(item.stream_id ?? item.id) === id && (item.position ?? 0) > past,
            );
          },
          { id: film.id, past },
          { timeout: 12_000, polling: 200 },
        );
        return readRecord();
      };

      const first = await waitForPosition(12.5);
      expect(first.record.position).toBeGreaterThan(12.5);
      expect(first.record.duration).toBeCloseTo(30, 0);
      expect(first.record.url).toMatch(/^sealed1:/);
      expect(first.raw).not.toContain('/demo/secret/');

      const second = await waitForPosition(first.record.position);
      expect(second.record.position - first.record.position).toBeGreaterThan(3);
      expect(second.record.url).toMatch(/^sealed1:/);
    } finally {
      await context.close();
    }
  });

  it('returns from the player to the same view, category, search and layout', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await openLoginPage(page);
      await logIn(page);
      await enterSection(page, 'TV ao Vivo');
      const category = page.locator('.sidebar .list-item').nth(1);
      const categoryName = await category.textContent();
      await category.click();
      await page.locator('.main-content .sidebar-header button').first().click();
      await page.locator('.items-list .list-item').first().waitFor();
      const label = (await page.locator('.items-list .list-item span').first().textContent()) ?? '';
      await page.getByPlaceholder('Pesquisar...').fill(label);
      await page.waitForFunction(
        (text) =>
          [...document.querySelectorAll('.items-list .list-item span')].every(
            (span) => span.textContent === text,
          ),
        label,
      );
      const cellsBefore = await page.locator('.items-list .list-item span').allTextContents();

      await page.locator('.items-list .list-item').first().click();
      await playedPast(page, 0.5);
      await page.locator('.player-fullscreen-container svg').first().click();

      expect(await page.locator('.player-fullscreen-container').count()).toBe(0);
      await expect(page.locator('.sidebar .sidebar-header span').textContent()).resolves.toBe('TV ao Vivo');
      await expect(page.locator('.sidebar .list-item.active').textContent()).resolves.toBe(categoryName);
      await expect(page.getByPlaceholder('Pesquisar...').inputValue()).resolves.toBe(label);
      expect(await page.locator('.items-grid').count()).toBe(0);
      await expect(page.locator('.items-list .list-item span').allTextContents()).resolves.toEqual(
        cellsBefore,
      );
    } finally {
      await context.close();
    }
  });
});

describe('stall watch', () => {
  it('leaves alone a channel that plays, is paused, is sought in and waits for data', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      await openLiveSectionOnPageClock(page);
      // Segments from the eleventh (20 s) on come slowly: a seek there waits for its data.
      rig.panel.setFaults([{ path: '^/live/.*/seg01\\d\\.ts$', bytesPerSecond: 1000 }]);
      await openFirstEntry(page);
      const video = page.locator(VIDEO);
      const watchLines = () =>
        consoleLines.filter(
          (line) =>
            line.text.startsWith('Playback stalled') ||
            line.text.startsWith('HLS Error: mediaError bufferStalledError true'),
        );
      const state = () =>
        video.evaluate((element: HTMLVideoElement) => ({
          currentTime: element.currentTime,
          readyState: element.readyState,
          haveFutureData: HTMLMediaElement.HAVE_FUTURE_DATA,
        }));

      await playedPast(page, 2.5);
      // Chromium's start never stalls; WebKitGTK's may leave its first seek unfinished, which
      // is the watch's to mend. From here on the watch has nothing to do.
      const atStart = watchLines().length;
      if (ENGINE === 'chromium') expect(atStart).toBe(0);

      await video.evaluate((element: HTMLVideoElement) => element.pause());
      const pausedAt = (await state()).currentTime;
      // Page time runs on by more than the watch's limit, its timers all firing.
      await page.clock.runFor(10_000);
      expect((await state()).currentTime).toBe(pausedAt);
      expect(watchLines()).toHaveLength(atStart);

      await video.evaluate((element: HTMLVideoElement) => {
        element.currentTime = 12;
        return element.play();
      });
      await playedPast(page, 12.5);
      expect(watchLines()).toHaveLength(atStart);

      await video.evaluate((element: HTMLVideoElement) => {
        element.currentTime = 25;
      });
      await expect
        .poll(async () => {
          const now = await state();
          return now.currentTime === 25 && now.readyState < now.haveFutureData;
        })
        .toBe(true);
      await page.clock.runFor(10_000);
      expect(await state()).toMatchObject({ currentTime: 25 });
      expect(watchLines()).toHaveLength(atStart);
    } finally {
      await context.close();
    }
  });
});

describe('failures', () => {
  it('asks the library to load again after each fatal network error and shows the panel at the fourth', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      // The library waits up to 8 s between its own retries of a segment; the page clock
      // skips those waits so that four fatal errors come within seconds.
      await openLiveSectionOnPageClock(page);
      rig.panel.setFaults([{ path: '^/live/.*\\.ts$', status: 503, afterGood: 1 }]);
      await openFirstEntry(page);

      const fatalLines = () =>
        linesWith(consoleLines, 'Fatal network error encountered, trying to recover').length;
      const panelShown = () => page.getByText(PANEL_TITLE).count();
      const segmentRequests = () =>
        rig.panel.requests.filter((request) => request.path.endsWith('.ts')).length;
      // The panel lets the first segment through and refuses every later one; the page
      // reports each refusal, the last of a series of retries as fatal.
      const refusals = () => Math.max(0, segmentRequests() - 1);
      const reports = () => linesWith(consoleLines, 'HLS Error: networkError fragLoadError').length;
      // From here on page time moves only by the steps: no retry of the library's own comes
      // between them, so the counts read at the start of a step hold while it is checked.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      for (let step = 0; step < 80 && fatalLines() < 4; step += 1) {
        if (fatalLines() === 3) expect(await panelShown()).toBe(0);
        const reported = reports();
        await page.clock.fastForward(8_500);
        // The step ends once the page has reported a refusal more, and every one the panel has made.
        await expect
          .poll(() => reports() > reported && reports() === refusals(), {
            message: 'the page reports each refused segment',
          })
          .toBe(true);
      }
      expect(fatalLines()).toBe(4);
      await page.getByText(PANEL_TITLE).waitFor();
      await expect(page.getByText('networkError: fragLoadError').count()).resolves.toBe(1);
      expect(linesWith(consoleLines, 'HLS Error: networkError fragLoadError true').length).toBe(4);
      expect(linesWith(consoleLines, 'HLS Error: networkError fragLoadError false').length).toBeGreaterThan(
        0,
      );
      expectNoCredentials(consoleLines, ['demo', 'secret']);

      // Each recovery asked for the failed segment again; once the network is back, playback
      // goes on under the panel, which stays.
      const requestsAtRecovery = segmentRequests();
      rig.panel.clearFaults();
      await page.clock.resume();
      await page.clock.fastForward(8_500);
      const resumedFrom = await page.locator(VIDEO).evaluate((video: HTMLVideoElement) => video.currentTime);
      await playedPast(page, resumedFrom + 1, 10_000);
      expect(segmentRequests()).toBeGreaterThan(requestsAtRecovery);
      expect(await panelShown()).toBe(1);

      await page.getByRole('button', { name: 'Recarregar App' }).click();
      await page.locator('.profile-card', { hasText: 'Sala' }).waitFor({ timeout: 10_000 });
      expect(await page.locator('.player-fullscreen-container').count()).toBe(0);
    } finally {
      await context.close();
    }
  });

  it('asks again for a manifest that cannot be loaded, ever later, and shows the panel at the fourth fatal error', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      await recordOpenedRequests(page);
      await openLiveSectionOnPageClock(page);
      // From here on page time moves only by the steps below.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      rig.panel.setFaults([{ path: '^/live/.*\\.m3u8$', status: 404 }]);
      await openFirstEntry(page);
      const manifestsOpened = async () =>
        (await openedPaths(page)).filter((path) => path.endsWith('.m3u8')).length;
      const manifestsAnswered = () =>
        rig.panel.requests.filter((request) => request.path.endsWith('.m3u8') && request.status === 404)
          .length;
      const panelShown = () => page.getByText(PANEL_TITLE).count();
      // The library does not retry a 404: each answer is a fatal error, and the page asks for
      // the manifest again 1, 2 and 4 s after the first three. A clock step returns once the
      // timers due in it have run, and the page notes each request as it opens it.
      await expect.poll(() => fatalCount(consoleLines)).toBe(1);
      for (const [failures, delay] of [
        [1, 1000],
        [2, 2000],
        [3, 4000],
      ]) {
        expect(await panelShown()).toBe(0);
        await page.clock.fastForward(delay - 1);
        expect(await manifestsOpened()).toBe(failures);
        await page.clock.fastForward(1);
        expect(await manifestsOpened()).toBe(failures + 1);
        await expect.poll(manifestsAnswered).toBe(failures + 1);
        await expect.poll(() => fatalCount(consoleLines)).toBe(failures + 1);
      }
      await page.getByText(PANEL_TITLE).waitFor();
      await expect(page.getByText('networkError: manifestLoadError').count()).resolves.toBe(1);
      expect(linesWith(consoleLines, 'HLS Error: networkError manifestLoadError true')).toHaveLength(4);
      expectNoCredentials(consoleLines, ['demo', 'secret']);

      // A request is still due; the back arrow cancels it.
      await page.locator('.player-fullscreen-container svg').first().click();
      await page.locator('.player-fullscreen-container').waitFor({ state: 'detached' });
      // A minute in steps: WebKitGTK's driver times a script out with the page's own timers,
      // which one jump past its 30 s would fire.
      for (let step = 0; step < 3; step += 1) await page.clock.fastForward(20_000);
      expect(await manifestsOpened()).toBe(4);
      expect(rig.panel.requests.filter((request) => request.path.endsWith('.m3u8'))).toHaveLength(4);
      expect(fatalCount(consoleLines)).toBe(4);
    } finally {
      await context.close();
    }
  });

  it('reports a film the engine cannot play as a video element error, without credentials', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      const film = await firstEntry('vod');
      const broken = {
        id: Number(film.id),
        stream_id: Number(film.id),
        title: 'Filme Quebrado',
        name: 'Filme Quebrado',
        type: 'vod',
        url: `${rig.panel.url}/movie/demo/secret/${film.id}.bad`,
        position: 8,
        duration: 30,
        last_updated: 1_700_000_000_000,
      };
      await openLoginPage(page, {
        yarelotv_data_demo: { favorites: [], history: { ...emptyHistory(), continueWatching: [broken] } },
      });
      await logIn(page);
      await page.locator('.mini-card', { hasText: 'Filme Quebrado' }).click();
      await page.locator(VIDEO).waitFor();
      await expect
        .poll(() => linesWith(consoleLines, 'Video element error:').length, { timeout: 10_000 })
        .toBe(1);

      expect(linesWith(consoleLines, 'Playing direct source:').map((line) => line.text)).toEqual([
        `Playing direct source: ${rig.panel.url}/movie/***/***/${film.id}.bad`,
      ]);
      expect(linesWith(consoleLines, 'Playback failed')).toEqual([]);
      // No recovery follows on the direct path: the error shows at once.
      await page.getByText(PANEL_TITLE).waitFor();
      expect(
        await page
          .getByText('Erro de Vídeo: Verifique sua conexão ou compatibilidade de codec do servidor.')
          .count(),
      ).toBe(1);
      await expect(
        page.locator(VIDEO).evaluate((video: HTMLVideoElement) => video.currentTime),
      ).resolves.toBe(0);
      expectNoCredentials(consoleLines, ['demo', 'secret']);
    } finally {
      await context.close();
    }
  });
});

function fatalCount(lines: ConsoleLine[]) {
  return linesWith(lines, 'Fatal network error encountered, trying to recover').length;
}

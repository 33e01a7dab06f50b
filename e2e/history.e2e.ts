// Play requests, recent lists, continue watching and the protection of the stored stream
// addresses, in Chromium against the fake panel and its real media.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { buildCatalogue, resolveSizes } from '../tools/fake-panel/catalogue.mjs';
import { openPage, type ConsoleLine } from './support/browser';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';
import { closePlayer, enterSection, goHome, streamPaths } from './support/screens';

interface Entry {
  name: string;
  stream_id?: number;
  series_id?: number;
  category_id?: string | number;
  container_extension?: string;
}
type Catalogue = Record<'live' | 'vod' | 'series', { entries: Entry[] }>;
interface StoredRecord {
  id?: unknown;
  url?: string;
  title?: unknown;
  name?: unknown;
  type?: unknown;
  position?: number;
  duration?: number;
  series_id?: unknown;
}
interface StoredData {
  favorites: Entry[];
  history: Record<'continueWatching' | 'recentChannels' | 'recentMovies' | 'recentSeries', StoredRecord[]> & {
    watchedEpisodes: string[];
  };
}

let catalogue: Catalogue;

const WAIT = { timeout: 20_000 };
const SLOW_POLL = { timeout: 40_000, interval: 500 };

const rig = setupRig();

beforeAll(() => {
  catalogue = buildCatalogue(rig.panel.url, resolveSizes(undefined)) as unknown as Catalogue;
});

async function withPage(
  run: (page: Page, consoleLines: ConsoleLine[]) => Promise<void>,
  before?: (page: Page) => Promise<void>,
) {
  const { context, page, consoleLines } = await openPage(rig.browser);
  try {
    await page.goto(rig.site.url);
    await before?.(page);
    await loginThroughForm(page, { name: 'Sala', url: rig.panel.url }, WAIT);
    await run(page, consoleLines);
  } finally {
    await context.close();
  }
}

const stored = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('yarelotv_data_demo') ?? 'null') as StoredData);

/** Every stored address is protected, and no address of the account appears in clear. */
async function expectProtected(page: Page) {
  const raw = await page.evaluate(() => localStorage.getItem('yarelotv_data_demo') ?? '');
  expect(raw).not.toContain('/demo/secret/');
  const data = JSON.parse(raw) as StoredData;
  const urls = [
    ...data.history.continueWatching,
    ...data.history.recentChannels,
    ...data.history.recentMovies,
    ...data.history.recentSeries,
  ]
    .map((r) => r.url)
    .filter((u) => u !== undefined);
  expect(urls.every((u) => u.startsWith('sealed1:'))).toBe(true);
  return data;
}

describe('play requests', () => {
  it('plays a channel by its live address, records it first in the channels and returns to the same list', async () => {
    await withPage(async (page, consoleLines) => {
      await enterSection(page, 'TV ao Vivo', WAIT);
      await page.locator('.sidebar .list-item', { hasText: 'Esportes' }).click();
      await page.getByPlaceholder('Pesquisar...').fill('');
      const channel = catalogue.live.entries.find((e) => String(e.category_id) === '2') as Entry;
      await page.locator('.grid-item', { hasText: channel.name }).click();
      const player = page.locator('.player-fullscreen-container');
      await player.waitFor(WAIT);
      await expect(player.innerText()).resolves.toContain(channel.name);
      await expect
        .poll(() => streamPaths(rig.panel), WAIT)
        .toContain(`/live/demo/secret/${channel.stream_id}.m3u8`);
      expect(consoleLines.map((l) => l.text)).toContain(`[HISTORY] Recording channel: ${channel.name}`);
      expect(consoleLines.some((l) => l.text.includes('/demo/secret/'))).toBe(false);

      await closePlayer(page, WAIT);
      await expect(page.locator('.sidebar .list-item.active').allTextContents()).resolves.toEqual([
        'Esportes',
      ]);
      await expect(page.locator('.items-grid').count()).resolves.toBe(1);

      const data = await expectProtected(page);
      expect(data.history.recentChannels).toHaveLength(1);
      expect(data.history.recentChannels[0]).toMatchObject({
        id: channel.stream_id,
        title: channel.name,
        type: 'hls',
      });
      expect(data.history.continueWatching).toEqual([]);

      await goHome(page, WAIT);
      const card = page.locator('.home-section', { hasText: 'Canais' }).locator('.mini-card');
      await expect(card.locator('.card-title').allTextContents()).resolves.toEqual([channel.name]);
    });
  });

  it('plays a film by its film address, feeds continue watching and resumes it from its card', async () => {
    await withPage(async (page, consoleLines) => {
      await enterSection(page, 'Filmes', WAIT);
      const film = catalogue.vod.entries[0];
      const address = `${rig.panel.url}/movie/demo/secret/${film.stream_id}.${film.container_extension}`;
      await page.locator('.grid-item', { hasText: film.name }).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      await expect
        .poll(() => page.locator('video').evaluate((v: HTMLVideoElement) => v.src), WAIT)
        .toBe(address);
      expect(consoleLines.map((l) => l.text)).toContain(`[HISTORY] Recording movie: ${film.name}`);

      // The player reports every 5 s; past 5 s the film enters continue watching.
      await expect.poll(async () => (await stored(page)).history.continueWatching.length, SLOW_POLL).toBe(1);
      await closePlayer(page, WAIT);
      const data = await expectProtected(page);
      const record = data.history.continueWatching[0];
      expect(record).toMatchObject({ id: film.stream_id, title: film.name, name: film.name });
      expect(record.position).toBeGreaterThan(5);
      expect(record.duration).toBeGreaterThan(record.position as number);

      await goHome(page, WAIT);
      const section = page.locator('.home-section', { hasText: 'Continuar Assistindo' });
      await expect(section.locator('.card-title').allTextContents()).resolves.toEqual([film.name]);
      await expect(section.locator('.card-subtitle').allTextContents()).resolves.toEqual(['Filme']);
      const width = await section.locator('.progress-bar').evaluate((el) => (el as HTMLElement).style.width);
      const ratio = ((record.position as number) / (record.duration as number)) * 100;
      expect(parseFloat(width)).toBeCloseTo(ratio, 3);
      await expect(
        page.locator('.home-section', { hasText: 'Filmes' }).locator('.card-title').allTextContents(),
      ).resolves.toEqual([film.name]);

      await section.locator('.mini-card').click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      await expect
        .poll(() => consoleLines.map((l) => l.text), WAIT)
        .toContain(`[PLAYER] Resuming ${film.name} at ${record.position}s`);
      await expect
        .poll(() => page.locator('video').evaluate((v: HTMLVideoElement) => v.src), WAIT)
        .toBe(address);
    });
  });

  it('plays an episode by its series address and records the series, which reopens without a history change', async () => {
    await withPage(async (page, consoleLines) => {
      await enterSection(page, 'Séries', WAIT);
      const series = catalogue.series.entries[0];
      await page.locator('.grid-item', { hasText: series.name }).click();
      await page.getByText('Episódios').waitFor(WAIT);
      await page.locator('.grid-item', { hasText: 'S1 E3' }).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      const episodeId = 70_000_000 + 0 * 1000 + 1 * 50 + 3;
      await expect.poll(() => streamPaths(rig.panel), WAIT).toContain(`/series/demo/secret/${episodeId}.mp4`);
      expect(consoleLines.map((l) => l.text)).toContain(
        `[HISTORY] Recording series: ${series.name} (ID: ${series.series_id})`,
      );
      await closePlayer(page, WAIT);
      await expect(page.getByText('Episódios').count()).resolves.toBe(1);

      const data = await expectProtected(page);
      expect(data.history.recentSeries).toEqual([
        {
          id: String(series.series_id),
          series_id: String(series.series_id),
          name: series.name,
          title: series.name,
          cover: expect.stringMatching(/\/images\/series\/5000001\.png$/),
          type: 'series',
          last_played: expect.any(Number),
        },
      ]);

      // Back to the series list, then home; the recent-series card opens the episodes again.
      await page.locator('.main-content > .sidebar-header svg').first().click();
      await page.locator('.sidebar .list-item.active').waitFor(WAIT);
      await goHome(page, WAIT);
      const before = await page.evaluate(() => localStorage.getItem('yarelotv_data_demo'));
      await page.locator('.home-section', { hasText: 'Séries' }).locator('.mini-card').click();
      await page.getByText('Episódios').waitFor(WAIT);
      await expect(page.locator('.items-grid .details').count()).resolves.toBe(6);
      expect(await page.evaluate(() => localStorage.getItem('yarelotv_data_demo'))).toBe(before);
      // Opened from home, the arrow leads home.
      await page.locator('.main-content > .sidebar-header svg').first().click();
      await page.locator('.dashboard-header').waitFor(WAIT);
    });
  });

  it('plays a favourite channel live and opens a favourite series from the favourites view', async () => {
    await withPage(async (page) => {
      await enterSection(page, 'TV ao Vivo', WAIT);
      const channel = catalogue.live.entries[0];
      await page.locator('.grid-item', { hasText: channel.name }).locator('button.fav-btn').click();
      await goHome(page, WAIT);
      await enterSection(page, 'Séries', WAIT);
      const series = catalogue.series.entries[0];
      await page.locator('.grid-item', { hasText: series.name }).locator('button.fav-btn').click();
      await goHome(page, WAIT);
      await enterSection(page, 'Favoritos', WAIT);

      // In the order marked: the channel, then the series.
      const cells = page.locator('.items-grid > .grid-item');
      await expect(cells.count()).resolves.toBe(2);
      await cells.nth(0).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      await expect
        .poll(() => streamPaths(rig.panel), WAIT)
        .toContain(`/live/demo/secret/${channel.stream_id}.m3u8`);
      await closePlayer(page, WAIT);
      expect((await stored(page)).history.recentChannels.map((r) => r.id)).toEqual([channel.stream_id]);

      await cells.nth(1).click();
      await page.getByText('Episódios').waitFor(WAIT);
      await expect(page.locator('.items-grid .details').count()).resolves.toBe(6);
      expect((await stored(page)).history.recentSeries).toEqual([]);
      await page.locator('.main-content > .sidebar-header svg').first().click();
      await page.locator('.dashboard-header').waitFor(WAIT);
    });
  });
});

describe('stored history', () => {
  it('seals addresses stored in clear right after opening and still plays them', async () => {
    const address = () => `${rig.panel.url}/movie/demo/secret/1000002.mp4`;
    await withPage(
      async (page) => {
        await expect
          .poll(async () => (await stored(page))?.history.recentMovies[0]?.url ?? '', WAIT)
          .toMatch(/^sealed1:/);
        const data = await expectProtected(page);
        expect(data.history.recentMovies[0]).toMatchObject({
          id: 1000002,
          title: 'Clear film',
          last_played: 7,
        });
        expect(data.favorites).toEqual([]);

        await page.locator('.home-section', { hasText: 'Filmes' }).locator('.mini-card').click();
        await page.locator('.player-fullscreen-container').waitFor(WAIT);
        await expect
          .poll(() => page.locator('video').evaluate((v: HTMLVideoElement) => v.src), WAIT)
          .toBe(address());
      },
      async (page) => {
        const history = {
          continueWatching: [],
          recentChannels: [],
          recentMovies: [
            {
              id: 1000002,
              url: address(),
              title: 'Clear film',
              name: 'Clear film',
              type: 'vod',
              last_played: 7,
            },
          ],
          recentSeries: [],
          watchedEpisodes: [],
        };
        await page.evaluate(
          (text) => localStorage.setItem('yarelotv_data_demo', text),
          JSON.stringify({ favorites: [], history }),
        );
      },
    );
  });
});

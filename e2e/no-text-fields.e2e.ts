// Provider records whose text fields hold no text (an object whose toString is no function, a
// list, a number), in Chromium against the fake panel: the page shows them as text and goes on.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { buildCatalogue, resolveSizes } from '../tools/fake-panel/catalogue.mjs';
import { openPage, type ConsoleLine } from './support/browser';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';
import { closePlayer, enterSection, goHome, streamPaths } from './support/screens';

type SectionId = 'live' | 'vod' | 'series';
interface Entry {
  name: string;
  category_id?: string | number;
  id?: number;
}
type Catalogue = Record<SectionId, { categories: { category_name: string }[]; entries: Entry[] }>;

const WAIT = { timeout: 15_000 };
const NO_TEXT = { toString: 1 };
const CARD = { live: 'TV ao Vivo', vod: 'Filmes', series: 'Séries' } as const;
const ACTIONS = {
  live: ['get_live_categories', 'get_live_streams'],
  vod: ['get_vod_categories', 'get_vod_streams'],
  series: ['get_series_categories', 'get_series'],
} as const;
const ID_FIELD = { live: 'stream_id', vod: 'stream_id', series: 'series_id' } as const;
const ODD_ID = { live: 19_999, vod: 1_999_999, series: 5_999_999 } as const;

/** Entries added to the first category of a section, and the labels the page shows for them. */
function oddEntries(section: SectionId) {
  const id = ODD_ID[section];
  const key = ID_FIELD[section];
  const entries = [
    {
      [key]: id,
      name: NO_TEXT,
      title: 'Sem Nome',
      stream_icon: NO_TEXT,
      cover: NO_TEXT,
      category_id: '1',
      container_extension: NO_TEXT,
      rating: NO_TEXT,
      plot: NO_TEXT,
    },
    { [key]: id + 1, name: ['lista', NO_TEXT], category_id: '1' },
    { [key]: id + 2, name: 2024, category_id: '1' },
  ];
  return { entries, labels: ['Sem Nome', '', '2024'] };
}

let catalogue: Catalogue;
const rig = setupRig();

beforeAll(() => {
  catalogue = buildCatalogue(rig.panel.url, resolveSizes(undefined)) as unknown as Catalogue;
});

/** Serves `section` with the odd entries and two categories without a text name. */
function serveOddSection(section: SectionId) {
  const [categoriesAction, entriesAction] = ACTIONS[section];
  rig.panel.setFaults([
    {
      action: categoriesAction,
      append: [
        { category_id: '90', category_name: NO_TEXT, name: 'Extras' },
        { category_id: NO_TEXT, category_name: NO_TEXT },
      ],
    },
    { action: entriesAction, append: oddEntries(section).entries },
    {
      action: 'get_series_info',
      contentType: 'application/json',
      body: JSON.stringify({
        info: { name: NO_TEXT, cover: NO_TEXT, plot: NO_TEXT },
        episodes: {
          1: [
            { id: '79999001', title: NO_TEXT, season: 1, episode_num: 1, container_extension: NO_TEXT },
            { id: '79999002', title: ['x'], season: NO_TEXT, episode_num: 2, info: { movie_image: NO_TEXT } },
          ],
        },
      }),
    },
  ]);
}

/** A page logged in to the panel; every uncaught error of the page fails the test. */
async function withPage(run: (page: Page, consoleLines: ConsoleLine[]) => Promise<void>) {
  const { context, page, consoleLines } = await openPage(rig.browser);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  let failure: unknown = null;
  try {
    await page.goto(rig.site.url);
    await loginThroughForm(page, { name: 'Sala', url: rig.panel.url }, WAIT);
    await run(page, consoleLines);
  } catch (error) {
    failure = error;
  } finally {
    await context.close();
  }
  // An error of the page is what to report first: whatever the test waited for then never came.
  expect(errors).toEqual([]);
  if (failure) throw failure;
}

const cellTitles = (page: Page) => page.locator('.items-grid .title-overlay').allTextContents();
const videoSource = (page: Page) => page.locator('video').evaluate((v: HTMLVideoElement) => v.src);
const stored = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('yarelotv_data_demo') ?? 'null'));

describe('fields that hold no text', () => {
  it.each(['live', 'vod', 'series'] as const)(
    '%s: shows them as text beside the other entries, twice, searched and marked',
    async (section) => {
      await withPage(async (page) => {
        serveOddSection(section);
        const first = catalogue[section].entries.filter((e) => String(e.category_id ?? e.id) === '1');
        const shown = [...first.map((e) => e.name), ...oddEntries(section).labels];
        const categories = [...catalogue[section].categories.map((c) => c.category_name), 'Extras', ''];
        for (let visit = 0; visit < 2; visit++) {
          await enterSection(page, CARD[section], WAIT);
          await expect.poll(() => cellTitles(page), WAIT).toEqual(shown);
          await expect(page.locator('.sidebar .list-item').allTextContents()).resolves.toEqual(categories);
          await goHome(page, WAIT);
        }

        await enterSection(page, CARD[section], WAIT);
        await page.getByPlaceholder('Pesquisar...').fill('SEM NOME');
        await expect.poll(() => cellTitles(page), WAIT).toEqual(['Sem Nome']);
        await page.getByPlaceholder('Pesquisar...').fill('2024');
        await expect.poll(() => cellTitles(page), WAIT).toEqual(['2024']);
        await page.locator('.grid-item', { hasText: '2024' }).locator('button.fav-btn').click();
        await page.getByPlaceholder('Pesquisar...').fill('');
        await expect.poll(() => cellTitles(page), WAIT).toEqual(shown);
        await page.locator('.grid-item', { hasText: 'Sem Nome' }).locator('button.fav-btn').click();
        // Neither category without a text name holds an entry.
        for (const [category, label] of [
          [page.locator('.sidebar .list-item', { hasText: 'Extras' }), 'Extras'],
          [page.locator('.sidebar .list-item').last(), ''],
        ] as const) {
          await category.click();
          await expect(page.locator('.sidebar .list-item.active').allTextContents()).resolves.toEqual([
            label,
          ]);
          await page.getByText('Nenhum item encontrado nesta categoria.').waitFor(WAIT);
        }

        const marked = oddEntries(section).entries;
        await expect.poll(async () => (await stored(page))?.favorites, WAIT).toEqual([marked[2], marked[0]]);
        await goHome(page, WAIT);
        await page.locator('.category-card', { hasText: 'Favoritos' }).click();
        await expect.poll(() => cellTitles(page), WAIT).toEqual(['2024', 'Sem Nome']);
      });
    },
  );

  it('plays a film and a channel without a text name, records them and reads them back', async () => {
    await withPage(async (page, consoleLines) => {
      serveOddSection('vod');
      await enterSection(page, 'Filmes', WAIT);
      await page.locator('.grid-item', { hasText: 'Sem Nome' }).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      // An extension without text: the address builder's default.
      const film = `${rig.panel.url}/movie/demo/secret/${ODD_ID.vod}.mp4`;
      await expect.poll(() => videoSource(page), WAIT).toBe(film);
      expect(consoleLines.map((l) => l.text)).toContain('[HISTORY] Recording movie: Sem Nome');
      await closePlayer(page, WAIT);
      await page.locator('.grid-item', { hasText: 'Sem Nome' }).locator('button.fav-btn').click();
      await goHome(page, WAIT);

      serveOddSection('live');
      await enterSection(page, 'TV ao Vivo', WAIT);
      await page.locator('.grid-item', { hasText: '2024' }).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      await expect
        .poll(() => streamPaths(rig.panel), WAIT)
        .toContain(`/live/demo/secret/${ODD_ID.live + 2}.m3u8`);
      expect(consoleLines.map((l) => l.text)).toContain('[HISTORY] Recording channel: 2024');
      await closePlayer(page, WAIT);
      await goHome(page, WAIT);

      // The stored lists are read back after a reload and the profile's opening.
      await expect.poll(async () => (await stored(page))?.favorites.length, WAIT).toBe(1);
      await page.reload();
      await page.locator('.profile-card', { hasText: 'Sala' }).click();
      await page.locator('.dashboard-header').waitFor(WAIT);
      const carousel = (heading: string) =>
        page.locator('.home-section', { hasText: heading }).locator('.card-title').allTextContents();
      await expect.poll(() => carousel('Filmes'), WAIT).toEqual(['Sem Nome']);
      await expect(carousel('Canais')).resolves.toEqual(['2024']);
      await page.locator('.category-card', { hasText: 'Favoritos' }).click();
      await expect.poll(() => cellTitles(page), WAIT).toEqual(['Sem Nome']);
      await page.locator('.grid-item', { hasText: 'Sem Nome' }).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      await expect.poll(() => videoSource(page), WAIT).toBe(film);
    });
  });

  it('opens a series whose details hold no text and plays an episode', async () => {
    await withPage(async (page, consoleLines) => {
      serveOddSection('series');
      await enterSection(page, 'Séries', WAIT);
      await page.locator('.grid-item', { hasText: 'Sem Nome' }).click();
      await page.getByText('Episódios').waitFor(WAIT);
      await expect(page.locator('.items-grid .details').allTextContents()).resolves.toEqual([
        'S1 E1',
        'S E2',
      ]);
      await page.locator('.grid-item', { hasText: 'S1 E1' }).click();
      await page.locator('.player-fullscreen-container').waitFor(WAIT);
      await expect.poll(() => streamPaths(rig.panel), WAIT).toContain('/series/demo/secret/79999001.mp4');
      expect(consoleLines.map((l) => l.text)).toContain(
        `[HISTORY] Recording series: Sem Nome (ID: ${ODD_ID.series})`,
      );
      await closePlayer(page, WAIT);
      await page.locator('.main-content > .sidebar-header svg').first().click();
      await goHome(page, WAIT);
      const carousel = page.locator('.home-section', { hasText: 'Séries' });
      await expect(carousel.locator('.card-title').allTextContents()).resolves.toEqual(['Sem Nome']);
      await carousel.locator('.mini-card').click();
      await expect
        .poll(() => page.locator('.items-grid .details').allTextContents(), WAIT)
        .toEqual(['S1 E1', 'S E2']);
    });
  });
});

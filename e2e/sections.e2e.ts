// Section lists, categories, search, layouts, load failures, episodes and favourite marks
// in Chromium against the fake panel.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { buildCatalogue, resolveSizes } from '../tools/fake-panel/catalogue.mjs';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { openPage, type ConsoleLine } from './support/browser';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';
import { goHome } from './support/screens';

interface Entry {
  name: string;
  category_id?: string | number;
  id?: number;
  stream_id?: number;
  series_id?: number;
}
interface Section {
  categories: { category_id: string | number; category_name: string }[];
  entries: Entry[];
}
type Catalogue = Record<'live' | 'vod' | 'series', Section>;

let catalogue: Catalogue;

const WAIT = { timeout: 15_000 };
const CARD = { live: 'TV ao Vivo', vod: 'Filmes', series: 'Séries' } as const;
const ACCENT = 'rgb(255, 42, 133)';

const rig = setupRig();

beforeAll(() => {
  catalogue = buildCatalogue(rig.panel.url, resolveSizes(undefined)) as unknown as Catalogue;
});

/** The API calls the panel has seen, as [action, params]. */
function apiCalls(): [string | undefined, [string, string][]][] {
  return rig.panel.requests
    .filter((r) => r.path === '/player_api.php')
    .map((r) => [new Map(r.params).get('action'), r.params]);
}

/** Names of a category's entries, in the panel's order, as the page must show them. */
function namesOf(section: keyof Catalogue, categoryText: string): string[] {
  return catalogue[section].entries
    .filter((e) => String(e.category_id ?? e.id) === categoryText)
    .map((e) => e.name);
}

async function withPage(
  run: (page: Page, consoleLines: ConsoleLine[]) => Promise<void>,
  install?: (page: Page) => Promise<void>,
) {
  const { context, page, consoleLines } = await openPage(rig.browser);
  try {
    await install?.(page);
    await page.goto(rig.site.url);
    await loginThroughForm(page, { name: 'Sala', url: rig.panel.url }, WAIT);
    await run(page, consoleLines);
  } finally {
    await context.close();
  }
}

async function enter(page: Page, card: string) {
  await page.locator('.category-card', { hasText: card }).click();
}

const cellTitles = (page: Page) =>
  page.locator('.items-grid .title-overlay, .items-list > .list-item span').allTextContents();

async function waitForCells(page: Page) {
  await page.locator('.items-grid > .grid-item, .items-list > .list-item').first().waitFor(WAIT);
}

describe('section lists', () => {
  it.each([
    ['live', 'Notícias'],
    ['vod', 'Ação'],
    ['series', 'Drama'],
  ] as const)(
    '%s: shows the spinner, then the first category marked with its entries',
    async (section, first) => {
      await withPage(async (page, consoleLines) => {
        // The first load never answers: the spinner stays until the section is entered again.
        const entryAction = { live: 'get_live_streams', vod: 'get_vod_streams', series: 'get_series' }[
          section
        ];
        rig.panel.setFaults([{ action: entryAction, hang: true, times: 1 }]);
        await enter(page, CARD[section]);
        await page.locator('.items-grid .spinner').waitFor(WAIT);
        await expect(page.locator('.items-grid').innerText()).resolves.toContain('Carregando...');
        await expect(page.locator('.sidebar .sidebar-header span').textContent()).resolves.toBe(
          CARD[section],
        );

        await goHome(page, WAIT);
        await enter(page, CARD[section]);
        await waitForCells(page);
        await expect(page.locator('.sidebar .list-item.active').allTextContents()).resolves.toEqual([first]);
        await expect(cellTitles(page)).resolves.toEqual(namesOf(section, '1'));
        const counts = { live: [4, 12], vod: [4, 15], series: [4, 6] }[section];
        expect(consoleLines.map((l) => l.text)).toContain(
          `Loaded ${section}: ${counts[0]} categories, ${counts[1]} items total.`,
        );
      });
    },
  );

  it('shows the entries of a clicked category, the one without category_id by its id', async () => {
    await withPage(async (page) => {
      await enter(page, 'Filmes');
      await waitForCells(page);
      const before = apiCalls().length;
      await page.locator('.sidebar .list-item', { hasText: 'Comédia' }).click();
      await expect(page.locator('.sidebar .list-item.active').allTextContents()).resolves.toEqual([
        'Comédia',
      ]);
      const names = namesOf('vod', '2');
      expect(names.at(-1)).toBe(catalogue.vod.entries.at(-1)?.name);
      await expect(cellTitles(page)).resolves.toEqual(names);
      // Categories are filtered in memory.
      expect(apiCalls().length).toBe(before);
    });
  });

  it('searches the whole section after the typing pauses, and clears on a category click', async () => {
    await withPage(
      async (page) => {
        await enter(page, 'Filmes');
        await waitForCells(page);
        const category = namesOf('vod', '1');
        // From here on the page's timers move only when the test moves them.
        await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
        await page.getByPlaceholder('Pesquisar...').fill('AMOR');
        await page.clock.runFor(399);
        await expect(cellTitles(page)).resolves.toEqual(category);
        await page.clock.runFor(1);
        const matches = catalogue.vod.entries.filter((e) => e.name.toLowerCase().includes('amor'));
        await expect.poll(() => cellTitles(page)).toEqual(matches.map((e) => e.name));
        expect(new Set(matches.map((e) => String(e.category_id ?? e.id))).size).toBeGreaterThan(1);

        // Typed without its accent, "Ação" is not found.
        await page.getByPlaceholder('Pesquisar...').fill('acao');
        await page.clock.runFor(400);
        await page.getByText('o titulo não é um filme').waitFor(WAIT);

        // A category click empties the box; the old results stay for the pause.
        await page.getByPlaceholder('Pesquisar...').fill('amor');
        await page.clock.runFor(400);
        await expect.poll(() => cellTitles(page)).toEqual(matches.map((e) => e.name));
        await page.locator('.sidebar .list-item', { hasText: 'Drama' }).click();
        await expect(page.getByPlaceholder('Pesquisar...').inputValue()).resolves.toBe('');
        await expect(cellTitles(page)).resolves.toEqual(matches.map((e) => e.name));
        await page.clock.runFor(400);
        await expect.poll(() => cellTitles(page)).toEqual(namesOf('vod', '3'));
      },
      (page) => page.clock.install(),
    );
  });

  it('renders at most 300 cells of a larger search result', async () => {
    const big = await startFakePanel({ catalogueSize: { vod: 5000 } });
    const { context, page } = await openPage(rig.browser);
    try {
      await page.goto(rig.site.url);
      await loginThroughForm(page, { url: big.url }, WAIT);
      await enter(page, 'Filmes');
      await waitForCells(page);
      const bigCatalogue = buildCatalogue(big.url, resolveSizes({ vod: 5000 })) as unknown as Catalogue;
      const matches = bigCatalogue.vod.entries.filter((e) => e.name.toLowerCase().includes('amor'));
      expect(matches.length).toBeGreaterThan(300);
      await page.getByPlaceholder('Pesquisar...').fill('amor');
      await expect.poll(() => cellTitles(page), WAIT).toEqual(matches.slice(0, 300).map((e) => e.name));
      await expect(page.locator('.items-grid > .grid-item').count()).resolves.toBe(300);
    } finally {
      await context.close();
      await big.close();
    }
  });

  it.each([
    ['TV ao Vivo', 'o titulo não é um canal'],
    ['Séries', 'o titulo não é uma série'],
  ])('a search without result in %s says %s', async (card, text) => {
    await withPage(async (page) => {
      await enter(page, card);
      await waitForCells(page);
      await page.getByPlaceholder('Pesquisar...').fill('zzz');
      await page.getByText(text).waitFor(WAIT);
    });
  });

  it('keeps the chosen layout across sections, favourites and episodes', async () => {
    await withPage(async (page) => {
      await enter(page, 'Filmes');
      await waitForCells(page);
      const [listButton, gridButton] = [0, 1].map((i) =>
        page.locator('.main-content > .sidebar-header button').nth(i),
      );
      await expect(gridButton.evaluate((b) => getComputedStyle(b).color)).resolves.toBe(ACCENT);
      await listButton.click();
      await page.locator('.items-list > .list-item').first().waitFor(WAIT);
      await expect(listButton.evaluate((b) => getComputedStyle(b).color)).resolves.toBe(ACCENT);
      await expect(
        page
          .locator('.list-container')
          .nth(1)
          .evaluate((el) => el.style.padding),
      ).resolves.toBe('0px');

      await goHome(page, WAIT);
      await enter(page, 'Séries');
      await page.locator('.items-list > .list-item').first().waitFor(WAIT);
      await page.locator('.items-list > .list-item').first().click();
      await page.getByText('Episódios').waitFor(WAIT);
      await expect(page.locator('.items-list > .list-item').count()).resolves.toBe(6);
      await expect(page.locator('.items-list img').count()).resolves.toBe(0);
      await page.locator('.main-content > .sidebar-header svg').first().click();
      await page.locator('.items-list > .list-item').first().waitFor(WAIT);
      await goHome(page, WAIT);
      await enter(page, 'Favoritos');
      await expect(page.locator('.items-list').count()).resolves.toBe(1);

      await page.locator('.main-content > .sidebar-header button').nth(1).click();
      await expect(page.locator('.items-grid').count()).resolves.toBe(1);
    });
  });

  it('shows a failed load with its retry, which loads the section again', async () => {
    await withPage(async (page, consoleLines) => {
      rig.panel.setFaults([{ action: 'get_vod_streams', status: 500, times: 1 }]);
      await enter(page, 'Filmes');
      const error = page.getByText('Erro ao carregar biblioteca. Verifique sua conexão ou servidor.');
      await error.waitFor(WAIT);
      await expect(error.evaluate((el) => getComputedStyle(el).color)).resolves.toBe(ACCENT);
      await expect(page.locator('.sidebar .list-item').count()).resolves.toBe(0);
      const line = consoleLines.find((l) => l.text.startsWith('Failed to load library:'));
      expect(line?.text).toBe('Failed to load library: Request failed with status code 500');
      expect(consoleLines.some((l) => l.text.includes('secret'))).toBe(false);

      rig.panel.clearRequests();
      await page.getByRole('button', { name: 'Tentar Novamente' }).click();
      await waitForCells(page);
      await expect(page.locator('.sidebar .list-item.active').allTextContents()).resolves.toEqual(['Ação']);
      expect(apiCalls().map(([action]) => action)).toEqual(['get_vod_categories', 'get_vod_streams']);
    });
  });

  it('opens a series with its seasons in order 1, 2, 10, and goes back to the same list', async () => {
    await withPage(async (page) => {
      await enter(page, 'Séries');
      await waitForCells(page);
      const series = catalogue.series.entries[0];
      await page.locator('.grid-item', { hasText: series.name }).click();
      await page.getByText('Episódios').waitFor(WAIT);
      const titles = await page.locator('.items-grid .grid-item .details').allTextContents();
      const code = (s: number, e: number) =>
        `${series.name} - S${String(s).padStart(2, '0')}E${String(e).padStart(2, '0')}`;
      expect(titles).toEqual([code(1, 1), code(1, 2), 'S1 E3', code(2, 1), code(2, 2), code(10, 1)]);
      expect(apiCalls().at(-1)?.[1]).toContainEqual(['series_id', String(series.series_id)]);
      await expect(page.locator('.sidebar').count()).resolves.toBe(0);

      await page.locator('.main-content > .sidebar-header svg').first().click();
      await waitForCells(page);
      await expect(page.locator('.sidebar .list-item.active').allTextContents()).resolves.toEqual(['Drama']);
      await expect(cellTitles(page)).resolves.toEqual(namesOf('series', '1'));
    });
  });
});

describe('favourite marks', () => {
  const stored = (page: Page) =>
    page.evaluate(() => JSON.parse(localStorage.getItem('yarelotv_data_demo') ?? '{}').favorites as Entry[]);

  it('marks and unmarks in a section and in the favourites view', async () => {
    await withPage(async (page) => {
      await enter(page, 'Filmes');
      await waitForCells(page);
      const [first, second] = namesOf('vod', '1');
      const star = (name: string) => page.locator('.grid-item', { hasText: name }).locator('button.fav-btn');
      await star(second).click();
      await star(first).click();
      await expect(star(first).getAttribute('class')).resolves.toBe('fav-btn active');
      await expect(page.getByText('Episódios').count()).resolves.toBe(0);
      // The star click does not play the entry.
      await expect(page.locator('video').count()).resolves.toBe(0);
      await expect.poll(async () => (await stored(page)).map((f) => f.name)).toEqual([second, first]);
      // The favourite is the entry exactly as listed.
      expect((await stored(page))[0]).toEqual(catalogue.vod.entries.find((e) => e.name === second));

      await star(second).click();
      await expect(star(second).getAttribute('class')).resolves.toBe('fav-btn');
      await star(second).click();
      await expect.poll(async () => (await stored(page)).map((f) => f.name)).toEqual([first, second]);

      await goHome(page, WAIT);
      await enter(page, 'Favoritos');
      await expect(page.locator('.sidebar .sidebar-header span').textContent()).resolves.toBe('Favoritos');
      await expect(page.locator('.sidebar .list-item').count()).resolves.toBe(0);
      await expect(cellTitles(page)).resolves.toEqual([first, second]);
      await page.getByPlaceholder('Pesquisar...').fill('zzz');
      await page.getByText('Nenhum item encontrado nesta categoria.').waitFor(WAIT);
      await page.getByPlaceholder('Pesquisar...').fill('');
      await expect.poll(() => cellTitles(page)).toEqual([first, second]);
      await star(first).click();
      await expect(cellTitles(page)).resolves.toEqual([second]);
      await star(second).click();
      await page.getByText('Nenhum item encontrado nesta categoria.').waitFor(WAIT);
      await expect.poll(async () => (await stored(page)).length).toBe(0);
    });
  });
});

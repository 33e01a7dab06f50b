import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';

const rig = setupRig();

const SERIES_ID = '5000001';

function seededHistory(base: string) {
  const films = Array.from({ length: 12 }, (_, i) => ({
    id: 1000001 + i,
    stream_id: 1000001 + i,
    title: `Filme ${i + 1}`,
    name: `Filme ${i + 1}`,
    type: 'vod',
    cover: `${base}/images/vod/${1000001 + i}.png`,
    position: 600,
    duration: 1200,
    last_updated: 1700000000000 - i,
  }));
  return {
    continueWatching: films,
    recentChannels: [],
    recentMovies: [{ ...films[0], last_played: 1700000000000 }],
    recentSeries: [
      {
        id: SERIES_ID,
        series_id: SERIES_ID,
        name: 'Série Um',
        title: 'Série Um',
        cover: `${base}/images/series/${SERIES_ID}.png`,
        type: 'series',
        last_played: 1700000000000,
      },
    ],
    watchedEpisodes: [],
  };
}

/** Logs in through the form, logs out, seeds the account's data and opens the profile again. */
async function openSeeded(page: Page, history: unknown): Promise<void> {
  await page.goto(rig.site.url);
  await loginThroughForm(page, { name: 'Quarto', url: rig.panel.url });
  await expect(page.locator('.carousel-container').count()).resolves.toBe(0);
  await expect(page.locator('.sections-row > *').count()).resolves.toBe(0);
  await page.getByRole('button', { name: 'Sair' }).click();
  await page.locator('.profiles-container').waitFor();
  await page.evaluate((data) => localStorage.setItem('yarelotv_data_demo', JSON.stringify(data)), {
    favorites: [],
    history,
  });
  await page.locator('.profile-card', { hasText: 'Quarto' }).click();
  await page.locator('.mini-card').first().waitFor();
}

const widthOf = (page: Page, selector: string) =>
  page
    .locator(selector)
    .first()
    .evaluate((el) => el.getBoundingClientRect().width);

describe('home dashboard', () => {
  it('shows the seeded carousels and a half-width progress bar at 600 s of 1200 s', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await openSeeded(page, seededHistory(rig.panel.url));
      await expect(page.locator('.home-section .section-header h3').allTextContents()).resolves.toEqual([
        'Continuar Assistindo',
        'Filmes',
        'Séries',
      ]);
      const iconStrokes = await page
        .locator('.section-header svg')
        .evaluateAll((icons) => icons.map((icon) => getComputedStyle(icon).stroke));
      expect(iconStrokes).toEqual(['rgb(255, 42, 133)', 'rgb(255, 42, 133)', 'rgb(255, 42, 133)']);
      const first = page.locator('.home-section.full-width .mini-card').first();
      await expect(first.locator('.card-title').textContent()).resolves.toBe('Filme 1');
      await expect(first.locator('.card-subtitle').textContent()).resolves.toBe('Filme');
      const [bar, card] = await first.evaluate((el) => [
        (el.querySelector('.progress-bar') as HTMLElement).getBoundingClientRect().width,
        el.clientWidth,
      ]);
      expect(bar).toBeCloseTo(card / 2, 0);
    } finally {
      await context.close();
    }
  });

  it('sizes the cards by the width breakpoints', async () => {
    const { context, page } = await openPage(rig.browser, { viewport: { width: 1401, height: 850 } });
    try {
      await openSeeded(page, seededHistory(rig.panel.url));
      await expect(widthOf(page, '.mini-card')).resolves.toBeCloseTo(100, 1);
      await page.setViewportSize({ width: 1400, height: 850 });
      await expect
        .poll(async () => {
          const track = await widthOf(page, '.home-section.full-width .carousel-track');
          const card = await widthOf(page, '.home-section.full-width .mini-card');
          return Math.abs(card - (track * 0.2 - 16));
        })
        .toBeLessThan(0.5);
    } finally {
      await context.close();
    }
  });

  it('scrolls a carousel while the pointer rests on an edge and stops when it leaves', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await openSeeded(page, seededHistory(rig.panel.url));
      const section = page.locator('.home-section.full-width');
      const scrollLeft = () => section.locator('.carousel-track').evaluate((el) => el.scrollLeft);
      await section.locator('.hover-zone.right').hover();
      await expect.poll(scrollLeft).toBeGreaterThan(40);
      await page.mouse.move(5, 5);
      const stopped = await scrollLeft();
      await page.waitForTimeout(300);
      // Smooth scrolling may still finish the last step.
      expect((await scrollLeft()) - stopped).toBeLessThanOrEqual(8);
      const settled = await scrollLeft();
      await page.waitForTimeout(200);
      await expect(scrollLeft()).resolves.toBe(settled);

      await section.locator('.hover-zone.left').hover();
      await expect.poll(scrollLeft).toBeLessThan(settled);
      await page.mouse.move(5, 5);
    } finally {
      await context.close();
    }
  });

  it('opens a recent series as its episode list and records nothing', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await openSeeded(page, seededHistory(rig.panel.url));
      const before = await page.evaluate(() => localStorage.getItem('yarelotv_data_demo'));
      await page.locator('.sections-row .home-section', { hasText: 'Séries' }).locator('.mini-card').click();
      await page.getByText('Episódios').waitFor();
      const after = await page.evaluate(() => localStorage.getItem('yarelotv_data_demo'));
      expect(JSON.parse(after ?? 'null')).toEqual(JSON.parse(before ?? 'null'));
      expect(
        rig.panel.requests.some((r) =>
          r.params.some(([k, v]: [string, string]) => k === 'series_id' && v === SERIES_ID),
        ),
      ).toBe(true);
    } finally {
      await context.close();
    }
  });
});

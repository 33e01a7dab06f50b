import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { loginThroughForm } from './support/login';
import { filmRecord } from './support/records';
import { setupRig } from './support/rig';

const rig = setupRig();

const SERIES_ID = '5000001';

function seededHistory(base: string) {
  const films = Array.from({ length: 12 }, (_, i) => ({
    ...filmRecord(base, i),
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

/** A carousel track whose scrollLeft assignments are recorded. */
type StepRecorder = HTMLElement & { recordedSteps?: number[] };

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
      // The page's timers follow real time until the test holds them.
      await page.clock.install();
      await openSeeded(page, seededHistory(rig.panel.url));
      const section = page.locator('.home-section.full-width');
      const track = section.locator('.carousel-track');
      const scrollLeft = () => track.evaluate((el) => el.scrollLeft);
      // Each step of the page is an assignment to the track's scrollLeft: they are recorded.
      await track.evaluate((el: StepRecorder) => {
        const own = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollLeft');
        const steps: number[] = [];
        el.recordedSteps = steps;
        Object.defineProperty(el, 'scrollLeft', {
          configurable: true,
          get: () => own?.get?.call(el),
          set: (value: number) => {
            steps.push(value);
            own?.set?.call(el, value);
          },
        });
      });
      const steps = () => track.evaluate((el: StepRecorder) => [...(el.recordedSteps ?? [])]);

      await section.locator('.hover-zone.right').hover();
      await expect.poll(scrollLeft).toBeGreaterThan(40);
      await page.mouse.move(5, 5);
      // Leaving gives the track its snapping back, in the same call that stops the timer.
      await expect.poll(() => track.evaluate((el) => el.style.scrollSnapType)).toBe('');
      const stopped = await scrollLeft();
      const stepsTaken = await steps();
      // From here on the page's timers move only when the test moves them: a timer still
      // running would step 30 times in these 300 ms.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      await page.clock.runFor(300);
      expect(await steps()).toEqual(stepsTaken);
      // Smooth scrolling may still finish the last step.
      const lastTarget = stepsTaken.at(-1) ?? stopped;
      await expect.poll(async () => Math.abs((await scrollLeft()) - lastTarget)).toBeLessThan(1);
      expect((await scrollLeft()) - stopped).toBeLessThanOrEqual(8);
      const settled = await scrollLeft();
      await page.clock.runFor(200);
      expect(await steps()).toEqual(stepsTaken);
      await expect(scrollLeft()).resolves.toBe(settled);

      await page.clock.resume();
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

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import {
  measureContrast,
  measureDrawnControls,
  screenshot,
  settle,
  type LowContrast,
} from './support/legibility';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';
import { SCREENS, tourScreens, type Screen } from './support/tour';

const rig = setupRig();

async function login(page: Page): Promise<void> {
  await page.goto(rig.site.url);
  await loginThroughForm(page, { name: 'Casa', url: rig.panel.url });
}

async function openProfile(page: Page): Promise<void> {
  await page.locator('.profile-card', { hasText: 'Casa' }).click();
  await page.locator('.dashboard-header').waitFor();
}

/** The applied attribute, the stored value and the colours in force on the root element. */
function themeState(page: Page) {
  return page.evaluate(() => {
    const style = getComputedStyle(document.documentElement);
    return {
      attribute: document.documentElement.getAttribute('data-theme'),
      stored: localStorage.getItem('yarelotv_theme'),
      accent: style.getPropertyValue('--accent-color').trim(),
      background: style.getPropertyValue('--bg-primary').trim(),
      text: style.getPropertyValue('--text-primary').trim(),
    };
  });
}

const PINK = { accent: '#ff2a85', background: '#0a0a0f', text: '#fff' };
const BLUE = { accent: '#3b82f6', background: '#050a1f', text: '#fff' };
const LIGHT = { accent: '#ff2a85', background: '#f3f4f6', text: '#111827' };

describe('themes', () => {
  it('applies a choice at once, stores it bare, keeps it after "Sair" and resets on reload', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await page.goto(rig.site.url);
      await page.locator('.login-card').waitFor();
      await expect(themeState(page)).resolves.toEqual({ attribute: null, stored: null, ...PINK });
      // The web font cannot load here: the family still names it, with the fallback.
      const family = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
      expect(family).toBe('Inter, sans-serif');

      await login(page);
      await expect(themeState(page)).resolves.toEqual({
        attribute: 'dark-pink',
        stored: 'dark-pink',
        ...PINK,
      });

      await page.locator('.theme-selector select').selectOption({ label: 'Dark Blue' });
      await expect(themeState(page)).resolves.toEqual({
        attribute: 'dark-blue',
        stored: 'dark-blue',
        ...BLUE,
      });
      // Drawn in the accent colour: the category icons.
      const iconColour = await page
        .locator('.category-card svg')
        .first()
        .evaluate((el) => getComputedStyle(el).color);
      expect(iconColour).toBe('rgb(59, 130, 246)');

      await page.getByRole('button', { name: 'Sair' }).click();
      await page.locator('.profiles-container').waitFor();
      await expect(themeState(page)).resolves.toEqual({
        attribute: 'dark-blue',
        stored: 'dark-blue',
        ...BLUE,
      });

      await page.reload();
      await page.locator('.profiles-container').waitFor();
      await expect(themeState(page)).resolves.toEqual({ attribute: null, stored: 'dark-blue', ...PINK });

      await openProfile(page);
      await expect(themeState(page)).resolves.toEqual({
        attribute: 'dark-blue',
        stored: 'dark-blue',
        ...BLUE,
      });
      await expect(page.locator('.theme-selector select').inputValue()).resolves.toBe('dark-blue');
    } finally {
      await context.close();
    }
  });

  it('keeps "Light" across a reload and reopening, with body colours from the theme', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await login(page);
      await page.locator('.theme-selector select').selectOption({ label: 'Light' });
      await expect(themeState(page)).resolves.toEqual({ attribute: 'light', stored: 'light', ...LIGHT });
      await page.reload();
      await page.locator('.profiles-container').waitFor();
      await openProfile(page);
      await expect(page.locator('.theme-selector select').inputValue()).resolves.toBe('light');
      await expect(themeState(page)).resolves.toEqual({ attribute: 'light', stored: 'light', ...LIGHT });
      // The header letter stays white on the accent colour.
      await expect(
        page.locator('.dashboard-header .avatar').evaluate((el) => getComputedStyle(el).color),
      ).resolves.toBe('rgb(255, 255, 255)');
      await expect
        .poll(() => page.evaluate(() => getComputedStyle(document.body).backgroundColor))
        .toBe('rgb(243, 244, 246)');
    } finally {
      await context.close();
    }
  });

  it('writes back an unknown stored value unchanged and shows the default colours', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await login(page);
      await page.getByRole('button', { name: 'Sair' }).click();
      await page.locator('.profiles-container').waitFor();
      await page.evaluate(() => localStorage.setItem('yarelotv_theme', 'Light'));
      await openProfile(page);
      await expect(themeState(page)).resolves.toEqual({ attribute: 'Light', stored: 'Light', ...PINK });
    } finally {
      await context.close();
    }
  });
});

const LAYOUT_SWITCH = '.main-content > .sidebar-header > div:last-child';

// The colour each icon is given, by screen: what its shapes must be painted with.
const ICON_COLOURS: Partial<Record<Screen, [selector: string, colour: string][]>> = {
  home: [
    ['.category-card svg', 'var(--accent-color)'],
    ['.section-header svg', 'var(--accent-color)'],
    ['.theme-selector svg', 'var(--text-secondary)'],
  ],
  films: [
    ['.grid-item .fav-btn.active svg', 'var(--accent-color)'],
    ['.grid-item .fav-btn:not(.active) svg', '#fff'],
    ['.search-bar svg', 'var(--text-secondary)'],
    [`${LAYOUT_SWITCH} > button:nth-child(1) svg`, 'var(--text-secondary)'],
    [`${LAYOUT_SWITCH} > button:nth-child(2) svg`, 'var(--accent-color)'],
  ],
  'films list': [
    ['.list-item .fav-btn.active svg', 'var(--accent-color)'],
    ['.list-item .fav-btn:not(.active) svg', 'var(--text-secondary)'],
    [`${LAYOUT_SWITCH} > button:nth-child(1) svg`, 'var(--accent-color)'],
    [`${LAYOUT_SWITCH} > button:nth-child(2) svg`, 'var(--text-secondary)'],
  ],
  'player error': [['.player-fullscreen-container svg', '#fff']],
  profiles: [
    ['.profile-avatar svg', 'var(--accent-color)'],
    ['.delete-profile svg', '#fff'],
  ],
  login: [
    ['.login-card svg', 'var(--text-secondary)'],
    ['div:has(> .login-container) > button svg', 'var(--text-primary)'],
  ],
};

/** For each selector: how many icons it found, and every colour their shapes are painted with. */
function iconPaint(page: Page, table: [string, string][]) {
  return page.evaluate((table) => {
    const resolve = (colour: string) => {
      const probe = document.createElement('div');
      probe.style.color = colour;
      document.body.append(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;
    };
    return table.map(([selector, colour]) => {
      const icons = Array.from(document.querySelectorAll(selector));
      const painted = new Set<string>();
      for (const icon of icons) {
        for (const shape of Array.from(icon.querySelectorAll('*'))) {
          const style = getComputedStyle(shape);
          for (const paint of [style.stroke, style.fill]) if (paint !== 'none') painted.add(paint);
        }
      }
      return { selector, found: icons.length > 0, painted: [...painted], expected: [resolve(colour)] };
    });
  }, table);
}

describe('colours shown', () => {
  it('paints every icon in the colour given to it or to the button it is drawn in', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      const seen: Record<string, unknown> = {};
      const wanted: Record<string, unknown> = {};
      await tourScreens(page, rig, 'dark-blue', async (screen) => {
        for (const { selector, found, painted, expected } of await iconPaint(
          page,
          ICON_COLOURS[screen] ?? [],
        )) {
          seen[`${screen}: ${selector}`] = found ? painted : 'no icon found';
          wanted[`${screen}: ${selector}`] = expected;
        }
      });
      expect(seen).toEqual(wanted);
    } finally {
      await context.close();
    }
  });

  it.each(['dark-pink', 'dark-blue', 'light'])(
    'in %s every text and icon stands out at least 3:1 from what lies behind it',
    async (theme) => {
      const { context, page } = await openPage(rig.browser);
      try {
        const failures: Record<string, LowContrast[]> = {};
        const measured: Record<string, number> = {};
        await tourScreens(page, rig, theme, async (screen) => {
          await settle(page);
          const report = await measureContrast(page, 3);
          failures[screen] = [...report.failures, ...(await measureDrawnControls(page, 3))];
          measured[screen] = report.measured;
          await screenshot(page, `${theme}-${screen.replace(' ', '-')}`);
        });
        expect(failures).toEqual(Object.fromEntries(SCREENS.map((screen) => [screen, []])));
        for (const screen of SCREENS) expect(measured[screen], screen).toBeGreaterThan(3);
      } finally {
        await context.close();
      }
    },
  );
});

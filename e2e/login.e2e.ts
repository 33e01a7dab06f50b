import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import {
  expectNoPassword,
  fillLoginForm,
  loginThroughForm,
  SPACED_PASSWORD as PASSWORD,
  storage,
} from './support/login';
import { setupRig } from './support/rig';

const rig = setupRig();

async function openLoginPage() {
  const opened = await openPage(rig.browser);
  await opened.page.goto(rig.site.url);
  await opened.page.locator('button.btn-primary').waitFor();
  return opened;
}

describe('the login page', () => {
  it('is shown on the first run, without back button', async () => {
    const { context, page, consoleLines } = await openLoginPage();
    try {
      expect(await page.locator('.login-header h1').textContent()).toBe('Yarelo TV Player');
      expect(await page.locator('button.btn-primary').textContent()).toBe('Login');
      expect(await page.getByText('Voltar para Perfis').count()).toBe(0);
      expect(await page.locator('.profiles-container').count()).toBe(0);
      expect(consoleLines.map((line) => line.text)).toContain('YareloTV App Initializing...');
      expect(await storage(page)).toEqual({});
    } finally {
      await context.close();
    }
  });

  it.each([
    [
      'an HTTP status',
      [{ action: 'login', status: 500 }],
      'spaced',
      PASSWORD,
      'Request failed with status code 500',
    ],
    ['an inactive account', [], 'expired', 'secret', 'Account is not active.'],
  ])('shows the failure of %s and stores nothing', async (_label, faults, username, password, message) => {
    rig.panel.setFaults(faults);
    const { context, page, consoleLines } = await openLoginPage();
    try {
      await fillLoginForm(page, { url: rig.panel.url, username, password });
      await page.getByText(message, { exact: true }).waitFor();
      expect(await page.locator('button.btn-primary').textContent()).toBe('Login');
      expect(await page.getByPlaceholder('Username').inputValue()).toBe(username);
      expect(await storage(page)).toEqual({});
      expect(consoleLines.map((line) => line.text)).toContain(`Auth Error: ${message}`);
      expectNoPassword([], consoleLines);
    } finally {
      await context.close();
    }
  });

  it('leaves an empty required field or a Server URL that is not absolute to the browser', async () => {
    const { context, page } = await openLoginPage();
    try {
      const url = page.getByPlaceholder('http://example.com:8080');
      await fillLoginForm(page, { url: 'panel without scheme', username: 'spaced', password: PASSWORD });
      expect(await url.evaluate((el: HTMLInputElement) => el.validity.typeMismatch)).toBe(true);
      await fillLoginForm(page, { url: rig.panel.url, username: 'spaced', password: '' });
      expect(
        await page.getByPlaceholder('Password').evaluate((el: HTMLInputElement) => el.validity.valueMissing),
      ).toBe(true);
      await loginThroughForm(page, { url: rig.panel.url, username: 'spaced', password: PASSWORD });
      // Only the last click reached the panel.
      expect(rig.panel.requests.filter((r) => r.path === '/player_api.php')).toHaveLength(1);
    } finally {
      await context.close();
    }
  });

  it('stores the account with its password protected and opens the catalogue browser', async () => {
    const { context, page, consoleLines } = await openLoginPage();
    try {
      const typedUrl = rig.panel.url + '/';
      // A name beyond ASCII, typed key by key as a user types it.
      await loginThroughForm(page, {
        name: 'Família Conceição',
        url: typedUrl,
        username: 'spaced',
        password: PASSWORD,
      });

      // The browser stores the theme it applies once it has mounted, after its first paint.
      await expect.poll(async () => (await storage(page)).yarelotv_theme).toBe('dark-pink');
      const stored = await storage(page);
      const accounts = JSON.parse(stored.yarelotv_accounts);
      expect(accounts).toHaveLength(1);
      expect(Object.keys(accounts[0])).toEqual(['id', 'name', 'profileImage', 'url', 'username', 'password']);
      expect(accounts[0]).toMatchObject({
        name: 'Família Conceição',
        profileImage: '',
        url: typedUrl,
        username: 'spaced',
      });
      expect(accounts[0].password).toMatch(/^sealed1:[A-Za-z0-9+/]+={0,2}$/);
      expect(stored.yarelotv_theme).toBe('dark-pink');
      expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark-pink');
      expect(JSON.parse(stored.yarelotv_data_spaced)).toEqual({
        favorites: [],
        history: {
          continueWatching: [],
          recentChannels: [],
          recentMovies: [],
          recentSeries: [],
          watchedEpisodes: [],
        },
      });

      // One check by the form; the opened account is not authenticated again.
      const logins = rig.panel.requests.filter(
        (r) => r.path === '/player_api.php' && !r.params.some(([name]) => name === 'action'),
      );
      expect(logins.map((r) => r.params)).toEqual([
        [
          ['username', 'spaced'],
          ['password', PASSWORD],
        ],
      ]);
      expectNoPassword(Object.values(stored), consoleLines);
    } finally {
      await context.close();
    }
  });
});

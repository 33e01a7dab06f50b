import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';
import { launchBrowser, openPage, type ConsoleLine } from './support/browser';

type Panel = Awaited<ReturnType<typeof startFakePanel>>;

// The panel's account whose password has a space, "@", "/", "+" and ":".
const PASSWORD = 'p a@s/s+w:rd';
const PASSWORD_FORMS = [PASSWORD, encodeURIComponent(PASSWORD), 'p+a%40s%2Fs%2Bw%3Ard'];

let panel: Panel;
let site: Awaited<ReturnType<typeof startStaticServer>>;
let browser: Browser;

beforeAll(async () => {
  [panel, site, browser] = await Promise.all([
    startFakePanel(),
    startStaticServer({ root: 'dist' }),
    launchBrowser(),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await panel?.close();
});

beforeEach(() => {
  panel.clearFaults();
  panel.clearRequests();
});

async function openLoginPage() {
  const opened = await openPage(browser);
  await opened.page.goto(site.url);
  await opened.page.locator('button.btn-primary').waitFor();
  return opened;
}

async function fillForm(
  page: Page,
  values: { name?: string; url: string; username: string; password: string },
) {
  if (values.name !== undefined) await page.getByPlaceholder('O seu nome ou apelido').fill(values.name);
  await page.getByPlaceholder('http://example.com:8080').fill(values.url);
  await page.getByPlaceholder('Username').fill(values.username);
  await page.getByPlaceholder('Password').fill(values.password);
  await page.locator('button.btn-primary').click();
}

async function storage(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}

function expectNoPassword(values: string[], consoleLines: ConsoleLine[]) {
  for (const text of [...values, ...consoleLines.map((line) => line.text)]) {
    for (const form of PASSWORD_FORMS) expect(text).not.toContain(form);
  }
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
    panel.setFaults(faults);
    const { context, page, consoleLines } = await openLoginPage();
    try {
      await fillForm(page, { url: panel.url, username, password });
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
      await fillForm(page, { url: 'panel without scheme', username: 'spaced', password: PASSWORD });
      expect(await url.evaluate((el: HTMLInputElement) => el.validity.typeMismatch)).toBe(true);
      await fillForm(page, { url: panel.url, username: 'spaced', password: '' });
      expect(
        await page.getByPlaceholder('Password').evaluate((el: HTMLInputElement) => el.validity.valueMissing),
      ).toBe(true);
      await fillForm(page, { url: panel.url, username: 'spaced', password: PASSWORD });
      await page.locator('.dashboard-header').waitFor();
      // Only the last click reached the panel.
      expect(panel.requests.filter((r) => r.path === '/player_api.php')).toHaveLength(1);
    } finally {
      await context.close();
    }
  });

  it('stores the account with its password protected and opens the catalogue browser', async () => {
    const { context, page, consoleLines } = await openLoginPage();
    try {
      const typedUrl = panel.url + '/';
      await fillForm(page, { name: 'Sala', url: typedUrl, username: 'spaced', password: PASSWORD });
      await page.locator('.dashboard-header').waitFor();

      const stored = await storage(page);
      const accounts = JSON.parse(stored.yarelotv_accounts);
      expect(accounts).toHaveLength(1);
      expect(Object.keys(accounts[0])).toEqual(['id', 'name', 'profileImage', 'url', 'username', 'password']);
      expect(accounts[0]).toMatchObject({
        name: 'Sala',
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
      const logins = panel.requests.filter(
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

// What the provider client puts on the wire, seen by the fake panel, with the page served
// from 127.0.0.1 (direct mode) in real Chromium and driven through its login form.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage } from './support/browser';
import { fillLoginForm } from './support/login';
import { setupRig } from './support/rig';

const SPACED = 'p a@s/s+w:rd';
const QUERY_CREDENTIALS = 'username=spaced&password=p+a%40s%2Fs%2Bw:rd';
// Headers that Chromium itself adds to a simple cross-origin GET; anything else would be the page's.
const BROWSER_HEADERS = new Set([
  'host',
  'connection',
  'accept',
  'accept-encoding',
  'accept-language',
  'user-agent',
  'origin',
  'referer',
  'sec-ch-ua',
  'sec-ch-ua-mobile',
  'sec-ch-ua-platform',
  'sec-fetch-site',
  'sec-fetch-mode',
  'sec-fetch-dest',
  'priority',
  // added by the browser while the test driver keeps its cache off
  'pragma',
  'cache-control',
]);

const rig = setupRig();

const apiCalls = () => rig.panel.requests.filter((r) => r.path === '/player_api.php');

/** Logs in through the form; done once the panel has the login check and the dashboard shows. */
async function logIn(page: Page, username: string, password: string) {
  await page.goto(rig.site.url);
  await fillLoginForm(page, { url: `${rig.panel.url}/`, username, password });
  await expect.poll(() => apiCalls().length, { timeout: 30_000 }).toBeGreaterThan(0);
  await page.locator('.dashboard-header').waitFor({ timeout: 30_000 });
}

describe('provider requests from a page on 127.0.0.1', () => {
  it('sends the login check straight to the panel, form-encoded, with the library headers only', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      const pageRequests: string[] = [];
      page.on('request', (req) => pageRequests.push(req.url()));
      await logIn(page, 'spaced', SPACED);

      const [login] = apiCalls();
      expect([login.method, login.rawQuery]).toEqual(['GET', QUERY_CREDENTIALS]);
      expect(login.params).toEqual([
        ['username', 'spaced'],
        ['password', SPACED],
      ]);
      expect(login.headers.accept).toBe('application/json, text/plain, */*');
      expect(login.headers.origin).toBe(rig.site.url.replace(/\/$/, ''));
      expect(Object.keys(login.headers).filter((name) => !BROWSER_HEADERS.has(name))).toEqual([]);
      expect(login.headers.cookie).toBeUndefined();
      // A simple request: nothing made the browser ask first.
      expect(rig.panel.requests.filter((r) => r.method === 'OPTIONS')).toEqual([]);
      expect(pageRequests.filter((url) => url.includes('proxy.php'))).toEqual([]);
      expect(JSON.stringify(consoleLines)).not.toContain('a@s');
    } finally {
      await context.close();
    }
  });

  it('shows the panel refusal and logs it without the password', async () => {
    const { context, page, consoleLines } = await openPage(rig.browser);
    try {
      rig.panel.setFaults([{ action: 'login', body: '<html>maintenance</html>', contentType: 'text/html' }]);
      await page.goto(rig.site.url);
      await fillLoginForm(page, { url: rig.panel.url, username: 'spaced', password: SPACED });
      await page.getByText('Invalid credentials or server URL.').waitFor({ timeout: 30_000 });
      expect(consoleLines).toContainEqual({
        type: 'error',
        text: 'Auth Error: Invalid credentials or server URL.',
      });
      expect(JSON.stringify(consoleLines)).not.toContain('a@s');
    } finally {
      await context.close();
    }
  });

  it('asks for the catalogue with the parameters in order and plays a channel at the typed password', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      const streamRequests: string[] = [];
      page.on('request', (req) => {
        if (req.url().startsWith(`${rig.panel.url}/live/`)) streamRequests.push(req.url());
      });
      await logIn(page, 'spaced', SPACED);
      await page.getByText('TV ao Vivo', { exact: true }).first().click();
      const entry = page.locator('.main-content .grid-item, .main-content .list-item').first();
      await entry.waitFor({ timeout: 30_000 });

      const queries = apiCalls().map((r) => r.rawQuery);
      expect(queries).toContain(`${QUERY_CREDENTIALS}&action=get_live_categories`);
      expect(queries).toContain(`${QUERY_CREDENTIALS}&action=get_live_streams`);

      await entry.click();
      await expect.poll(() => streamRequests.length, { timeout: 30_000 }).toBeGreaterThan(0);
      // The password goes into the path as typed: the browser escapes only the space.
      expect(streamRequests[0]).toMatch(
        new RegExp(`^${rig.panel.url.replace(/\./g, '\\.')}/live/spaced/p%20a@s/s\\+w:rd/\\d+\\.m3u8$`),
      );
    } finally {
      await context.close();
    }
  }, 90_000);
});

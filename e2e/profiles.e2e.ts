import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startStaticServer } from '../tools/static-server.mjs';
import { launchBrowser, openPage, type ConsoleLine } from './support/browser';

type Panel = Awaited<ReturnType<typeof startFakePanel>>;

const PASSWORD = 'p a@s/s+w:rd';
const PASSWORD_FORMS = [PASSWORD, encodeURIComponent(PASSWORD), 'p+a%40s%2Fs%2Bw%3Ard'];
const QUESTION = 'Deseja realmente excluir este perfil e todos os seus dados?';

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

function loginCalls() {
  return panel.requests.filter(
    (r) => r.path === '/player_api.php' && !r.params.some(([name]) => name === 'action'),
  );
}

/** A fresh page with one account added through the form, then reloaded into the profile picker. */
async function pageWithProfile(url = `${panel.url}/`) {
  const opened = await openPage(browser);
  const { page } = opened;
  await page.goto(site.url);
  await page.getByPlaceholder('O seu nome ou apelido').fill('Sala');
  await page.getByPlaceholder('http://example.com:8080').fill(url);
  await page.getByPlaceholder('Username').fill('spaced');
  await page.getByPlaceholder('Password').fill(PASSWORD);
  await page.locator('button.btn-primary').click();
  await page.locator('.dashboard-header').waitFor();
  await page.reload();
  await page.locator('.profiles-container').waitFor();
  panel.clearRequests();
  return opened;
}

async function storage(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}

function expectNoPassword(values: string[], consoleLines: ConsoleLine[]) {
  for (const text of [...values, ...consoleLines.map((line) => line.text)]) {
    for (const form of PASSWORD_FORMS) expect(text).not.toContain(form);
  }
}

describe('the profile picker', () => {
  it('shows the stored profile after a reload and opens it with a new authentication', async () => {
    const { context, page, consoleLines } = await pageWithProfile();
    try {
      const card = page.locator('.profiles-grid > .profile-card').first();
      expect(await card.locator('.profile-name').textContent()).toBe('Sala');
      expect(await card.locator('.profile-url').textContent()).toBe('127.0.0.1');
      expect(await page.locator('.profiles-grid > .profile-card').last().getAttribute('class')).toBe(
        'profile-card add-profile',
      );

      await card.locator('.profile-name').click();
      await page.locator('.dashboard-header').waitFor();
      expect(loginCalls().map((r) => r.params)).toEqual([
        [
          ['username', 'spaced'],
          ['password', PASSWORD],
        ],
      ]);

      await page.getByText('Sair', { exact: true }).click();
      await page.locator('.profiles-container').waitFor();
      expectNoPassword(Object.values(await storage(page)), consoleLines);
    } finally {
      await context.close();
    }
  });

  it('alerts and stays when the profile cannot be authenticated', async () => {
    const { context, page } = await pageWithProfile(panel.url);
    try {
      panel.setFaults([{ action: 'login', status: 500 }]);
      const before = await storage(page);
      const message = new Promise<string>((done) =>
        page.once('dialog', (dialog) => {
          done(dialog.message());
          void dialog.accept();
        }),
      );
      await page.locator('.profile-card .profile-name').first().click();
      expect(await message).toBe('Falha na autenticação deste perfil.');
      expect(await page.locator('.profiles-container').count()).toBe(1);
      expect(await page.locator('.dashboard-header').count()).toBe(0);
      expect(await storage(page)).toEqual(before);
    } finally {
      await context.close();
    }
  });

  it('keeps a profile whose removal is declined and removes one whose removal is accepted', async () => {
    const { context, page, consoleLines } = await pageWithProfile();
    try {
      const questions: string[] = [];
      let answer = false;
      page.on('dialog', (dialog) => {
        questions.push(dialog.message());
        void (answer ? dialog.accept() : dialog.dismiss());
      });

      await page.locator('.delete-profile').click();
      await expect.poll(() => questions.length).toBe(1);
      expect(questions[0]).toBe(QUESTION);
      expect(await page.locator('.profile-card:not(.add-profile)').count()).toBe(1);
      expect(Object.keys(await storage(page)).sort()).toEqual([
        'yarelotv_accounts',
        'yarelotv_data_spaced',
        'yarelotv_theme',
      ]);

      answer = true;
      await page.locator('.delete-profile').click();
      await page.locator('button.btn-primary').waitFor();
      expect(await page.getByText('Voltar para Perfis').count()).toBe(0);
      const stored = await storage(page);
      expect(JSON.parse(stored.yarelotv_accounts)).toEqual([]);
      expect(stored.yarelotv_data_spaced).toBeUndefined();
      // Neither click on the badge reached the card.
      expect(loginCalls()).toHaveLength(0);
      const lines = consoleLines.map((line) => line.text);
      expect(lines.filter((line) => line.startsWith('removeAccount called for ID:'))).toHaveLength(2);
      expect(lines).toContain('Account removed successfully');
      expectNoPassword(Object.values(stored), consoleLines);
    } finally {
      await context.close();
    }
  });
});

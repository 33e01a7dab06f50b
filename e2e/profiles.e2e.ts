import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { expectNoPassword, loginThroughForm, SPACED_PASSWORD as PASSWORD, storage } from './support/login';
import { setupRig } from './support/rig';

const QUESTION = 'Deseja realmente excluir este perfil e todos os seus dados?';

const rig = setupRig();

function loginCalls() {
  return rig.panel.requests.filter(
    (r) => r.path === '/player_api.php' && !r.params.some(([name]) => name === 'action'),
  );
}

/** A fresh page with one account added through the form, then reloaded into the profile picker. */
async function pageWithProfile(url = `${rig.panel.url}/`) {
  const opened = await openPage(rig.browser);
  const { page } = opened;
  await page.goto(rig.site.url);
  await loginThroughForm(page, { name: 'Sala', url, username: 'spaced', password: PASSWORD });
  await page.reload();
  await page.locator('.profiles-container').waitFor();
  rig.panel.clearRequests();
  return opened;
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
    const { context, page } = await pageWithProfile(rig.panel.url);
    try {
      rig.panel.setFaults([{ action: 'login', status: 500 }]);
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

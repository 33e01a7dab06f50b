import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';

const rig = setupRig();

async function login(page: Page, profileName: string): Promise<void> {
  await page.goto(rig.site.url);
  await loginThroughForm(page, { name: profileName, url: rig.panel.url });
}

describe('catalogue browser frame', () => {
  it('shows the header and the dashboard, and reopens at home after "Sair"', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await login(page, 'sala');
      const header = page.locator('.dashboard-container > .dashboard-header');
      await expect(header.locator('.user-info .avatar').textContent()).resolves.toBe('S');
      await expect(header.locator('.user-info').innerText()).resolves.toMatch(/^S\s+sala\s+Ativo$/);
      await expect(header.locator('.theme-selector select').inputValue()).resolves.toBe('dark-pink');
      const lineColours = await header
        .locator('.user-info .avatar + div > div')
        .evaluateAll((lines) => lines.map((line) => getComputedStyle(line).color));
      expect(lineColours).toEqual(['rgb(255, 255, 255)', 'rgb(156, 163, 175)']);
      await expect(page.getByRole('heading', { level: 2, name: 'Painel' }).isVisible()).resolves.toBe(true);
      await expect(page.locator('.categories-grid .category-card h3').allTextContents()).resolves.toEqual([
        'TV ao Vivo',
        'Filmes',
        'Séries',
        'Favoritos',
        'Configurações',
      ]);
      // The header avatar is drawn in the accent colour with a white letter.
      const avatar = await header.locator('.avatar').evaluate((el) => {
        const style = getComputedStyle(el);
        return [style.backgroundColor, style.color, style.borderRadius];
      });
      expect(avatar).toEqual(['rgb(255, 42, 133)', 'rgb(255, 255, 255)', '50%']);

      await page.getByRole('button', { name: 'Sair' }).click();
      await page.locator('.profile-card').first().waitFor();
      await page.locator('.profile-card', { hasText: 'sala' }).click();
      await page.locator('.dashboard-header').waitFor();
      await expect(page.getByRole('heading', { level: 2, name: 'Painel' }).isVisible()).resolves.toBe(true);
    } finally {
      await context.close();
    }
  });

  it('has the header on home and settings only, and the settings alerts change nothing', async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await login(page, '');
      // An empty profile name shows the user name.
      await expect(page.locator('.user-info').innerText()).resolves.toMatch(/^D\s+demo\s+Ativo$/);
      const dialogs: string[] = [];
      page.on('dialog', (dialog) => {
        dialogs.push(dialog.message());
        void dialog.accept();
      });
      await page.locator('.category-card', { hasText: 'Configurações' }).click();
      await expect(page.locator('.dashboard-header').count()).resolves.toBe(1);
      await expect(page.getByRole('heading', { level: 1 }).textContent()).resolves.toBe('Yarelo TV Player');
      await expect(page.getByText('Versão: Yarelo TV Player v1.8.4').isVisible()).resolves.toBe(true);
      await page.getByRole('button', { name: 'Atualizar Lista' }).click();
      await page.getByRole('button', { name: 'Atualizar Aplicativo' }).click();
      await expect.poll(() => dialogs.length).toBe(2);
      expect(dialogs).toEqual([
        'Lista atualizada com sucesso!',
        'A funcionalidade de Auto-Update requer uma chave de segurança digital (Ed25519) para ser ativada. Por enquanto, baixe as novas versões manualmente no site oficial!',
      ]);
      await expect(page.getByRole('heading', { level: 2, name: 'Configurações' }).isVisible()).resolves.toBe(
        true,
      );
      const before = await page.evaluate(() => localStorage.getItem('yarelotv_data_demo'));
      expect(JSON.parse(before ?? 'null')).toEqual({
        favorites: [],
        history: {
          continueWatching: [],
          recentChannels: [],
          recentMovies: [],
          recentSeries: [],
          watchedEpisodes: [],
        },
      });

      await page.locator('.dashboard-content svg').first().click();
      await page.getByRole('heading', { level: 2, name: 'Painel' }).waitFor();

      await page.locator('.category-card', { hasText: 'TV ao Vivo' }).click();
      await page.locator('.view-container').waitFor();
      await expect(page.locator('.dashboard-header').count()).resolves.toBe(0);
      await page.locator('.sidebar .list-item').first().waitFor();
      await page.locator('.sidebar .sidebar-header svg').click();
      await page.locator('.dashboard-header').waitFor();
    } finally {
      await context.close();
    }
  });
});

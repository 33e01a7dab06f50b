// A walk through every screen of the page, as a user would take it, stopping on each one once
// it shows what is to be looked at.
import type { Page } from 'playwright-core';
import { fillLoginForm, loginThroughForm } from './login';
import { filmRecord } from './records';
import type { Rig } from './rig';

export const SCREENS = [
  'home',
  'settings',
  'films',
  'films list',
  'episodes',
  'player error',
  'profiles',
  'login',
] as const;
export type Screen = (typeof SCREENS)[number];

/** Twelve further profiles: more rows of cards than a small window holds. */
const EXTRA_PROFILES = 12;

function seededHistory(base: string) {
  const film = (i: number) => filmRecord(base, i);
  const series = {
    id: '5000001',
    series_id: '5000001',
    name: 'Série Um',
    title: 'Série Um',
    cover: `${base}/images/series/5000001.png`,
    type: 'series',
  };
  return {
    continueWatching: [
      { ...film(0), position: 600, duration: 1200, last_updated: 1700000000000 },
      { ...series, id: 70000001, title: 'Episódio 1', series_name: 'Série Um', position: 30, duration: 60 },
    ],
    recentChannels: [
      { id: 10001, stream_id: 10001, title: 'Canal 1', name: 'Canal 1', type: 'hls', last_played: 1 },
    ],
    recentMovies: [{ ...film(1), last_played: 1700000000000 }],
    recentSeries: [{ ...series, last_played: 1700000000000 }],
    watchedEpisodes: [],
  };
}

const back = (page: Page, where: string) => page.locator(`${where} svg`).first().click();

/**
 * Logs in, stores `theme` and a history for the account, adds further profiles, then shows in
 * turn: the dashboard with its carousels, the settings, the films as a grid with one star
 * marked and as a list, a series' episodes, the player's error panel, the profile picker, and
 * the login page with its back button and a failed login's error line. `visit` is called on
 * each screen once it is complete.
 */
export async function tourScreens(
  page: Page,
  rig: Rig,
  theme: string,
  visit: (screen: Screen) => Promise<void>,
): Promise<void> {
  await page.goto(rig.site.url);
  await loginThroughForm(page, { name: 'Casa', url: rig.panel.url });
  await page.getByRole('button', { name: 'Sair' }).click();
  await page.locator('.profiles-container').waitFor();
  await page.evaluate(
    ({ theme, history, extra }) => {
      localStorage.setItem('yarelotv_theme', theme);
      localStorage.setItem('yarelotv_data_demo', JSON.stringify({ favorites: [], history }));
      const [account] = JSON.parse(localStorage.getItem('yarelotv_accounts') ?? '[]');
      const more = Array.from({ length: extra }, (_, i) => ({
        ...account,
        id: String(Number(account.id) + i + 1),
        name: `Perfil ${i + 1}`,
      }));
      localStorage.setItem('yarelotv_accounts', JSON.stringify([account, ...more]));
    },
    { theme, history: seededHistory(rig.panel.url), extra: EXTRA_PROFILES },
  );
  await page.reload();
  await page.locator('.profile-card', { hasText: 'Casa' }).click();
  await page.locator('.mini-card').first().waitFor();
  await visit('home');

  await page.locator('.category-card', { hasText: 'Configurações' }).click();
  await page.getByText('Versão:').waitFor();
  await visit('settings');
  await back(page, '.dashboard-content');

  await page.locator('.category-card', { hasText: 'Filmes' }).click();
  await page.locator('.items-grid .grid-item').first().waitFor();
  await page.locator('.fav-btn').first().click();
  await page.locator('.fav-btn.active').waitFor();
  await visit('films');
  const layoutButtons = page.locator('.main-content > .sidebar-header button');
  await layoutButtons.nth(0).click();
  await page.locator('.items-list .list-item').first().waitFor();
  await visit('films list');
  await layoutButtons.nth(1).click();
  await back(page, '.sidebar .sidebar-header');

  await page.locator('.category-card', { hasText: 'Séries' }).click();
  await page.locator('.items-grid .grid-item').first().click();
  await page.locator('.items-grid .grid-item .details').first().waitFor();
  await visit('episodes');

  // The episode's file is missing: the player shows its error panel.
  rig.panel.setFaults([{ path: '^/series/', status: 404 }]);
  await page.locator('.items-grid .grid-item').first().click();
  await page.getByText('Erro na Reprodução').waitFor();
  await visit('player error');
  await back(page, '.player-fullscreen-container');
  await back(page, '.main-content > .sidebar-header');
  await back(page, '.sidebar .sidebar-header');

  await page.getByRole('button', { name: 'Sair' }).click();
  await page.locator('.profiles-container').waitFor();
  await visit('profiles');

  await page.locator('.add-profile').click();
  await fillLoginForm(page, { url: rig.panel.url, username: 'expired' });
  await page.getByText('Account is not active.').waitFor();
  await visit('login');
}

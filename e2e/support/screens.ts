// Moving between the catalogue browser's screens as a user does, each step waiting for the
// screen it leads to; and the stream addresses the panel was asked for meanwhile.
import type { Page } from 'playwright-core';
import type { Panel } from './rig';

interface Wait {
  timeout?: number;
}

/** Opens a section from its dashboard card and waits for its first poster. */
export async function enterSection(page: Page, card: string, wait: Wait = {}): Promise<void> {
  await page.locator('.category-card', { hasText: card }).click();
  await page.locator('.items-grid > .grid-item').first().waitFor(wait);
}

/** Goes back from a section list to the dashboard. */
export async function goHome(page: Page, wait: Wait = {}): Promise<void> {
  await page.locator('.sidebar .sidebar-header svg').click();
  await page.locator('.dashboard-header').waitFor(wait);
}

export async function closePlayer(page: Page, wait: Wait = {}): Promise<void> {
  await page.locator('.player-fullscreen-container svg').first().click();
  await page.locator('.player-fullscreen-container').waitFor({ state: 'detached', ...wait });
}

/** The paths of the stream requests the panel has seen, in order. */
export function streamPaths(panel: Panel): string[] {
  return panel.requests.map((r) => r.path).filter((p) => /^\/(live|movie|series)\//.test(p));
}

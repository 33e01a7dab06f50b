import type { Browser, BrowserContext, Page } from 'playwright-core';
import { ENGINE } from './engine';

export interface ConsoleLine {
  type: string;
  text: string;
}

/** Opens a page in a fresh context and records every console line it writes. */
export async function openPage(
  browser: Browser,
  options: Parameters<Browser['newContext']>[0] = {},
): Promise<{ context: BrowserContext; page: Page; consoleLines: ConsoleLine[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 850 }, ...options });
  // Outside services (web font, placeholder images) are unreachable here: fail them at once.
  // WebKit's test proxy does so by itself.
  if (ENGINE === 'chromium')
    await context.route(/^https?:\/\/(?!127\.0\.0\.|localhost)/, (route) => route.abort());
  const page = await context.newPage();
  const consoleLines: ConsoleLine[] = [];
  page.on('console', (msg) => consoleLines.push({ type: msg.type(), text: msg.text() }));
  return { context, page, consoleLines };
}

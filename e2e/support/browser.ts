import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

// The flags keep Debian's Chromium off the closed network and quiet when run as root.
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--autoplay-policy=no-user-gesture-required',
];

export async function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [...CHROMIUM_FLAGS, ...extraArgs],
    headless: true,
  });
}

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
  await context.route(/^https?:\/\/(?!127\.0\.0\.|localhost)/, (route) => route.abort());
  const page = await context.newPage();
  const consoleLines: ConsoleLine[] = [];
  page.on('console', (msg) => consoleLines.push({ type: msg.type(), text: msg.text() }));
  return { context, page, consoleLines };
}

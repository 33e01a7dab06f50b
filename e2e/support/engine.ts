// The browser engine a test file runs in: Chromium, which serves the web deployment, or
// WebKitGTK, the desktop program's engine. The WebKit project of e2e/vitest.config.ts sets
// E2E_ENGINE for the files that depend on the engine.
import type { Browser } from 'playwright-core';
import { launchChromium } from '../../tools/chromium.mjs';
import { launchWebKit } from '../../tools/webkit/browser.mjs';

export type Engine = 'chromium' | 'webkit';

export const ENGINE: Engine = process.env.E2E_ENGINE === 'webkit' ? 'webkit' : 'chromium';

/**
 * The engine's browser. WebKit's offers the part of Playwright's interface that the tests use
 * (tools/webkit/page.mjs); a call outside it fails there.
 */
export async function launchBrowser(chromiumArgs: string[] = []): Promise<Browser> {
  if (ENGINE === 'chromium') return launchChromium(chromiumArgs);
  return (await launchWebKit()) as unknown as Browser;
}

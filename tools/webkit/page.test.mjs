// @vitest-environment node
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { waitFor } from '../desktop/wait.mjs';
import { x } from '../desktop/x11.mjs';
import { startStaticServer } from '../static-server.mjs';
import { launchWebKit } from './browser.mjs';

const PAGE = `<!doctype html><meta charset="utf-8"><title>clicks</title>
<button style="position: fixed; left: 40px; top: 40px; width: 200px; height: 80px"
  onclick="this.textContent = String(Number(this.textContent) + 1)">0</button>`;

describe('the WebKit test page', () => {
  /** @type {string} */
  let folder;
  /** @type {Awaited<ReturnType<typeof startStaticServer>>} */
  let site;
  /** @type {Awaited<ReturnType<typeof launchWebKit>>} */
  let browser;

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'yarelo-webkit-page-'));
    writeFileSync(join(folder, 'index.html'), PAGE);
    site = await startStaticServer({ root: folder });
    browser = await launchWebKit();
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
    await site?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  it('clicks through when another window has come over the browser and taken the focus', async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    try {
      const page = await context.newPage();
      await page.goto(site.url);
      const button = page.locator('button');
      await button.click();
      await expect.poll(() => button.textContent()).toBe('1');

      // Another client's window over the whole screen, raised and focused: the presses that
      // the click makes at first go to it.
      const env = /** @type {{ env: Record<string, string> }} */ (/** @type {unknown} */ (page)).env;
      const cover = spawn('xmessage', ['-name', 'cover', '-geometry', '1400x1100+0+0', 'cover'], {
        env: { ...process.env, ...env },
        stdio: 'ignore',
      });
      try {
        const id = await waitFor(
          async () => (await x(env, 'xdotool', ['search', '--classname', 'cover']).catch(() => '')).trim(),
          { what: 'the covering window', timeout: 10_000 },
        );
        await x(env, 'xdotool', ['windowactivate', '--sync', id.split('\n')[0]]);

        await button.click();
        await expect.poll(() => button.textContent()).toBe('2');
      } finally {
        cover.kill();
      }
    } finally {
      await context.close();
    }
  }, 180_000);
});

// The servers and the browser of one test file: the fake panel, the page server and the
// engine's browser, started before the file's tests and closed after them; the panel is reset
// before each test.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
import { startStaticServer } from '../../tools/static-server.mjs';
import { launchBrowser } from './engine';

export type Panel = ReturnType<typeof setupFakePanel>;
export type Site = Awaited<ReturnType<typeof startStaticServer>>;
type SiteOptions = Parameters<typeof startStaticServer>[0];

export interface Rig {
  readonly panel: Panel;
  readonly site: Site;
  readonly browser: Browser;
}

export interface RigOptions {
  /** What the page server serves (the built page by default); a function is called at start. */
  site?: SiteOptions | (() => SiteOptions | Promise<SiteOptions>);
  /** Chromium flags on top of the usual ones (Chromium only). */
  browserArgs?: string[];
}

/** Registers the file's start and close hooks; the returned fields are read once the tests run. */
export function setupRig(options: RigOptions = {}): Rig {
  const panel = setupFakePanel();
  let site: Site | undefined;
  let browser: Browser | undefined;
  const started = <T>(value: T | undefined, name: string): T => {
    if (value === undefined) throw new Error(`the ${name} has not started`);
    return value;
  };

  beforeAll(async () => {
    const siteOptions = async () =>
      typeof options.site === 'function' ? options.site() : (options.site ?? { root: 'dist' });
    // Each part is kept as soon as it is up, so that a failure of the other still closes it.
    await Promise.all([
      siteOptions()
        .then(startStaticServer)
        .then((value) => (site = value)),
      launchBrowser(options.browserArgs).then((value) => (browser = value)),
    ]);
  });

  // Runs before the panel's own close hook.
  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });

  return {
    panel,
    get site() {
      return started(site, 'page server');
    },
    get browser() {
      return started(browser, 'browser');
    },
  };
}

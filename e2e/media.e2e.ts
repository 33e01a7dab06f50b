// The fake panel's media really play in Debian's Chromium: the HLS channel through hls.js
// on media source extensions, the film straight in the video element (seeking by Range).
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage } from './support/browser';
import { setupRig } from './support/rig';

// What the test page uses of hls.js, loaded there as the global Hls.
interface HlsEvent {
  type: string;
  details: string;
  fatal: boolean;
}
interface HlsInstance {
  on(event: string, listener: (name: string, data: HlsEvent) => void): void;
  loadSource(url: string): void;
  attachMedia(media: HTMLMediaElement): void;
}
interface HlsClass {
  new (): HlsInstance;
  isSupported(): boolean;
  Events: { ERROR: string; MANIFEST_PARSED: string };
}

let page: Page;

const WAIT = { timeout: 20_000 };

// The page server serves hls.js itself.
const rig = setupRig({ site: { root: 'node_modules/hls.js/dist' } });

beforeAll(async () => {
  ({ page } = await openPage(rig.browser));
});

beforeEach(async () => {
  // A page of another origin than the panel's, as in the player: every load is cross-origin.
  await page.goto(`${rig.site.url}blank`);
  await page.setContent('<!doctype html><video id="v" muted playsinline></video>');
  rig.panel.clearRequests();
});

describe('media of the fake panel in Chromium', () => {
  it('plays the HLS channel through hls.js', async () => {
    await page.addScriptTag({ url: `${rig.site.url}hls.min.js` });
    const url = `${rig.panel.url}/live/demo/secret/10001.m3u8`;
    const supported = await page.evaluate((src) => {
      const w = window as unknown as { Hls: HlsClass; hlsErrors: string[] };
      const video = document.getElementById('v') as HTMLVideoElement;
      w.hlsErrors = [];
      if (!w.Hls.isSupported()) return false;
      const hls = new w.Hls();
      hls.on(w.Hls.Events.ERROR, (_, data) => {
        w.hlsErrors.push(`${data.type}: ${data.details} ${data.fatal}`);
      });
      hls.on(w.Hls.Events.MANIFEST_PARSED, () => void video.play());
      hls.loadSource(src);
      hls.attachMedia(video);
      return true;
    }, url);
    expect(supported).toBe(true);
    await page.waitForFunction(
      () => (document.getElementById('v') as HTMLVideoElement).currentTime > 2,
      null,
      WAIT,
    );
    const errors = await page.evaluate(() => (window as unknown as { hlsErrors: string[] }).hlsErrors);
    expect(errors.filter((e) => e.endsWith('true'))).toEqual([]);
    const paths = rig.panel.requests.map((r) => r.path);
    expect(paths).toContain('/live/demo/secret/10001.m3u8');
    expect(paths).toContain('/live/demo/secret/10001/seg000.ts');
  });

  it('plays the MP4 film in the video element and seeks into it', async () => {
    const url = `${rig.panel.url}/movie/demo/secret/1000001.mp4`;
    await page.evaluate((src) => {
      const video = document.getElementById('v') as HTMLVideoElement;
      video.src = src;
      void video.play();
    }, url);
    await page.waitForFunction(
      () => (document.getElementById('v') as HTMLVideoElement).currentTime > 1,
      null,
      WAIT,
    );
    const duration = await page.evaluate(() => (document.getElementById('v') as HTMLVideoElement).duration);
    expect(duration).toBeGreaterThan(29);
    expect(duration).toBeLessThan(31);

    await page.evaluate(() => {
      (document.getElementById('v') as HTMLVideoElement).currentTime = 20;
    });
    await page.waitForFunction(
      () => (document.getElementById('v') as HTMLVideoElement).currentTime > 20.5,
      null,
      WAIT,
    );
    expect(
      rig.panel.requests.some((r) => r.path === '/movie/demo/secret/1000001.mp4' && r.headers.range),
    ).toBe(true);
  });

  it('reports a film of the unplayable kind as a source the element cannot play', async () => {
    const url = `${rig.panel.url}/movie/demo/secret/1000001.bad`;
    const code = await page.evaluate(
      (src) =>
        new Promise<number | null>((done) => {
          const video = document.getElementById('v') as HTMLVideoElement;
          video.onerror = () => done(video.error?.code ?? null);
          video.onloadedmetadata = () => done(0);
          video.src = src;
        }),
      url,
    );
    expect(code).toBe(4); // MEDIA_ERR_SRC_NOT_SUPPORTED
  });
});

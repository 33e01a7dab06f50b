// @vitest-environment node
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { MEDIA_DIR, parseRange } from './media.mjs';
import { send, setupFakePanel } from './test-support.mjs';

const panel = setupFakePanel();
let film;

beforeAll(() => {
  if (!existsSync(join(MEDIA_DIR, '.stamp'))) throw new Error('no media: run tools/fake-panel/make-media.sh');
  film = readFileSync(join(MEDIA_DIR, 'film.mp4'));
});

// The "spaced" account's password, p a@s/s+w:rd, as a browser puts it into a path.
const SPACED = 'spaced/p%20a@s/s+w:rd';

describe('the HLS channel', () => {
  it.each(['demo/secret', SPACED])(
    'serves the playlist to %s with its segments beside it',
    async (credentials) => {
      const res = await send(panel.url, `/live/${credentials}/10001.m3u8`);
      expect(res.status).toBe(200);
      expect(res.headers['content-type']).toBe('application/vnd.apple.mpegurl');
      const lines = res.text.split('\n');
      expect(lines[0]).toBe('#EXTM3U');
      expect(lines).toContain('#EXT-X-ENDLIST');
      const segments = lines.filter((line) => line && !line.startsWith('#'));
      expect(segments.length).toBe(15);
      expect(segments[0]).toBe('10001/seg000.ts');
      const durations = lines.filter((l) => l.startsWith('#EXTINF:')).map((l) => parseFloat(l.slice(8)));
      expect(durations.reduce((a, b) => a + b, 0)).toBeCloseTo(30, 0);

      const segment = await send(panel.url, `/live/${credentials}/${segments.at(-1)}`);
      expect(segment.status).toBe(200);
      expect(segment.headers['content-type']).toBe('video/mp2t');
      expect(segment.body[0]).toBe(0x47); // MPEG-TS sync byte
      expect(segment.body.length % 188).toBe(0);
    },
  );

  it.each([
    '/live/demo/secret/10001/seg999.ts',
    '/live/demo/secret/10001/..%2F..%2Fpackage.json',
    '/live/demo/secret/a%2Fb.m3u8',
  ])('answers %s with 404', async (path) => {
    expect((await send(panel.url, path)).status).toBe(404);
  });
});

describe('films and episodes', () => {
  it.each(['movie', 'series'])('serves the whole %s file, moov before mdat', async (kind) => {
    const res = await send(panel.url, `/${kind}/demo/secret/1000001.mp4`);
    expect(res.status).toBe(200);
    expect(res.headers['content-type']).toBe('video/mp4');
    expect(res.headers['accept-ranges']).toBe('bytes');
    expect(res.body.equals(film)).toBe(true);
    expect(res.body.subarray(4, 8).toString('latin1')).toBe('ftyp');
    expect(res.body.indexOf('moov')).toBeLessThan(res.body.indexOf('mdat'));
  });

  it.each([
    ['bytes=0-99', 0, 99],
    ['bytes=100-', 100, -1],
    ['bytes=-50', -50, -1],
    ['bytes=1000-99999999', 1000, -1],
  ])('answers the range %s with 206', async (range, from, to) => {
    const start = from < 0 ? film.length + from : from;
    const end = to < 0 ? film.length - 1 : to;
    const res = await send(panel.url, `/series/${SPACED}/70000051.mp4`, { headers: { Range: range } });
    expect(res.status).toBe(206);
    expect(res.headers['content-range']).toBe(`bytes ${start}-${end}/${film.length}`);
    expect(res.body.equals(film.subarray(start, end + 1))).toBe(true);
  });

  it('sends a range slowly, when told to, and every byte of it', async () => {
    panel.setFaults([{ path: '^/movie/', bytesPerSecond: 20_000 }]);
    const res = await send(panel.url, '/movie/demo/secret/1000001.mp4', {
      headers: { Range: 'bytes=500-5499' },
    });
    expect(res.status).toBe(206);
    expect(res.headers['content-range']).toBe(`bytes 500-5499/${film.length}`);
    expect(res.body.equals(film.subarray(500, 5500))).toBe(true);
    expect(panel.requests.map((r) => r.status)).toEqual([206]);
  });

  it.each(['bytes=99999999-', 'bytes=abc', 'bytes=-0', 'bytes=5-2'])(
    'answers the range %s with 416',
    async (range) => {
      const res = await send(panel.url, '/movie/demo/secret/1000001.mp4', { headers: { Range: range } });
      expect(res.status).toBe(416);
      expect(res.headers['content-range']).toBe(`bytes */${film.length}`);
    },
  );

  it('serves bytes of no known container for the extension "bad"', async () => {
    const res = await send(panel.url, '/movie/demo/secret/1000001.bad');
    expect(res.status).toBe(200);
    expect(res.headers['content-type']).toBe('video/mp4');
    expect(res.body.length).toBeGreaterThan(1000);
    expect(res.body.includes('ftyp')).toBe(false);
  });

  it('answers HEAD with the headers alone', async () => {
    const res = await send(panel.url, '/movie/demo/secret/1000001.mkv', { method: 'HEAD' });
    expect(res.status).toBe(200);
    expect(res.headers['content-length']).toBe(String(film.length));
    expect(res.body.length).toBe(0);
  });
});

describe('stream credentials', () => {
  it.each([
    ['a wrong password', 'demo/wrong'],
    ['an expired account', 'expired/secret'],
    ['an unknown user', 'nobody/secret'],
    ['the spaced password cut at its slash', 'spaced/p%20a@s'],
    ['a broken escape', 'demo/secr%zzet'],
  ])('refuses %s on every route', async (_, credentials) => {
    for (const path of [
      `/live/${credentials}/10001.m3u8`,
      `/live/${credentials}/10001/seg000.ts`,
      `/movie/${credentials}/1000001.mp4`,
      `/series/${credentials}/70000051.mp4`,
    ]) {
      const res = await send(panel.url, path);
      expect(res.status, path).toBe(403);
      expect(res.headers['access-control-allow-origin']).toBe('*');
    }
  });
});

describe('parseRange', () => {
  it.each([
    [undefined, null],
    ['bytes=0-0', { start: 0, end: 0 }],
    ['bytes=9-', { start: 9, end: 9 }],
    ['bytes=-20', { start: 0, end: 9 }],
    ['bytes=10-', 'invalid'],
    ['bytes=-', 'invalid'],
    ['bytes=0-1,3-4', 'invalid'],
    ['items=0-1', 'invalid'],
  ])('reads %s of 10 bytes as %j', (header, expected) => {
    expect(parseRange(header, 10)).toEqual(expected);
  });
});

// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { startFakePanel } from './server.mjs';
import { api, demo, getJson, send, setupFakePanel } from './test-support.mjs';

const panel = setupFakePanel();

describe('login', () => {
  it.each([
    ['demo', 'secret', 'Active'],
    ['expired', 'secret', 'Expired'],
    ['spaced', 'p+a%40s%2Fs%2Bw:rd', 'Active'],
  ])('answers %s with its account status', async (username, password, status) => {
    const {
      status: code,
      headers,
      json,
    } = await getJson(panel.url, api(`username=${username}&password=${password}`));
    expect(code).toBe(200);
    expect(headers['content-type']).toBe('application/json');
    expect(json.user_info).toMatchObject({ username, auth: 1, status });
    expect(json.server_info).toMatchObject({ url: '127.0.0.1', port: String(panel.port) });
    expect(JSON.stringify(json)).not.toContain('secret');
  });

  it.each([
    ['a wrong password', 'username=demo&password=wrong'],
    ['an unknown user', 'username=nobody&password=secret'],
    ['no credentials', ''],
    ['a catalogue call with a wrong password', 'username=demo&password=wrong&action=get_live_streams'],
  ])('answers %s with auth 0', async (_, query) => {
    const { json } = await getJson(panel.url, api(query));
    expect(json).toEqual({ user_info: { auth: 0 } });
  });

  it('answers an inactive account its login instead of a list', async () => {
    const { json } = await getJson(panel.url, api('username=expired&password=secret&action=get_vod_streams'));
    expect(json.user_info.status).toBe('Expired');
  });
});

describe('catalogue actions', () => {
  it.each([
    ['get_live_categories', 'number'],
    ['get_vod_categories', 'string'],
    ['get_series_categories', 'string'],
  ])('%s lists categories with %s identifiers', async (action, idType) => {
    const { json } = await getJson(panel.url, demo(`&action=${action}`));
    expect(Array.isArray(json)).toBe(true);
    expect(json.length).toBeGreaterThanOrEqual(3);
    for (const category of json) {
      expect(typeof category.category_id).toBe(idType);
      expect(typeof category.category_name).toBe('string');
    }
  });

  it.each([
    ['get_live_streams', 'get_live_categories', 'stream_id', 'stream_icon', 'string'],
    ['get_vod_streams', 'get_vod_categories', 'stream_id', 'stream_icon', 'number'],
    ['get_series', 'get_series_categories', 'series_id', 'cover', 'string'],
  ])(
    '%s lists entries naming categories in the other form',
    async (action, categoriesAction, idKey, imageKey, refType) => {
      const { json: categories } = await getJson(panel.url, demo(`&action=${categoriesAction}`));
      const { json: entries } = await getJson(panel.url, demo(`&action=${action}`));
      expect(entries.length).toBeGreaterThan(categories.length);
      const known = new Set(categories.map((c) => String(c.category_id)));
      for (const entry of entries) {
        expect(typeof entry[idKey]).toBe('number');
        expect(entry.name).toMatch(/\S+ \S+ \d+$/);
        expect(typeof entry[imageKey]).toBe('string');
        if ('category_id' in entry) {
          expect(typeof entry.category_id).toBe(refType);
          expect(known.has(String(entry.category_id))).toBe(true);
        }
      }
      // Some entries come without an image; each section has one whose image is missing.
      expect(entries.some((e) => e[imageKey] === '')).toBe(true);
      const missing = entries.find((e) => e[imageKey].endsWith('/images/missing.png'));
      expect((await send(panel.url, new URL(missing[imageKey]).pathname)).status).toBe(404);
      const present = entries.find((e) => e[imageKey].startsWith(panel.url + '/images/'));
      const image = await send(panel.url, new URL(present[imageKey]).pathname);
      expect(image.status).toBe(200);
      expect(image.headers['content-type']).toBe('image/png');
    },
  );

  it('gives films their extension and type, channels their type', async () => {
    const { json: films } = await getJson(panel.url, demo('&action=get_vod_streams'));
    const { json: channels } = await getJson(panel.url, demo('&action=get_live_streams'));
    expect(films.every((f) => f.stream_type === 'movie' && /^(mp4|mkv)$/.test(f.container_extension))).toBe(
      true,
    );
    expect(channels.every((c) => c.stream_type === 'live')).toBe(true);
    // One film has no category_id and names its category through its own id.
    const loose = films.filter((f) => !('category_id' in f));
    expect(loose).toHaveLength(1);
    expect(loose[0].id).toBe(2);
  });

  it.each([
    ['get_live_streams', '2'],
    ['get_vod_streams', '3'],
    ['get_series', '1'],
  ])('%s filters by category_id %s in text form', async (action, categoryId) => {
    const { json: all } = await getJson(panel.url, demo(`&action=${action}`));
    const { json: some } = await getJson(panel.url, demo(`&action=${action}&category_id=${categoryId}`));
    expect(some.length).toBeGreaterThan(0);
    expect(some).toEqual(all.filter((e) => 'category_id' in e && String(e.category_id) === categoryId));
  });

  it('answers an unknown category with an empty list', async () => {
    const { json } = await getJson(panel.url, demo('&action=get_vod_streams&category_id=999'));
    expect(json).toEqual([]);
  });

  it('sends the seasons of a series keyed out of order', async () => {
    const { json: series } = await getJson(panel.url, demo('&action=get_series'));
    const first = series[0];
    const { text, json } = await getJson(
      panel.url,
      demo(`&action=get_series_info&series_id=${first.series_id}`),
    );
    expect(text).toMatch(/"episodes":\{"10":\[.*\],"2":\[.*\],"1":\[/);
    expect(json.info).toMatchObject({ name: first.name, cover: first.cover });
    expect(json.episodes['1'].map((e) => e.episode_num)).toEqual([1, 2, 3]);
    for (const [season, episodes] of Object.entries(json.episodes)) {
      for (const episode of episodes) {
        expect(typeof episode.id).toBe('string');
        expect(episode.season).toBe(Number(season));
        expect(episode.container_extension).toMatch(/^(mp4|mkv)$/);
        expect(typeof episode.info).toBe('object');
      }
    }
    // An untitled episode and episodes without a still image.
    expect(json.episodes['1'][2].title).toBe('');
    expect(json.episodes['1'].some((e) => !e.info.movie_image)).toBe(true);
    expect(json.episodes['1'][0].info.movie_image).toMatch(
      /^http:\/\/127\.0\.0\.1:\d+\/images\/episode\/\d+\.png$/,
    );
  });

  it.each([
    ['an unknown series', '&series_id=42'],
    ['no series_id', ''],
    ['a series_id that is not a number', '&series_id=..%2F1'],
  ])('answers %s with empty details', async (_, rest) => {
    const { json } = await getJson(panel.url, demo(`&action=get_series_info${rest}`));
    expect(json).toEqual({ seasons: [], info: [], episodes: [] });
  });
});

describe('recording and CORS', () => {
  it('records the raw query as sent and its decoded parameters in order', async () => {
    const query = 'username=spaced&password=p+a%40s%2Fs%2Bw:rd&action=get_live_categories';
    const { json } = await getJson(panel.url, api(query));
    expect(Array.isArray(json)).toBe(true);
    expect(panel.requests).toHaveLength(1);
    const [recorded] = panel.requests;
    expect(recorded).toMatchObject({ method: 'GET', path: '/player_api.php', rawQuery: query });
    expect(recorded.params).toEqual([
      ['username', 'spaced'],
      ['password', 'p a@s/s+w:rd'],
      ['action', 'get_live_categories'],
    ]);
    expect(recorded.headers.host).toBe(`127.0.0.1:${panel.port}`);
  });

  it('records headers and no body, also over the control endpoint', async () => {
    await send(panel.url, demo(), { headers: { Accept: 'application/json, text/plain, */*' } });
    const { json } = await getJson(panel.url, '/__control/requests');
    expect(json).toHaveLength(1);
    expect(json[0].headers.accept).toBe('application/json, text/plain, */*');
    expect(Object.keys(json[0]).sort()).toEqual([
      'headers',
      'method',
      'params',
      'path',
      'rawQuery',
      'status',
    ]);
    expect(json[0].status).toBe(200);
  });

  it.each([
    demo(),
    '/live/demo/secret/10001.m3u8',
    '/movie/demo/secret/1.mp4',
    '/nowhere',
    '/movie/x/y/1.mp4',
  ])('allows every origin on %s', async (path) => {
    const res = await send(panel.url, path);
    expect(res.headers['access-control-allow-origin']).toBe('*');
  });

  it('answers a preflight', async () => {
    const res = await send(panel.url, demo(), {
      method: 'OPTIONS',
      headers: {
        Origin: 'http://127.0.0.1:1',
        'Access-Control-Request-Method': 'GET',
        'Access-Control-Request-Headers': 'x-a',
      },
    });
    expect(res.status).toBe(204);
    expect(res.headers['access-control-allow-origin']).toBe('*');
    expect(res.headers['access-control-allow-methods']).toContain('GET');
    expect(res.headers['access-control-allow-headers']).toBe('x-a');
  });

  it('sends no CORS headers when started without them', async () => {
    const closed = await startFakePanel({ cors: false });
    try {
      const res = await send(closed.url, demo());
      expect(res.status).toBe(200);
      expect(res.headers['access-control-allow-origin']).toBeUndefined();
    } finally {
      await closed.close();
    }
  });

  it('refuses methods other than GET, HEAD and OPTIONS', async () => {
    expect((await send(panel.url, demo(), { method: 'POST', body: 'x' })).status).toBe(405);
    const head = await send(panel.url, demo(), { method: 'HEAD' });
    expect(head.status).toBe(200);
    expect(head.body.length).toBe(0);
  });
});

describe('catalogue size', () => {
  it('builds a quarter-million films over a few dozen categories, searchable by words', async () => {
    const big = await startFakePanel({ catalogueSize: { vod: 250_000 } });
    try {
      const { json: films } = await getJson(big.url, demo('&action=get_vod_streams'));
      const { json: categories } = await getJson(big.url, demo('&action=get_vod_categories'));
      const { json: channels } = await getJson(big.url, demo('&action=get_live_streams'));
      expect(films).toHaveLength(250_000);
      expect(categories.length).toBeGreaterThanOrEqual(24);
      expect(categories.length).toBeLessThanOrEqual(60);
      expect(channels).toHaveLength(12);
      expect(new Set(films.map((f) => f.stream_id)).size).toBe(250_000);
      const hits = films.filter((f) => f.name.toLowerCase().includes('coração')).length;
      expect(hits).toBeGreaterThan(1000);
      expect(hits).toBeLessThan(50_000);
      expect(films.filter((f) => f.name.toLowerCase().includes('coracao'))).toHaveLength(0);
    } finally {
      await big.close();
    }
  }, 60_000);

  it.each([
    [5, { live: 5, vod: 5, series: 5 }],
    [{ series: 0 }, { live: 12, vod: 15, series: 0 }],
  ])('takes the size %j', async (catalogueSize, counts) => {
    const sized = await startFakePanel({ catalogueSize });
    try {
      for (const [section, action] of [
        ['live', 'get_live_streams'],
        ['vod', 'get_vod_streams'],
        ['series', 'get_series'],
      ]) {
        const { json } = await getJson(sized.url, demo(`&action=${action}`));
        expect(json).toHaveLength(counts[section]);
      }
    } finally {
      await sized.close();
    }
  });

  it.each([-1, 1.5, 'ten', { vod: -3 }])('refuses the size %j', async (catalogueSize) => {
    await expect(startFakePanel({ catalogueSize })).rejects.toThrow(TypeError);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startFakePanel } from '../../tools/fake-panel/server.mjs';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
import { HOSTILE_VALUES } from '../test-hostile-values';
import { ProviderClient, isDirectMode } from './ProviderClient';
import type { ProviderId } from './types';

const SPACED = 'p a@s/s+w:rd';
// The jsdom instance behind the page, which vitest exposes; it lets a test move the page.
const jsdom = (globalThis as unknown as { jsdom: { reconfigure(options: { url: string }): void } }).jsdom;
const INITIAL_PAGE = window.location.href;

const panel = setupFakePanel();
// Plays the page's own web server for the relay mode: records what the page sends to proxy.php.
const pageHost = setupFakePanel({ host: '127.0.0.2' });

function pageAt(url: string) {
  jsdom.reconfigure({ url });
}

afterEach(() => {
  pageAt(INITIAL_PAGE);
  delete window.__YARELO_INTERNALS__;
});

describe('constructor', () => {
  it.each([
    ['http://h.test:8080', 'http://h.test:8080'],
    ['http://h.test:8080/', 'http://h.test:8080'],
    ['http://h.test:8080//', 'http://h.test:8080/'],
    ['http://h.test:8080/ ', 'http://h.test:8080/ '],
    [' http://h.test/x/', ' http://h.test/x'],
  ])('%j gives the base address %j', (typed, baseUrl) => {
    const client = new ProviderClient(typed, 'u', 'p');
    expect(client).toMatchObject({ baseUrl, username: 'u', password: 'p' });
    expect(client.profileName).toBeUndefined();
    expect(client.profileImage).toBeUndefined();
  });
});

describe('requests in direct mode', () => {
  it('is direct on a page served from localhost', () => {
    expect(window.location.hostname).toBe('localhost');
    expect(isDirectMode()).toBe(true);
  });

  it.each([
    ['authenticate', (c: ProviderClient) => c.authenticate(), 'username=demo&password=secret'],
    [
      'getLiveCategories',
      (c) => c.getLiveCategories(),
      'username=demo&password=secret&action=get_live_categories',
    ],
    ['getLiveStreams()', (c) => c.getLiveStreams(), 'username=demo&password=secret&action=get_live_streams'],
    [
      'getLiveStreams("0")',
      (c) => c.getLiveStreams('0'),
      'username=demo&password=secret&action=get_live_streams&category_id=0',
    ],
    [
      'getLiveStreams(0)',
      (c) => c.getLiveStreams(0),
      'username=demo&password=secret&action=get_live_streams',
    ],
    [
      'getLiveStreams("")',
      (c) => c.getLiveStreams(''),
      'username=demo&password=secret&action=get_live_streams',
    ],
    [
      'getLiveStreams(null)',
      (c) => c.getLiveStreams(null),
      'username=demo&password=secret&action=get_live_streams',
    ],
    [
      'getLiveStreams(undefined)',
      (c) => c.getLiveStreams(undefined),
      'username=demo&password=secret&action=get_live_streams',
    ],
    [
      'getVodCategories',
      (c) => c.getVodCategories(),
      'username=demo&password=secret&action=get_vod_categories',
    ],
    [
      'getVodStreams("12")',
      (c) => c.getVodStreams('12'),
      'username=demo&password=secret&action=get_vod_streams&category_id=12',
    ],
    [
      'getSeriesCategories',
      (c) => c.getSeriesCategories(),
      'username=demo&password=secret&action=get_series_categories',
    ],
    ['getSeries(7)', (c) => c.getSeries(7), 'username=demo&password=secret&action=get_series&category_id=7'],
    [
      'getSeriesInfo(345)',
      (c) => c.getSeriesInfo(345),
      'username=demo&password=secret&action=get_series_info&series_id=345',
    ],
    [
      'getSeriesInfo(undefined)',
      (c) => c.getSeriesInfo(undefined),
      'username=demo&password=secret&action=get_series_info',
    ],
    [
      'getSeriesInfo(null)',
      (c) => c.getSeriesInfo(null),
      'username=demo&password=secret&action=get_series_info',
    ],
  ] as [string, (c: ProviderClient) => Promise<unknown>, string][])(
    '%s sends %s',
    async (_label, call, rawQuery) => {
      await call(new ProviderClient(`${panel.url}/`, 'demo', 'secret'));
      expect(panel.requests.map((r) => [r.method, r.path, r.rawQuery])).toEqual([
        ['GET', '/player_api.php', rawQuery],
      ]);
    },
  );

  it('still sends an empty password, as "password=" with nothing after it', async () => {
    await new ProviderClient(panel.url, 'demo', '').getLiveCategories();
    expect(panel.requests[0].rawQuery).toBe('username=demo&password=&action=get_live_categories');
  });

  it('form-encodes the credentials in the query', async () => {
    await new ProviderClient(panel.url, 'spaced', SPACED).authenticate();
    expect(panel.requests[0].rawQuery).toBe('username=spaced&password=p+a%40s%2Fs%2Bw:rd');
  });

  it('passes the answers on unchanged', async () => {
    const client = new ProviderClient(panel.url, 'demo', 'secret');
    const series = await client.getSeries();
    expect(series.length).toBeGreaterThan(0);
    const info = await client.getSeriesInfo(series[0].series_id);
    expect(Object.keys(info.episodes ?? {})).toEqual(expect.arrayContaining(['10', '2', '1']));
  });

  it.each([
    ['an empty list', '[]', 'application/json', []],
    ['a plain text', 'no lists today', 'text/plain', 'no lists today'],
    ['JSON sent as text/html', '[{"stream_id":1}]', 'text/html', [{ stream_id: 1 }]],
    ['an empty body', '', 'application/json', ''],
  ])('resolves a catalogue call answered with %s', async (_label, body, contentType, expected) => {
    panel.setFaults([{ action: 'get_live_streams', body, contentType }]);
    await expect(new ProviderClient(panel.url, 'demo', 'secret').getLiveStreams()).resolves.toEqual(expected);
  });

  it('rejects a catalogue call answered outside 2xx with the status in the message', async () => {
    panel.setFaults([{ action: 'get_vod_streams', status: 404 }]);
    const failure = await new ProviderClient(panel.url, 'demo', 'secret').getVodStreams().catch((e) => e);
    expect(failure.message).toBe('Request failed with status code 404');
    expect(failure.response.status).toBe(404);
  });

  it.each([
    ['HTTP://127.0.0.1:1', 'Unsupported protocol HTTP:'],
    ['ftp://127.0.0.1:1', 'Unsupported protocol ftp:'],
  ])('refuses %s before anything is sent', async (typed, message) => {
    await expect(new ProviderClient(typed, 'demo', 'secret').getLiveCategories()).rejects.toThrow(message);
  });

  it('requests an address holding a character beyond U+00FF', async () => {
    await new ProviderClient(`${panel.url}/€`, 'demo', 'secret').getLiveCategories().catch(() => {});
    expect(panel.requests.map((r) => r.path)).toEqual(['/%E2%82%AC/player_api.php']);
  });
});

describe('authenticate', () => {
  let errors: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  it('resolves with the login answer of an active account and logs nothing', async () => {
    const answer = await new ProviderClient(panel.url, 'spaced', SPACED).authenticate();
    expect(answer.user_info?.status).toBe('Active');
    expect(errors).not.toHaveBeenCalled();
  });

  it.each([
    [
      'status "active" in lower case',
      '{"user_info":{"status":"active"}}',
      'text/html',
      'Account is not active.',
    ],
    ['an empty user_info', '{"user_info":{}}', 'application/json', 'Account is not active.'],
    ['an empty object', '{}', 'application/json', 'Invalid credentials or server URL.'],
    ['JSON null', 'null', 'application/json', 'Invalid credentials or server URL.'],
    [
      'a list',
      '[{"user_info":{"status":"Active"}}]',
      'application/json',
      'Invalid credentials or server URL.',
    ],
    ['an HTML page', '<html><body>Welcome</body></html>', 'text/html', 'Invalid credentials or server URL.'],
    ['an empty body', '', 'text/html', 'Invalid credentials or server URL.'],
    ['user_info null', '{"user_info":null}', 'application/json', 'Invalid credentials or server URL.'],
  ])('rejects a login answer with %s', async (_label, body, contentType, message) => {
    panel.setFaults([{ action: 'login', body, contentType }]);
    await expect(new ProviderClient(panel.url, 'spaced', SPACED).authenticate()).rejects.toThrow(message);
    expect(errors.mock.calls).toEqual([['Auth Error:', message]]);
  });

  it.each([
    ['an expired account', 'expired', 'secret', 'Account is not active.'],
    ['wrong credentials', 'spaced', 'wrong', 'Account is not active.'],
  ])('rejects %s on the panel', async (_label, username, password, message) => {
    await expect(new ProviderClient(panel.url, username, password).authenticate()).rejects.toThrow(message);
  });

  it('logs only the message of an HTTP failure, never the request or its password', async () => {
    panel.setFaults([{ action: 'login', status: 500 }]);
    const failure = await new ProviderClient(panel.url, 'spaced', SPACED).authenticate().catch((e) => e);
    expect(failure.message).toBe('Request failed with status code 500');
    expect(failure.config).toBeDefined(); // the library's own error, thrown on unchanged
    expect(errors.mock.calls).toEqual([['Auth Error:', 'Request failed with status code 500']]);
    expect(JSON.stringify(errors.mock.calls)).not.toContain('a@s');
  });

  it('fails as a network error when nothing listens', async () => {
    const closed = await startFakePanel();
    const address = closed.url;
    await closed.close();
    await expect(new ProviderClient(address, 'spaced', SPACED).authenticate()).rejects.toThrow(
      'Network Error',
    );
    expect(errors.mock.calls).toEqual([['Auth Error:', 'Network Error']]);
  });
});

describe('relay mode', () => {
  const targetOf = (text: string) => encodeURIComponent(Buffer.from(text, 'latin1').toString('base64'));

  it.each([
    ['127.0.0.2', 'relay'],
    ['localhost', 'direct'],
    ['127.0.0.1', 'direct'],
  ])('a page on %s on another port asks the provider in %s mode', (hostname, mode) => {
    pageAt(`http://${hostname}:${pageHost.port}/app/`);
    expect(isDirectMode()).toBe(mode === 'direct');
  });

  it('sends target first, then the parameters in order, to proxy.php beside the page', async () => {
    pageAt(`${pageHost.url}/app/index.html`);
    pageHost.setFaults([{ path: 'proxy\\.php$', status: 200, body: '[]', contentType: 'application/json' }]);
    const client = new ProviderClient(`${panel.url}/`, 'spaced', SPACED);
    await expect(client.getLiveCategories()).resolves.toEqual([]);
    expect(pageHost.requests.map((r) => [r.path, r.rawQuery])).toEqual([
      [
        '/app/proxy.php',
        `target=${targetOf(`${panel.url}/player_api.php`)}&username=spaced&password=p+a%40s%2Fs%2Bw:rd` +
          '&action=get_live_categories',
      ],
    ]);
    expect(panel.requests).toEqual([]);
  });

  it('resolves proxy.php in the parent folder on a page addressed without its final slash', async () => {
    pageAt(`${pageHost.url}/app`);
    await new ProviderClient(panel.url, 'demo', 'secret').getSeriesInfo(9).catch(() => {});
    expect(pageHost.requests.map((r) => r.path)).toEqual(['/proxy.php']);
    expect(pageHost.requests[0].params.map(([name]) => name)).toEqual([
      'target',
      'username',
      'password',
      'action',
      'series_id',
    ]);
  });

  it('rejects with the relay status when the relay answers outside 2xx', async () => {
    pageAt(`${pageHost.url}/`);
    pageHost.setFaults([
      { path: 'proxy', status: 400, body: '{"error":"No target URL provided"}', contentType: 'text/html' },
    ]);
    const failure = await new ProviderClient(panel.url, 'demo', 'secret').getVodCategories().catch((e) => e);
    expect(failure.message).toBe('Request failed with status code 400');
    expect(failure.response.data).toEqual({ error: 'No target URL provided' });
  });

  it('encodes characters from U+0080 to U+00FF as one byte each in target', async () => {
    pageAt(`${pageHost.url}/`);
    await new ProviderClient(`${panel.url}/café`, 'demo', 'secret').getLiveCategories().catch(() => {});
    const target = pageHost.requests[0].params[0];
    expect(target).toEqual(['target', btoa(`${panel.url}/caf\u00e9/player_api.php`)]);
    expect(Buffer.from(target[1], 'base64').toString('latin1')).toBe(`${panel.url}/café/player_api.php`);
  });

  it('rejects an address with a character beyond U+00FF without any request', async () => {
    pageAt(`${pageHost.url}/`);
    const failure = await new ProviderClient(`${panel.url}/€`, 'demo', 'secret')
      .getLiveCategories()
      .catch((e) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(failure.name).toBe('InvalidCharacterError');
    expect(pageHost.requests).toEqual([]);
    expect(panel.requests).toEqual([]);
  });

  it('asks the provider directly inside the host whatever the page host name', async () => {
    pageAt(`${pageHost.url}/`);
    window.__YARELO_INTERNALS__ = {};
    await new ProviderClient(panel.url, 'demo', 'secret').getLiveCategories();
    expect(panel.requests.map((r) => r.path)).toEqual(['/player_api.php']);
    expect(pageHost.requests).toEqual([]);
  });

  it('chooses the mode afresh at every call', async () => {
    const client = new ProviderClient(panel.url, 'demo', 'secret');
    pageAt(`${pageHost.url}/`);
    await client.getLiveCategories().catch(() => {});
    pageAt(`http://127.0.0.1:${pageHost.port}/`);
    await client.getLiveCategories();
    expect(pageHost.requests.map((r) => r.path)).toEqual(['/proxy.php']);
    expect(panel.requests.map((r) => r.path)).toEqual(['/player_api.php']);
  });
});

describe('stream addresses', () => {
  const client = new ProviderClient('http://127.0.0.1:8080/', 'spaced', SPACED);
  it.each([
    ['live', client.getLiveStreamUrl(123), `http://127.0.0.1:8080/live/spaced/${SPACED}/123.m3u8`],
    ['live, text id', client.getLiveStreamUrl('9a'), `http://127.0.0.1:8080/live/spaced/${SPACED}/9a.m3u8`],
    ['film', client.getVodStreamUrl(55), `http://127.0.0.1:8080/movie/spaced/${SPACED}/55.mp4`],
    [
      'film, undefined',
      client.getVodStreamUrl(55, undefined),
      `http://127.0.0.1:8080/movie/spaced/${SPACED}/55.mp4`,
    ],
    ['film, mkv', client.getVodStreamUrl(55, 'mkv'), `http://127.0.0.1:8080/movie/spaced/${SPACED}/55.mkv`],
    ['episode', client.getSeriesStreamUrl(77), `http://127.0.0.1:8080/series/spaced/${SPACED}/77.mp4`],
    [
      'episode, mkv',
      client.getSeriesStreamUrl(77, 'mkv'),
      `http://127.0.0.1:8080/series/spaced/${SPACED}/77.mkv`,
    ],
  ])('%s', (_label, actual, expected) => {
    expect(actual).toBe(expected);
  });
  it.each(HOSTILE_VALUES)('puts %s in by its text', (_, value, text) => {
    const id = value as ProviderId;
    const extension = value as string;
    const base = 'http://127.0.0.1:8080';
    expect(client.getLiveStreamUrl(id)).toBe(`${base}/live/spaced/${SPACED}/${text}.m3u8`);
    expect(client.getVodStreamUrl(id, extension)).toBe(`${base}/movie/spaced/${SPACED}/${text}.${text}`);
    expect(client.getSeriesStreamUrl(id, extension)).toBe(`${base}/series/spaced/${SPACED}/${text}.${text}`);
  });
});

// The relay script and the folder's web-server file, run by a real Apache with mod_php from
// the built page's folder as shipped, relaying to the fake panel; and the page served from
// that Apache logging in through it.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createServer, type Server } from 'node:http';
import { request as httpsRequest } from 'node:https';
import type { Browser } from 'playwright-core';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startApache, type Apache } from './support/apache';
import { launchChromium } from '../tools/chromium.mjs';
import { openPage } from './support/browser';
import { fillLoginForm } from './support/login';

type Panel = Awaited<ReturnType<typeof startFakePanel>>;

const SPACED = 'p a@s/s+w:rd';
const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
  'access-control-allow-headers': 'Content-Type',
};

let panel: Panel;
let apache: Apache;
let bare: Apache;
let redirector: Server;
let redirectorUrl: string;
let closedUrl: string;
let browser: Browser;

const b64 = (text: string) => Buffer.from(text, 'latin1').toString('base64');
const redirectTo = (address: string) =>
  `${redirectorUrl}/to/${Buffer.from(address, 'latin1').toString('base64url')}/player_api.php`;
// The relay's own address dressed as a provider API, relaying on to the panel.
const relayAsApi = () =>
  `${apache.url}proxy.php/player_api.php?target=${encodeURIComponent(b64(`${panel.url}/player_api.php`))}`;
let markers = 0;
const relayUrl = (query: string, base = apache.url) => `${base}proxy.php${query ? `?${query}` : ''}`;

async function relay(query: string, init: RequestInit = {}, base?: string) {
  const response = await fetch(relayUrl(query, base), { redirect: 'manual', ...init });
  const body = await response.text();
  return { status: response.status, headers: response.headers, body };
}

function expectRelayHeaders(headers: Headers) {
  for (const [name, value] of Object.entries(CORS)) expect(headers.get(name)).toBe(value);
}

function expectJsonError(body: string) {
  const parsed = JSON.parse(body);
  expect(Object.keys(parsed)).toEqual(['error']);
  expect(typeof parsed.error).toBe('string');
  return parsed.error as string;
}

// Answers /once/... with one redirect to the same path on the panel, /away/... with a
// redirect off the provider's API, /to/<Base64url of an address>/... with a redirect to that
// address.
function startRedirector(): Promise<void> {
  redirector = createServer((req, res) => {
    const url = req.url ?? '/';
    if (url.startsWith('/to/')) {
      res.writeHead(302, { Location: Buffer.from(url.split('/')[2], 'base64url').toString('latin1') });
    } else if (url.startsWith('/once/')) {
      res.writeHead(302, { Location: `${panel.url}/${url.slice('/once/'.length)}` });
    } else if (url.startsWith('/away/')) {
      res.writeHead(302, { Location: `${panel.url}/__control/requests` });
    } else if (url.startsWith('/loop/')) {
      res.writeHead(302, { Location: url });
    } else {
      res.writeHead(404);
    }
    res.end();
  });
  return new Promise((done) =>
    redirector.listen(0, '127.0.0.1', () => {
      redirectorUrl = `http://127.0.0.1:${(redirector.address() as { port: number }).port}`;
      done();
    }),
  );
}

beforeAll(async () => {
  panel = await startFakePanel();
  const closed = await startFakePanel();
  closedUrl = closed.url;
  await closed.close();
  await startRedirector();
  [apache, bare, browser] = await Promise.all([
    startApache({ docRoot: 'dist', host: '127.0.0.2', tls: true }),
    startApache({
      docRoot: 'dist',
      host: '127.0.0.3',
      without: ['rewrite', 'headers'],
    }),
    launchChromium(),
  ]);
});

afterAll(async () => {
  await Promise.all([
    apache?.close(),
    bare?.close(),
    browser?.close(),
    panel?.close(),
    new Promise((done) => (redirector ? redirector.close(done) : done(null))),
  ]);
});

beforeEach(() => {
  panel.clearFaults();
  panel.clearRequests();
});

describe('relay script', () => {
  it('answers OPTIONS with 200, the three headers and an empty body, calling nothing', async () => {
    const answer = await relay(`target=${b64(`${panel.url}/player_api.php`)}&username=demo`, {
      method: 'OPTIONS',
    });
    expect(answer.status).toBe(200);
    expectRelayHeaders(answer.headers);
    expect(answer.body).toBe('');
    expect(panel.requests).toEqual([]);
  });

  it.each([
    ['no target', 'username=demo&password=secret'],
    ['no query at all', ''],
    ['an empty target', 'target=&username=demo'],
    ['a target that decodes to nothing', 'target=%3D%3D%3D%3D'],
  ])('answers 400 with the JSON error for %s', async (_label, query) => {
    const answer = await relay(query);
    expect(answer.status).toBe(400);
    expectRelayHeaders(answer.headers);
    expect(answer.headers.get('content-type')).not.toContain('application/json');
    expect(JSON.parse(answer.body)).toEqual({ error: 'No target URL provided' });
    expect(panel.requests).toEqual([]);
  });

  it('requests the decoded address alone when target is the only parameter', async () => {
    const answer = await relay(`target=${encodeURIComponent(b64(`${panel.url}/player_api.php`))}`);
    expect(answer.status).toBe(200);
    expectRelayHeaders(answer.headers);
    expect(answer.headers.get('content-type')).toBe('application/json');
    expect(answer.body).toBe('{"user_info":{"auth":0}}');
    expect(panel.requests.map((r) => [r.method, r.path, r.rawQuery])).toEqual([
      ['GET', '/player_api.php', ''],
    ]);
  });

  it('re-encodes the page query for the provider: "+" stays, ":" becomes %3A', async () => {
    const target = encodeURIComponent(b64(`${panel.url}/player_api.php`));
    const answer = await relay(
      `target=${target}&username=spaced&password=p+a%40s%2Fs%2Bw:rd&action=get_live_categories`,
    );
    expect(answer.status).toBe(200);
    expect(panel.requests.map((r) => r.rawQuery)).toEqual([
      'username=spaced&password=p+a%40s%2Fs%2Bw%3Ard&action=get_live_categories',
    ]);
    expect(panel.requests[0].params).toEqual([
      ['username', 'spaced'],
      ['password', SPACED],
      ['action', 'get_live_categories'],
    ]);
    const direct = await fetch(`${panel.url}/player_api.php?${panel.requests[0].rawQuery}`);
    expect(answer.body).toBe(await direct.text());
  });

  it('appends the parameters behind "&" when the address already holds a query', async () => {
    const target = encodeURIComponent(b64(`${panel.url}/player_api.php?username=demo`));
    const answer = await relay(`target=${target}&password=secret&action=get_vod_categories`);
    expect(answer.status).toBe(200);
    expect(panel.requests.map((r) => r.rawQuery)).toEqual([
      'username=demo&password=secret&action=get_vod_categories',
    ]);
  });

  it('decodes target leniently: padding missing, characters outside Base64 skipped', async () => {
    const encoded = b64(`${panel.url}/player_api.php`).replace(/=+$/, '');
    const query = `target=${encoded.slice(0, 8)}%20*${encoded.slice(8)}&username=demo&password=secret`;
    expect((await relay(query)).status).toBe(200);
    expect(panel.requests.map((r) => r.path)).toEqual(['/player_api.php']);
  });

  it('passes an upstream 404 with an HTML body through as application/json, unchanged', async () => {
    panel.setFaults([
      {
        action: 'get_vod_streams',
        status: 404,
        body: '<html><b>Não</b> found</html>',
        contentType: 'text/html',
      },
    ]);
    const target = b64(`${panel.url}/player_api.php`);
    const answer = await relay(`target=${target}&username=demo&password=secret&action=get_vod_streams`);
    expect(answer.status).toBe(404);
    expectRelayHeaders(answer.headers);
    expect(answer.headers.get('content-type')).toBe('application/json');
    expect(answer.body).toBe('<html><b>Não</b> found</html>');
  });

  it('follows one redirect and passes on the second answer', async () => {
    const target = b64(`${redirectorUrl}/once/player_api.php`);
    const answer = await relay(`target=${target}&username=demo&password=secret&action=get_series_categories`);
    expect(answer.status).toBe(200);
    expect(Array.isArray(JSON.parse(answer.body))).toBe(true);
    expect(panel.requests.map((r) => [r.path, r.rawQuery])).toEqual([
      ['/player_api.php', 'username=demo&password=secret&action=get_series_categories'],
    ]);
  });

  it('handles a POST like a GET: its body is ignored and the upstream request is a GET', async () => {
    const target = b64(`${panel.url}/player_api.php`);
    const answer = await relay(`target=${target}&username=demo&password=secret`, {
      method: 'POST',
      body: 'username=other&action=get_live_streams',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
    expect(answer.status).toBe(200);
    expect(JSON.parse(answer.body).user_info.status).toBe('Active');
    expect(panel.requests.map((r) => [r.method, r.rawQuery])).toEqual([
      ['GET', 'username=demo&password=secret'],
    ]);
  });

  it('passes on no header or cookie of the incoming request', async () => {
    const target = b64(`${panel.url}/player_api.php`);
    await relay(`target=${target}&username=demo&password=secret`, {
      headers: { Cookie: 'session=abc', Authorization: 'Bearer x', 'X-Custom': '1', 'User-Agent': 'page' },
    });
    const headers = panel.requests[0].headers;
    expect(Object.keys(headers).sort()).toEqual(['accept', 'host']);
  });

  it.each([
    ['a file address', 'file:///etc/passwd'],
    ['an ftp address', 'ftp://127.0.0.1/player_api.php'],
    ['a gopher address', 'gopher://127.0.0.1:70/_player_api.php'],
    ['an address without a scheme', '127.0.0.1/player_api.php'],
  ])('refuses %s with 500 and the JSON error', async (_label, address) => {
    const answer = await relay(`target=${b64(address)}`);
    expect(answer.status).toBe(500);
    expectRelayHeaders(answer.headers);
    expectJsonError(answer.body);
    expect(answer.body).not.toContain('root:');
  });

  it.each([
    ['a page that is not the provider API', () => `${panel.url}/__control/requests`],
    ['an address with the API name only in its query', () => `${panel.url}/images/x.png?player_api.php`],
    ['a redirect off the provider API', () => `${redirectorUrl}/away/player_api.php`],
  ])('refuses %s without passing anything on', async (_label, address) => {
    const answer = await relay(`target=${b64(address())}`);
    expect(answer.status).toBe(500);
    expectJsonError(answer.body);
    expect(answer.body).not.toContain('"path"');
    expect(panel.requests).toEqual([]);
  });

  // Each would make the target's server run a script other than its API (the relay itself
  // among them) or send credentials of the caller's choice. The marker travels with every
  // relayed query, so a second run of the relay would show in Apache's log.
  it.each([
    ['a script before the API name', () => `${panel.url}/index.php/player_api.php`],
    ['a script in another letter case', () => `${panel.url}/a/Index.PHP/b/player_api.php`],
    ['a script name spelt with escapes', () => `${panel.url}/index.ph%70/player_api.php`],
    ['a script name as Windows reads it', () => `${panel.url}/index.php.%20/player_api.php`],
    ['the API name twice', () => `${panel.url}/player_api.php/player_api.php`],
    ['the relay itself', () => relayAsApi()],
    ['a user name and password', () => panel.url.replace('://', '://demo:secret@') + '/player_api.php'],
    ['an empty user name', () => panel.url.replace('://', '://@') + '/player_api.php'],
    ['a NUL byte', () => `${panel.url}/a\0b/player_api.php`],
    ['a line feed', () => `${panel.url}/player_api.php?username=a\nb`],
    ['a DEL character', () => `${panel.url}/a\x7f/player_api.php`],
    ['a redirect to a script', () => redirectTo(`${panel.url}/index.php/player_api.php`)],
    ['a redirect to the relay itself', () => redirectTo(relayAsApi())],
    [
      'a redirect with a user name and password',
      () => redirectTo(panel.url.replace('://', '://u:p@') + '/player_api.php'),
    ],
  ])('refuses a target with %s, reaching nothing', async (_label, address) => {
    const marker = `refused-${++markers}`;
    const errorsBefore = (await apache.errorLog()).length;
    const answer = await relay(`target=${encodeURIComponent(b64(address()))}&marker=${marker}`);
    expect(answer.status).toBe(500);
    expectRelayHeaders(answer.headers);
    expectJsonError(answer.body);
    expect(panel.requests).toEqual([]);
    const runs = async () => (await apache.accessLog()).split('\n').filter((line) => line.includes(marker));
    await expect
      .poll(async () => (await runs()).some((line) => line.includes('"GET /proxy.php?target=')))
      .toBe(true);
    expect(await runs()).toHaveLength(1);
    expect((await apache.errorLog()).slice(errorsBefore)).not.toContain('PHP');
  });

  it.each(['/xtream/player_api.php', '/php/player_api.php'])(
    'relays a provider API below the folder %s',
    async (path) => {
      const answer = await relay(`target=${b64(`${panel.url}${path}`)}&username=demo`);
      expect(answer.headers.get('content-type')).toBe('application/json');
      expect(panel.requests.map((r) => [r.path, r.rawQuery])).toEqual([[path, 'username=demo']]);
    },
  );

  it('stops a redirect loop with 500', async () => {
    const answer = await relay(`target=${b64(`${redirectorUrl}/loop/player_api.php`)}`);
    expect(answer.status).toBe(500);
    expect(expectJsonError(answer.body)).toContain('redirects');
  });

  it('answers 500 with the HTTP client error text when the provider is unreachable', async () => {
    const answer = await relay(`target=${b64(`${closedUrl}/player_api.php`)}&username=demo`);
    expect(answer.status).toBe(500);
    expectRelayHeaders(answer.headers);
    expect(expectJsonError(answer.body)).toMatch(/connect/i);
  });
});

describe('web-server file', () => {
  it('adds Access-Control-Allow-Origin to the folder files', async () => {
    const response = await fetch(`${apache.url}index.html`);
    expect(response.status).toBe(200);
    expect(response.headers.get('access-control-allow-origin')).toBe('*');
  });

  it.each(['index.html?x=1&y=2', 'proxy.php?target=abc'])(
    'sends %s asked over https to the same address over http with 301',
    async (path) => {
      const { status, location } = await new Promise<{ status?: number; location?: string }>((done, fail) => {
        const req = httpsRequest(
          `${apache.httpsUrl}${path}`,
          { rejectUnauthorized: false, timeout: 5000 },
          (res) => {
            res.resume();
            done({ status: res.statusCode, location: res.headers.location });
          },
        );
        req.on('timeout', () => req.destroy(new Error('timed out')));
        req.on('error', fail);
        req.end();
      });
      expect(status).toBe(301);
      expect(location).toBe(`${apache.httpsUrl!.replace('https:', 'http:')}${path}`);
    },
  );

  it('causes no error on a server without the rewrite and headers modules', async () => {
    const page = await fetch(`${bare.url}index.html`);
    expect(page.status).toBe(200);
    expect(page.headers.get('access-control-allow-origin')).toBeNull();
    const answer = await relay(
      `target=${b64(`${panel.url}/player_api.php`)}&username=demo&password=secret`,
      {},
      bare.url,
    );
    expect(answer.status).toBe(200);
    expectRelayHeaders(answer.headers);
    expect(await bare.errorLog()).not.toMatch(/htaccess|Invalid command/i);
  });
});

describe('the page on a web server', () => {
  it('logs in through the relay from a host name other than localhost', async () => {
    const { context, page, consoleLines } = await openPage(browser);
    try {
      const pageRequests: string[] = [];
      page.on('request', (req) => pageRequests.push(req.url()));
      await page.goto(apache.url);
      await fillLoginForm(page, { url: `${panel.url}/`, username: 'spaced', password: SPACED });
      await expect.poll(() => panel.requests.length, { timeout: 30_000 }).toBeGreaterThan(0);
      await page
        .getByRole('button', { name: 'Login', exact: true })
        .waitFor({ state: 'detached', timeout: 30_000 });

      const login = panel.requests[0];
      expect([login.method, login.path, login.rawQuery]).toEqual([
        'GET',
        '/player_api.php',
        'username=spaced&password=p+a%40s%2Fs%2Bw%3Ard',
      ]);
      // Asked by the relay on the server's side, not by the browser.
      expect(login.headers.origin).toBeUndefined();
      expect(login.headers['user-agent']).toBeUndefined();
      const target = encodeURIComponent(b64(`${panel.url}/player_api.php`));
      expect(pageRequests).toContain(
        `${apache.url}proxy.php?target=${target}&username=spaced&password=p+a%40s%2Fs%2Bw:rd`,
      );
      expect(pageRequests.filter((url) => url.startsWith(panel.url))).toEqual([]);
      expect(JSON.stringify(consoleLines)).not.toContain('a@s');
    } finally {
      await context.close();
    }
  }, 90_000);
});

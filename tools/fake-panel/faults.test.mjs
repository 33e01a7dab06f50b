// @vitest-environment node
import { request } from 'node:http';
import { describe, expect, it } from 'vitest';
import { startFakePanel } from './server.mjs';
import { demo, getJson, send, setupFakePanel } from './test-support.mjs';

const panel = setupFakePanel();

const SEGMENT = (n) => `/live/demo/secret/10001/seg${String(n).padStart(3, '0')}.ts`;

describe('answer faults', () => {
  it.each([
    [401, 'Unauthorized'],
    [404, 'Not Found'],
    [500, 'Internal Server Error'],
    [503, 'Service Unavailable'],
  ])('sends status %i with its reason as the body', async (status, reason) => {
    panel.setFaults([{ action: 'login', status }]);
    const res = await send(panel.url, demo());
    expect(res.status).toBe(status);
    expect(res.text).toBe(`${status} ${reason}`);
    expect(res.headers['access-control-allow-origin']).toBe('*');
  });

  it.each([
    ['an empty body', { body: '' }, 'application/json', ''],
    [
      'an HTML page',
      { body: '<html><body>panel</body></html>', contentType: 'text/html' },
      'text/html',
      '<html><body>panel</body></html>',
    ],
    ['JSON null', { body: 'null' }, 'application/json', 'null'],
    ['a plain text with status 200', { status: 200, body: 'ok' }, 'application/json', 'ok'],
  ])('replaces the answer by %s', async (_, fault, contentType, text) => {
    panel.setFaults([{ action: 'get_vod_streams', ...fault }]);
    const res = await send(panel.url, demo('&action=get_vod_streams'));
    expect(res.status).toBe(200);
    expect(res.headers['content-type']).toBe(contentType);
    expect(res.text).toBe(text);
  });

  it.each([
    ['get_vod_streams', 'stream_id'],
    ['get_series', 'series_id'],
    ['get_live_categories', 'category_id'],
  ])('sends the %s list as an object keyed by %s', async (action, key) => {
    const { json: list } = await getJson(panel.url, demo(`&action=${action}`));
    panel.setFaults([{ action, asObject: true }]);
    const { json: object } = await getJson(panel.url, demo(`&action=${action}`));
    expect(Array.isArray(object)).toBe(false);
    expect(Object.keys(object)).toEqual(list.map((item) => String(item[key])));
    expect(Object.values(object)).toEqual(list);
  });

  it.each([
    ['get_vod_streams', ''],
    ['get_series', '&category_id=2'],
    ['get_live_categories', ''],
  ])('appends raw values to the %s list%s, also in its object form', async (action, filter) => {
    const { json: list } = await getJson(panel.url, demo(`&action=${action}${filter}`));
    const extra = [{ stream_id: 'odd', name: { toString: 1 } }, ['a list'], 7, null];
    panel.setFaults([{ action, append: extra }]);
    expect((await getJson(panel.url, demo(`&action=${action}${filter}`))).json).toEqual([...list, ...extra]);
    panel.setFaults([{ action, append: extra.slice(0, 1), asObject: true }]);
    const { json: object } = await getJson(panel.url, demo(`&action=${action}${filter}`));
    expect(Object.values(object)).toEqual([...list, extra[0]]);
  });

  it('appends nothing to an answer that is no list', async () => {
    const { text: login } = await send(panel.url, demo());
    panel.setFaults([{ append: [1] }]);
    expect((await send(panel.url, demo())).text).toBe(login);
    expect((await send(panel.url, '/movie/demo/secret/1000001.mp4')).status).toBe(200);
  });

  it('withholds CORS and keeps the answer', async () => {
    panel.setFaults([{ action: 'get_live_categories', noCors: true }]);
    const res = await send(panel.url, demo('&action=get_live_categories'));
    expect(res.status).toBe(200);
    expect(Array.isArray(JSON.parse(res.text))).toBe(true);
    expect(res.headers['access-control-allow-origin']).toBeUndefined();
    expect((await send(panel.url, demo())).headers['access-control-allow-origin']).toBe('*');
  });

  it('matches the action, "login" standing for the call without one', async () => {
    panel.setFaults([
      { action: 'login', status: 500 },
      { action: 'get_vod_streams', status: 502 },
    ]);
    expect((await send(panel.url, demo())).status).toBe(500);
    expect((await send(panel.url, demo('&action=get_vod_streams'))).status).toBe(502);
    expect((await send(panel.url, demo('&action=get_live_streams'))).status).toBe(200);
    expect(
      (await send(panel.url, '/movie/demo/secret/1.mp4', { headers: { Range: 'bytes=0-1' } })).status,
    ).toBe(206);
  });

  it('applies a fault at most `times` times and only after `afterGood` good answers', async () => {
    panel.setFaults([{ path: '\\.ts$', status: 500, afterGood: 2, times: 2 }]);
    const statuses = [];
    for (let n = 0; n < 6; n++) statuses.push((await send(panel.url, SEGMENT(n))).status);
    expect(statuses).toEqual([200, 200, 500, 500, 200, 200]);
    // The playlist does not match the path and is not counted.
    expect((await send(panel.url, '/live/demo/secret/10001.m3u8')).status).toBe(200);
  });

  it('lets the first matching fault decide', async () => {
    panel.setFaults([
      { path: 'seg000', status: 404 },
      { path: '\\.ts$', status: 410 },
    ]);
    expect((await send(panel.url, SEGMENT(0))).status).toBe(404);
    expect((await send(panel.url, SEGMENT(1))).status).toBe(410);
  });

  it('fails the playlist while the segments stay good', async () => {
    panel.setFaults([{ path: '\\.m3u8$', status: 404 }]);
    expect((await send(panel.url, '/live/demo/secret/10001.m3u8')).status).toBe(404);
    expect((await send(panel.url, SEGMENT(0))).status).toBe(200);
  });

  it('replaces a film by a body of its own, whole even for a range request', async () => {
    panel.setFaults([{ path: '^/movie/', body: 'garbage bytes' }]);
    const res = await send(panel.url, '/movie/demo/secret/1000001.mp4', { headers: { Range: 'bytes=0-3' } });
    expect(res.status).toBe(200);
    expect(res.text).toBe('garbage bytes');
    expect(res.headers['content-type']).toBe('video/mp4');
    expect(res.headers['content-range']).toBeUndefined();
  });
});

describe('hanging answers', () => {
  it.each([
    ['a login', { action: 'login', hang: true }, demo()],
    ['a segment', { path: 'seg001\\.ts$', hang: true }, SEGMENT(1)],
  ])('never answers %s and ends it on close', async (_, fault, path) => {
    const own = await startFakePanel();
    own.setFaults([fault]);
    const { hostname, port } = new URL(own.url);
    let answered = false;
    const pending = new Promise((done) => {
      const req = request({ host: hostname, port, path, agent: false }, () => {
        answered = true;
        done('answered');
      });
      req.on('error', (error) => done(error.code));
      req.end();
    });
    // Once the request has arrived, another one still gets its answer.
    while (own.requests.length === 0) await new Promise((r) => setImmediate(r));
    expect((await send(own.url, demo('&action=get_live_categories'))).status).toBe(200);
    expect(answered).toBe(false);
    await own.close();
    expect(await pending).toBe('ECONNRESET');
  });
});

describe('setting faults', () => {
  it.each([
    ['not a list', { status: 500 }],
    ['an unknown field', [{ paht: 'x' }]],
    ['a status out of range', [{ status: 42 }]],
    ['a status of the wrong type', [{ status: '500' }]],
    ['a broken regex', [{ path: '(' }]],
    ['a negative count', [{ afterGood: -1 }]],
    ['a rate too low to send anything', [{ bytesPerSecond: 0 }]],
    ['values to append that are no list', [{ append: { name: 'x' } }]],
    ['null to append', [{ append: null }]],
  ])('refuses %s and keeps the faults it had', async (_, faults) => {
    panel.setFaults([{ action: 'login', status: 500 }]);
    expect(() => panel.setFaults(faults)).toThrow();
    const res = await send(panel.url, '/__control/faults', { method: 'POST', body: JSON.stringify(faults) });
    expect(res.status).toBe(400);
    expect(JSON.parse(res.text).error).toEqual(expect.any(String));
    expect((await send(panel.url, demo())).status).toBe(500);
  });

  it('takes faults and resets over HTTP', async () => {
    const set = await send(panel.url, '/__control/faults', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify([{ action: 'get_series', status: 500 }]),
    });
    expect(set.status).toBe(204);
    expect((await send(panel.url, demo('&action=get_series'))).status).toBe(500);
    expect(panel.requests).toHaveLength(1);
    expect((await send(panel.url, '/__control/reset', { method: 'POST' })).status).toBe(204);
    expect(panel.requests).toHaveLength(0);
    expect((await send(panel.url, demo('&action=get_series'))).status).toBe(200);
  });

  it('ends when cleared', async () => {
    panel.setFaults([{ status: 500 }]);
    expect((await send(panel.url, demo())).status).toBe(500);
    panel.clearFaults();
    expect((await send(panel.url, demo())).status).toBe(200);
  });
});

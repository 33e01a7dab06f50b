import { act, renderHook, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ProviderClient } from '../provider/ProviderClient';
import * as secrets from '../shell/secrets';
import { isSealed, openSecret, sealSecret } from '../shell/secrets';
import {
  emptyHistory,
  type ContinueWatchingRecord,
  type Favorite,
  type PlayRequest,
  type PlayableItem,
  type ViewId,
  type WatchHistory,
} from './types';
import { useWatchHistory } from './useWatchHistory';
import { HOSTILE_VALUES } from '../test-hostile-values';

const client = new ProviderClient('http://127.0.0.1:9', 'demo', 'p a@s/s+w:rd');

interface Setup {
  view?: ViewId;
  history?: WatchHistory;
  favorites?: Favorite[];
  hook?: typeof useWatchHistory;
}

function setup({
  view = 'home',
  history = emptyHistory(),
  favorites = [],
  hook = useWatchHistory,
}: Setup = {}) {
  const requests: PlayRequest[] = [];
  let historyWrites = 0;
  const rendered = renderHook(
    ({ currentView }) => {
      const [favs, setFavorites] = useState<Favorite[]>(favorites);
      const [hist, setHistoryState] = useState<WatchHistory>(history);
      const setHistory: typeof setHistoryState = (update) => {
        historyWrites++;
        setHistoryState(update);
      };
      const actions = hook({
        client,
        currentView,
        favorites: favs,
        setFavorites,
        history: hist,
        setHistory,
        onSelectStream: (request) => requests.push(request),
      });
      return { favorites: favs, history: hist, ...actions };
    },
    { initialProps: { currentView: view } },
  );
  return { ...rendered, requests, writes: () => historyWrites };
}

const channel = (id: number): PlayableItem => ({
  id,
  url: client.getLiveStreamUrl(id),
  title: `Channel ${id}`,
  type: 'hls',
  cover: '',
  series_id: null,
});

const film = (id: number, extension = 'mp4'): PlayableItem => ({
  id,
  url: client.getVodStreamUrl(id, extension),
  title: `Film ${id}`,
  type: 'vod',
  cover: 'http://127.0.0.1/c.png',
  series_id: null,
});

const episode = (id: string): PlayableItem => ({
  id,
  url: client.getSeriesStreamUrl(id, 'mp4'),
  title: `Show - E${id}`,
  type: 'vod',
  cover: 'http://127.0.0.1/e.png',
  series_id: 500,
  series_name: 'Show',
  series_cover: 'http://127.0.0.1/show.png',
});

beforeEach(() => {
  vi.stubGlobal('isSecureContext', true);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('playItem', () => {
  it('requests a channel in clear, records it sealed in front of the channels, and never resumes it', async () => {
    const log = vi.spyOn(console, 'log');
    const cw = [{ ...film(10001), position: 99, duration: 100, last_updated: 1 }] as ContinueWatchingRecord[];
    const { result, requests } = setup({
      view: 'live',
      history: { ...emptyHistory(), continueWatching: cw },
    });
    await act(() => result.current.playItem(channel(10001)));
    await act(() => result.current.playItem(channel(10002)));
    await act(() => result.current.playItem(channel(10001)));

    expect(requests.map((r) => [r.url, r.type, r.position])).toStrictEqual([
      [client.getLiveStreamUrl(10001), 'hls', 0],
      [client.getLiveStreamUrl(10002), 'hls', 0],
      [client.getLiveStreamUrl(10001), 'hls', 0],
    ]);
    const recent = result.current.history.recentChannels;
    expect(recent.map((r) => r.id)).toStrictEqual([10001, 10002]);
    expect(isSealed(recent[0].url)).toBe(true);
    expect(await openSecret(recent[0].url)).toBe(client.getLiveStreamUrl(10001));
    expect(recent[0]).toMatchObject({ title: 'Channel 10001', name: 'Channel 10001', type: 'hls' });
    expect(log).toHaveBeenCalledWith('[HISTORY] Recording channel: Channel 10001');
    expect(log.mock.calls.flat().join('\n')).not.toContain('/live/');

    act(() => requests[0].onProgress(60, 100));
    expect(result.current.history.continueWatching.map((r) => [r.id, r.position])).toStrictEqual([
      [10001, 99],
    ]);
  });

  it('resumes a film at its continue-watching position and logs it', async () => {
    const log = vi.spyOn(console, 'log');
    const cw = [{ ...film(42), position: 600, duration: 1200, last_updated: 1 }] as ContinueWatchingRecord[];
    const { result, requests } = setup({ view: 'vod', history: { ...emptyHistory(), continueWatching: cw } });
    await act(() => result.current.playItem(film(42)));
    expect(requests[0]).toMatchObject({
      id: 42,
      url: client.getVodStreamUrl(42),
      type: 'vod',
      position: 600,
    });
    expect(log).toHaveBeenCalledWith('[PLAYER] Resuming Film 42 at 600s');
    expect(log).toHaveBeenCalledWith('[HISTORY] Recording movie: Film 42');
    expect(result.current.history.recentMovies[0].id).toBe(42);
  });

  it.each([['abc'], [null], [{ seconds: 600 }]])(
    "ignores a continue-watching record whose position is %j: no resume line, the item's own position",
    async (position) => {
      const log = vi.spyOn(console, 'log');
      const cw = [
        { ...film(42), position, duration: 1200, last_updated: 1 },
      ] as unknown as ContinueWatchingRecord[];
      const { result, requests } = setup({
        view: 'vod',
        history: { ...emptyHistory(), continueWatching: cw },
      });
      await act(() => result.current.playItem({ ...film(42), position: 30 }));
      expect(requests[0].position).toBe(30);
      expect(log.mock.calls.some(([line]) => String(line).startsWith('[PLAYER] Resuming'))).toBe(false);
    },
  );

  it.each([
    [5.0, 0],
    [5.1, 1],
  ])('a progress report at %s s stores %i sealed record(s)', async (time, count) => {
    const { result, requests } = setup({ view: 'vod' });
    await act(() => result.current.playItem(film(43, 'mkv')));
    act(() => requests[0].onProgress(time, 100));
    const cw = result.current.history.continueWatching;
    expect(cw).toHaveLength(count);
    if (count) {
      expect(cw[0]).toMatchObject({ id: 43, position: 5.1, duration: 100, title: 'Film 43' });
      expect(await openSecret(cw[0].url)).toBe(client.getVodStreamUrl(43, 'mkv'));
    }
  });

  it('resumes episode 5 where episode 2 was left, records the series and then describes episode 5', async () => {
    const log = vi.spyOn(console, 'log');
    const cw = [
      { ...episode('2'), position: 600, duration: 1200, last_updated: 1 },
    ] as ContinueWatchingRecord[];
    const { result, requests } = setup({
      view: 'series_episodes',
      history: { ...emptyHistory(), continueWatching: cw },
    });
    await act(() => result.current.playItem(episode('5')));
    expect(requests[0]).toMatchObject({ id: '5', url: client.getSeriesStreamUrl('5', 'mp4'), position: 600 });
    expect(result.current.history.recentSeries).toStrictEqual([
      {
        id: '500',
        series_id: '500',
        name: 'Show',
        title: 'Show',
        cover: 'http://127.0.0.1/show.png',
        type: 'series',
        last_played: expect.any(Number),
      },
    ]);
    expect(log).toHaveBeenCalledWith('[HISTORY] Recording series: Show (ID: 500)');

    act(() => requests[0].onProgress(6, 1200));
    expect(result.current.history.continueWatching).toHaveLength(1);
    expect(result.current.history.continueWatching[0]).toMatchObject({
      id: '5',
      title: 'Show - E5',
      position: 6,
    });
    act(() => requests[0].onProgress(1190, 1200));
    act(() => requests[0].onProgress(1195, 1200));
    expect(result.current.history.continueWatching).toStrictEqual([]);
    expect(result.current.history.watchedEpisodes).toStrictEqual(['500']);
  });

  it('rebuilds a stored address that cannot be opened from the record and stores it sealed again', async () => {
    const record = {
      id: 77,
      url: 'sealed1:AAAA',
      title: 'Old film',
      type: 'vod',
      container_extension: 'mkv',
      last_played: 5,
    };
    const { result, requests } = setup({ history: { ...emptyHistory(), recentMovies: [record] } });
    await act(() => result.current.playItem(record));
    expect(requests[0].url).toBe(client.getVodStreamUrl(77, 'mkv'));
    const stored = result.current.history.recentMovies;
    expect(stored).toHaveLength(1);
    expect(await openSecret(stored[0].url)).toBe(client.getVodStreamUrl(77, 'mkv'));
  });

  it('plays a record stored in clear unchanged', async () => {
    const record = { id: 88, url: 'http://127.0.0.1:9/movie/demo/x/88.mp4', title: 'Clear', type: 'vod' };
    const { result, requests } = setup();
    await act(() => result.current.playItem(record));
    expect(requests[0].url).toBe(record.url);
  });

  it('delivers requests in the order of the clicks, both recorded', async () => {
    const { result, requests } = setup({ view: 'vod' });
    const slow = { ...film(1), url: await sealSecret(client.getVodStreamUrl(1)) };
    const fast: PlayableItem = { id: 2, title: 'No address', type: 'vod' };
    await act(async () => {
      await Promise.all([result.current.playItem(slow), result.current.playItem(fast)]);
    });
    expect(requests.map((r) => r.id)).toStrictEqual([1, 2]);
    expect(requests[1].url).toBe(client.getVodStreamUrl(2, 'mp4'));
    expect(result.current.history.recentMovies.map((r) => r.id)).toStrictEqual([2, 1]);
  });
});

describe('fields that hold no text', () => {
  it.each(HOSTILE_VALUES)(
    '%s: requested, logged by its text, recorded and marked',
    async (_, value, text) => {
      const log = vi.spyOn(console, 'log');
      const odd = {
        id: 9,
        title: value,
        name: value,
        url: value,
        cover: value,
        container_extension: value,
        series_name: value,
      } as PlayableItem;
      const cw = [{ id: 9, position: 600, duration: 1200, last_updated: 1 }] as ContinueWatchingRecord[];
      const { result, requests } = setup({
        view: 'vod',
        history: { ...emptyHistory(), continueWatching: cw },
      });
      await act(() => result.current.playItem(odd));
      // An address without text is built from the item's own fields.
      expect(requests[0]).toMatchObject({
        id: 9,
        url: text || client.getVodStreamUrl(9),
        position: 600,
      });
      expect(log).toHaveBeenCalledWith(`[PLAYER] Resuming ${text} at 600s`);
      expect(log).toHaveBeenCalledWith(`[HISTORY] Recording movie: ${text}`);
      act(() => requests[0].onProgress(60, 1200));
      expect(result.current.history.recentMovies.map((r) => r.id)).toStrictEqual([9]);
      expect(result.current.history.continueWatching.map((r) => [r.id, r.position])).toStrictEqual([[9, 60]]);

      await act(() => result.current.playItem({ ...odd, series_id: 500, type: 'vod' }));
      expect(log).toHaveBeenCalledWith(`[HISTORY] Recording series: ${text} (ID: 500)`);

      const event = { stopPropagation: () => {} };
      const [marked, other] = [
        { stream_id: value, name: value } as Favorite,
        { id: 7, name: value } as Favorite,
      ];
      act(() => result.current.toggleFavorite(event, marked));
      act(() => result.current.toggleFavorite(event, other));
      expect(result.current.favorites).toStrictEqual([marked, other]);
      act(() => result.current.toggleFavorite(event, marked));
      expect(result.current.favorites).toStrictEqual([other]);
    },
  );
});

describe('playItem and the render it makes', () => {
  const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
  afterEach(() => {
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = true;
  });

  it('has the record and the request rendered together by the time it resolves', async () => {
    const { result, requests } = setup({ view: 'vod' });
    // Outside act, as in the page: nothing flushes the render but playItem itself.
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
    await result.current.playItem(film(42));
    expect(requests.map((r) => r.id)).toStrictEqual([42]);
    const { recentMovies } = result.current.history;
    expect(recentMovies.map((r) => r.id)).toStrictEqual([42]);
    expect(isSealed(recentMovies[0].url)).toBe(true);
  });
});

describe('playItem without a page key', () => {
  it('still makes the request but records nothing, now or on progress', async () => {
    vi.resetModules();
    vi.stubGlobal('indexedDB', undefined);
    const { useWatchHistory: freshHook } = await import('./useWatchHistory');
    const log = vi.spyOn(console, 'log');
    const { result, requests, writes } = setup({ view: 'vod', hook: freshHook });
    await act(() => result.current.playItem(film(5)));
    expect(requests).toHaveLength(1);
    expect(requests[0].url).toBe(client.getVodStreamUrl(5));
    act(() => requests[0].onProgress(60, 100));
    expect(result.current.history).toStrictEqual(emptyHistory());
    expect(writes()).toBe(0);
    expect(log.mock.calls.flat().some((line) => String(line).startsWith('[HISTORY]'))).toBe(false);
  });
});

describe('protectHistoryUrls', () => {
  it('seals addresses loaded in clear once, keeping every other field and place', async () => {
    const clear = client.getVodStreamUrl(1);
    const history: WatchHistory = {
      ...emptyHistory(),
      continueWatching: [{ id: 1, url: clear, title: 'A', position: 10, duration: 20, last_updated: 3 }],
      recentMovies: [
        { id: 1, url: clear, title: 'A', last_played: 4 },
        { id: 2, title: 'No address', last_played: 5 },
      ],
      recentChannels: [{ id: 3, url: client.getLiveStreamUrl(3), title: 'C', last_played: 6 }],
    };
    const { result, writes } = setup({ history });
    await waitFor(() => expect(isSealed(result.current.history.recentChannels[0].url)).toBe(true));
    const now = result.current.history;
    expect(isSealed(now.continueWatching[0].url)).toBe(true);
    expect(now.continueWatching[0].url).toBe(now.recentMovies[0].url);
    expect(await openSecret(now.continueWatching[0].url)).toBe(clear);
    expect(await openSecret(now.recentChannels[0].url)).toBe(client.getLiveStreamUrl(3));
    expect(now.recentMovies[1]).toBe(history.recentMovies[1]);
    expect(now.continueWatching[0]).toMatchObject({
      id: 1,
      title: 'A',
      position: 10,
      duration: 20,
      last_updated: 3,
    });
    expect(writes()).toBe(1);
    expect(JSON.stringify(now)).not.toContain('p a@s');
  });

  it('does not write a history whose addresses are all sealed', async () => {
    const history: WatchHistory = {
      ...emptyHistory(),
      recentMovies: [{ id: 1, url: await sealSecret(client.getVodStreamUrl(1)), title: 'A', last_played: 4 }],
    };
    const sealing = vi.spyOn(secrets, 'sealSecret');
    const { result, writes } = setup({ history });
    // The hook looks for clear addresses as it mounts; sealing one is its only way to a write.
    expect(sealing).not.toHaveBeenCalled();
    expect(result.current.history).toBe(history);
    expect(writes()).toBe(0);
  });
});

describe('toggleFavorite', () => {
  it('stops the click, removes a marked entry and appends it again at the end', () => {
    const a = { stream_id: 1, name: 'A' };
    const b = { series_id: 2, name: 'B' };
    const { result } = setup({ favorites: [a, b] });
    const event = { stopPropagation: vi.fn() };
    act(() => result.current.toggleFavorite(event, { stream_id: '1', name: 'A listed again' }));
    expect(event.stopPropagation).toHaveBeenCalledTimes(1);
    expect(result.current.favorites).toStrictEqual([b]);
    act(() => result.current.toggleFavorite(event, a));
    expect(result.current.favorites).toStrictEqual([b, a]);
    expect(result.current.favorites[1]).toBe(a);
  });

  it('keeps damaged stored favourites when an entry without identity is marked and unmarked', () => {
    const damaged = [null, 'x', 7];
    const bare = { name: 'No identity' };
    const { result } = setup({ favorites: damaged as never[] });
    const event = { stopPropagation: () => {} };
    act(() => result.current.toggleFavorite(event, bare));
    expect(result.current.favorites).toStrictEqual([...damaged, bare]);
    act(() => result.current.toggleFavorite(event, bare));
    expect(result.current.favorites).toStrictEqual(damaged);
  });

  it('never adds an identity twice when two clicks come from one render', () => {
    const a = { stream_id: 1, name: 'A' };
    const { result } = setup();
    const toggle = result.current.toggleFavorite;
    act(() => {
      toggle({ stopPropagation: () => {} }, a);
      toggle({ stopPropagation: () => {} }, a);
    });
    expect(result.current.favorites).toStrictEqual([a]);
  });
});

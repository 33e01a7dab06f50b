import { describe, expect, it } from 'vitest';
import { ProviderClient } from '../provider/ProviderClient';
import { HOSTILE_VALUES } from '../test-hostile-values';
import {
  CONTINUE_WATCHING_CAP,
  RECENT_LIST_CAP,
  buildItemUrl,
  clearUrls,
  firstSet,
  firstText,
  isLiveItem,
  isSeriesItem,
  isSet,
  itemId,
  makeSeriesSummary,
  withProgress,
  withRecent,
  withSealedUrls,
} from './historyRules';
import {
  emptyHistory,
  type ContinueWatchingRecord,
  type PlayableItem,
  type RecentRecord,
  type ViewId,
} from './types';

const NOW = 1_700_000_000_000;

describe('isSet and firstSet', () => {
  it.each([
    [undefined, false],
    [null, false],
    ['', false],
    [0, false],
    [false, false],
    ['0', true],
    [' ', true],
    [5, true],
    [true, true],
    [[], true],
    [{}, true],
  ])('isSet(%j) is %s', (value, expected) => {
    expect(isSet(value)).toBe(expected);
  });

  it.each([
    [[0, 'b'], 'b'],
    [['a', 'b'], 'a'],
    [['', null, 7], 7],
    [['', 0], 0],
    [[null, ''], ''],
    [[false, undefined], undefined],
  ])('firstSet of %j is %j (else the last value)', (values, expected) => {
    expect(firstSet(...values)).toBe(expected);
  });
});

describe('fields that hold no text', () => {
  const client = new ProviderClient('http://127.0.0.1:9', 'demo', 'secret');

  it.each(HOSTILE_VALUES)('%s: identities and addresses take its text', (_, value, text) => {
    expect(firstText(value)).toBe(text);
    expect(firstText(value, 'next')).toBe(text || 'next');
    expect(itemId({ series_id: value })).toBe(text);
    expect(makeSeriesSummary({ series_id: value, series_name: 'Show' } as PlayableItem)).toMatchObject({
      id: text,
      series_id: text,
    });
    const item = { stream_id: value, container_extension: value } as PlayableItem;
    expect(buildItemUrl(client, item, true, false)).toBe(`http://127.0.0.1:9/live/demo/secret/${text}.m3u8`);
    expect(buildItemUrl(client, item, false, true)).toBe(
      `http://127.0.0.1:9/series/demo/secret/${text}.${text || 'mp4'}`,
    );
  });

  it.each(HOSTILE_VALUES)(
    '%s: history records are made and matched without converting it',
    (_, value, text) => {
      const record = { stream_id: value, title: value, name: value, cover: value };
      let history = withRecent(emptyHistory(), record, 'recentMovies', NOW);
      history = withRecent(history, { stream_id: text, title: 'Again' }, 'recentMovies', NOW + 1);
      expect(history.recentMovies.map((r) => r.title)).toStrictEqual(['Again']);
      history = withProgress(history, record, 60, 100, NOW + 2);
      expect(history.continueWatching).toHaveLength(1);
      expect(withProgress(history, { stream_id: text }, 99, 100, NOW + 3).continueWatching).toStrictEqual([]);
    },
  );
});

describe('itemId', () => {
  it.each([
    [{ stream_id: 12, series_id: 3, id: 4 }, '12'],
    [{ stream_id: 0, series_id: 3, id: 4 }, '3'],
    [{ stream_id: '', series_id: null, id: 'x9' }, 'x9'],
    [{ series_id: '77' }, '77'],
    [{ id: 0 }, ''],
    [{ name: 'nothing' }, ''],
    [null, ''],
    [undefined, ''],
    ['a text', ''],
  ])('%j has identity %j', (item, expected) => {
    expect(itemId(item)).toBe(expected);
  });
});

describe('isSeriesItem and isLiveItem', () => {
  it.each<[PlayableItem, ViewId, boolean, boolean]>([
    [{ id: 1, type: 'hls' }, 'live', false, true],
    [{ id: 1, type: 'vod' }, 'live', false, true],
    [{ id: 1, type: 'live' }, 'favorites', false, true],
    [{ id: 1, type: 'vod' }, 'vod', false, false],
    [{ id: 1, type: 'vod', series_id: 5 }, 'live', true, false],
    [{ id: 1, type: 'series' }, 'home', true, false],
    [{ id: 1, type: 'vod' }, 'series_episodes', true, false],
    [{ id: 1, type: 'live' }, 'series_episodes', false, true],
    [{ id: 1, type: 'vod', series_id: null }, 'home', false, false],
  ])('%j in %s: series %s, live %s', (item, view, series, live) => {
    const isSeries = isSeriesItem(item, view);
    expect(isSeries).toBe(series);
    expect(isLiveItem(item, view, isSeries)).toBe(live);
  });
});

describe('buildItemUrl', () => {
  const client = {
    getLiveStreamUrl: (id: unknown) => `L/${String(id)}.m3u8`,
    getVodStreamUrl: (id: unknown, ext = 'mp4') => `M/${String(id)}.${ext}`,
    getSeriesStreamUrl: (id: unknown, ext = 'mp4') => `S/${String(id)}.${ext}`,
  };
  it.each<[PlayableItem, boolean, boolean, string]>([
    [{ stream_id: 9, id: 1 }, true, false, 'L/9.m3u8'],
    [{ id: 3, container_extension: 'mkv' }, false, true, 'S/3.mkv'],
    [{ id: 3, container_extension: '' }, false, true, 'S/3.mp4'],
    [{ id: 4 }, false, false, 'M/4.mp4'],
  ])('%j (live %s, series %s) gives %s', (item, live, series, expected) => {
    expect(buildItemUrl(client, item, live, series)).toBe(expected);
  });
});

describe('makeSeriesSummary', () => {
  it('names the series and keeps its identity as text', () => {
    const episode = {
      id: '70000103',
      title: 'Pilot',
      series_id: 5000001,
      series_name: 'Amor Rio 1',
      series_cover: 'http://x/c.png',
      cover: 'http://x/e.png',
      url: 'sealed1:abc',
    };
    expect(makeSeriesSummary(episode)).toStrictEqual({
      id: '5000001',
      series_id: '5000001',
      name: 'Amor Rio 1',
      title: 'Amor Rio 1',
      cover: 'http://x/c.png',
      type: 'series',
    });
  });

  it('falls back to the item fields without series fields', () => {
    expect(makeSeriesSummary({ id: 8, name: 'N', title: 'T', cover: 'c' })).toMatchObject({
      id: '8',
      name: 'N',
      title: 'T',
      cover: 'c',
    });
  });
});

describe('withRecent', () => {
  it('puts the record first once, with title, name and time, and caps the list', () => {
    let history = emptyHistory();
    for (let i = 1; i <= RECENT_LIST_CAP + 1; i++) {
      history = withRecent(history, { id: i, name: `Channel ${i}`, type: 'hls' }, 'recentChannels', NOW + i);
    }
    expect(history.recentChannels.map((r) => r.id)).toStrictEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
    history = withRecent(history, { id: 5, name: 'Channel 5' }, 'recentChannels', NOW + 99);
    expect(history.recentChannels.map((r) => r.id)).toStrictEqual([5, 11, 10, 9, 8, 7, 6, 4, 3, 2]);
    expect(history.recentChannels[0]).toStrictEqual({
      id: 5,
      name: 'Channel 5',
      title: 'Channel 5',
      last_played: NOW + 99,
    });
    expect(history.recentMovies).toStrictEqual([]);
  });

  it('matches identities by text form', () => {
    let history = withRecent(emptyHistory(), { id: 7, title: 'A' }, 'recentMovies', NOW);
    history = withRecent(history, { id: '7', title: 'A again' }, 'recentMovies', NOW + 1);
    expect(history.recentMovies).toHaveLength(1);
    expect(history.recentMovies[0].title).toBe('A again');
  });
});

describe('withProgress', () => {
  const film = { id: 42, title: 'Film', type: 'vod', url: 'sealed1:x' };
  const episode = (id: string) => ({ id, title: `E${id}`, type: 'vod', series_id: 500, series_name: 'Show' });

  it.each([
    [5.0, 0],
    [5.1, 1],
  ])('a first report at %s s leaves %i record(s)', (time, count) => {
    const history = withProgress(emptyHistory(), film, time, 100, NOW);
    expect(history.continueWatching).toHaveLength(count);
    if (count) expect(history.continueWatching[0]).toMatchObject({ position: time, duration: 100 });
  });

  it.each([
    [95, 1],
    [95.01, 0],
  ])('a report at %s s of 100 s leaves %i record(s)', (time, count) => {
    const started = withProgress(emptyHistory(), film, 50, 100, NOW);
    const history = withProgress(started, film, time, 100, NOW + 1);
    expect(history.continueWatching).toHaveLength(count);
    if (count) expect(history.continueWatching[0]).toMatchObject({ position: time, last_updated: NOW + 1 });
  });

  it.each([0, -3])('a duration of %s changes nothing', (duration) => {
    const history = emptyHistory();
    expect(withProgress(history, film, 50, duration, NOW)).toBe(history);
  });

  it('returns the same history when a short report changes nothing', () => {
    const history = emptyHistory();
    expect(withProgress(history, film, 3, 100, NOW)).toBe(history);
  });

  it('builds the record from the item with title, name, position, duration and time', () => {
    const history = withProgress(emptyHistory(), { ...film, last_played: 1 }, 600, 1200, NOW);
    expect(history.continueWatching).toStrictEqual([
      {
        id: 42,
        title: 'Film',
        type: 'vod',
        url: 'sealed1:x',
        last_played: 1,
        name: 'Film',
        position: 600,
        duration: 1200,
        last_updated: NOW,
      },
    ]);
  });

  it('removes a finished film and adds nothing to the watched series', () => {
    const started = withProgress(emptyHistory(), film, 600, 1200, NOW);
    const finished = withProgress(started, film, 1190, 1200, NOW + 1);
    expect(finished.continueWatching).toStrictEqual([]);
    expect(finished.watchedEpisodes).toStrictEqual([]);
  });

  it('keeps one record per series and adds the series once when episodes finish', () => {
    let history = withProgress(emptyHistory(), episode('2'), 600, 1200, NOW);
    history = withProgress(history, episode('5'), 30, 1200, NOW + 1);
    expect(history.continueWatching).toHaveLength(1);
    expect(history.continueWatching[0]).toMatchObject({ id: '5', position: 30 });
    history = withProgress(history, episode('5'), 1199, 1200, NOW + 2);
    history = withProgress(history, episode('6'), 1199, 1200, NOW + 3);
    expect(history.continueWatching).toStrictEqual([]);
    expect(history.watchedEpisodes).toStrictEqual(['500']);
  });

  it('keeps the newest 20 records', () => {
    let history = emptyHistory();
    for (let i = 1; i <= CONTINUE_WATCHING_CAP + 1; i++) {
      history = withProgress(history, { id: i, title: `F${i}` }, 10, 100, NOW + i);
    }
    expect(history.continueWatching).toHaveLength(CONTINUE_WATCHING_CAP);
    expect(history.continueWatching[0].id).toBe(21);
    expect(history.continueWatching.at(-1)?.id).toBe(2);
  });

  it('leaves the recent lists untouched', () => {
    const recent = withRecent(emptyHistory(), film, 'recentMovies', NOW);
    const history = withProgress(recent, film, 60, 100, NOW);
    expect(history.recentMovies).toBe(recent.recentMovies);
  });
});

describe('clearUrls and withSealedUrls', () => {
  const isSealed = (value: unknown) => typeof value === 'string' && value.startsWith('sealed1:');
  const record = (id: number, url?: unknown) =>
    ({ id, title: 't', url }) as unknown as ContinueWatchingRecord & RecentRecord;

  it('collects each clear address once and seals every record holding it', () => {
    const history = {
      ...emptyHistory(),
      continueWatching: [record(1, 'http://h/movie/u/p/1.mp4')],
      recentMovies: [record(1, 'http://h/movie/u/p/1.mp4'), record(2, 'sealed1:old'), record(3)],
      recentChannels: [record(4, 'http://h/live/u/p/4.m3u8'), record(5, '')],
      recentSeries: [null as unknown as RecentRecord],
    };
    const found = clearUrls(history, isSealed);
    expect(found).toStrictEqual(['http://h/movie/u/p/1.mp4', 'http://h/live/u/p/4.m3u8']);
    const sealed = withSealedUrls(history, new Map([['http://h/movie/u/p/1.mp4', 'sealed1:one']]));
    expect(sealed.continueWatching[0].url).toBe('sealed1:one');
    expect(sealed.recentMovies.map((r) => r.url)).toStrictEqual(['sealed1:one', 'sealed1:old', undefined]);
    expect(sealed.recentChannels).toBe(history.recentChannels);
    expect(sealed.recentSeries).toBe(history.recentSeries);
  });

  it('gives back the same history when no address is replaced', () => {
    const history = { ...emptyHistory(), recentMovies: [record(2, 'sealed1:old')] };
    expect(clearUrls(history, isSealed)).toStrictEqual([]);
    expect(withSealedUrls(history, new Map([['http://gone', 'sealed1:x']]))).toBe(history);
  });
});

import { act, renderHook, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { setupFakePanel, startGate } from '../../tools/fake-panel/test-support.mjs';
import { ProviderClient } from '../provider/ProviderClient';
import type { CatalogueEntry } from '../provider/types';
import { useCatalogue } from './useCatalogue';
import type { Favorite, ViewId } from './types';

function useHarness(client: ProviderClient, favorites: Favorite[] = []) {
  const [currentView, setCurrentView] = useState<ViewId>('home');
  const catalogue = useCatalogue({ client, currentView, setCurrentView, favorites });
  return { currentView, setCurrentView, ...catalogue };
}

function renderCatalogue(client: ProviderClient, favorites: Favorite[] = []) {
  return renderHook(() => useHarness(client, favorites));
}

const LOAD_ERROR = 'Erro ao carregar biblioteca. Verifique sua conexão ou servidor.';

describe('section loads against the fake panel', () => {
  const panel = setupFakePanel();
  let client: ProviderClient;

  beforeAll(() => {
    client = new ProviderClient(panel.url, 'demo', 'secret');
  });

  it.each<[ViewId, number, number]>([
    ['live', 4, 12],
    ['vod', 4, 15],
    ['series', 4, 6],
  ])(
    '%s: empties, switches, loads categories then entries and selects the first category',
    async (section, cats, items) => {
      const log = vi.spyOn(console, 'log');
      const { result } = renderCatalogue(client);
      act(() => result.current.enterSection(section as 'live'));
      expect(result.current.currentView).toBe(section);
      expect(result.current.isLoading).toBe(true);
      expect(result.current.selectedCategory).toBeNull();
      await waitFor(() => expect(result.current.isLoading).toBe(false));
      expect(result.current.categories).toHaveLength(cats);
      expect(result.current.allItems).toHaveLength(items);
      expect(result.current.selectedCategory).toBe('1');
      expect(result.current.categoryItems.length).toBeGreaterThan(0);
      expect(result.current.categoryItems.every((e) => String(e.category_id ?? e.id) === '1')).toBe(true);
      expect(result.current.visibleItems).toStrictEqual(result.current.categoryItems);
      expect(log).toHaveBeenCalledWith(`Loaded ${section}: ${cats} categories, ${items} items total.`);
      const actions = panel.requests.map((r) => new Map(r.params).get('action'));
      expect(actions).toStrictEqual([
        { live: 'get_live_categories', vod: 'get_vod_categories', series: 'get_series_categories' }[
          section as 'live'
        ],
        { live: 'get_live_streams', vod: 'get_vod_streams', series: 'get_series' }[section as 'live'],
      ]);
      expect(panel.requests.every((r) => !new Map(r.params).has('category_id'))).toBe(true);
    },
  );

  it('puts an entry without category_id in the category equal to its id, and filters by text form', async () => {
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('vod'));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    const orphan = result.current.allItems.find((e) => e.category_id === undefined) as CatalogueEntry;
    expect(orphan.id).toBe(2);
    act(() => result.current.selectCategory(2));
    expect(result.current.selectedCategory).toBe('2');
    expect(result.current.categoryItems.at(-1)).toBe(orphan);
    expect(result.current.categoryItems.every((e) => String(e.category_id ?? e.id) === '2')).toBe(true);
  });

  it('uses an answer keyed by identifiers as the list of its values', async () => {
    panel.setFaults([{ action: 'get_live_streams', asObject: true }]);
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('live'));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.allItems).toHaveLength(12);
    expect(result.current.listError).toBeNull();
  });

  // What a JSON answer can hold where text belongs and the page has no text for.
  const NO_TEXT: unknown[] = [{ toString: 1 }, ['a', { toString: 1 }], { first: { toString: 1 } }];

  it.each(NO_TEXT)('loads, selects and searches a section holding %j in its fields', async (value) => {
    const odd = { stream_id: 9, name: value, title: 'Odd', stream_icon: value, category_id: '1' };
    panel.setFaults([
      { action: 'get_vod_categories', append: [{ category_id: value, category_name: value }] },
      { action: 'get_vod_streams', append: [odd, { stream_id: 10, name: 'Lost', category_id: value }] },
    ]);
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('vod'));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.listError).toBeNull();
    expect(result.current.categories).toHaveLength(5);
    expect(result.current.categoryItems.at(-1)).toStrictEqual(odd);
    act(() => result.current.selectCategory(value));
    expect(result.current.selectedCategory).toBe('');
    expect(result.current.categoryItems.map((e) => e.name)).toStrictEqual(['Lost']);
    act(() => result.current.setSearchText('ODD'));
    await waitFor(() => expect(result.current.visibleItems).toStrictEqual([odd]));
  });

  it.each(NO_TEXT)('opens a series whose details hold %j in their fields', async (value) => {
    const episode = { id: '7', title: value, season: value, episode_num: 2, info: { movie_image: value } };
    const details = { info: { cover: value }, episodes: { 1: [episode] } };
    panel.setFaults([
      { action: 'get_series_info', body: JSON.stringify(details), contentType: 'application/json' },
    ]);
    const { result } = renderCatalogue(client);
    await act(() => result.current.openSeries(5000001, 'Amor', ''));
    expect(result.current.currentView).toBe('series_episodes');
    expect(result.current.episodeList).toStrictEqual([
      { ...episode, series_id: 5000001, series_name: 'Amor', series_cover: undefined },
    ]);
  });

  it('takes an answer that is no list as empty, without an error', async () => {
    panel.setFaults([
      { action: 'get_series_categories', body: '"nothing"', contentType: 'application/json' },
      { action: 'get_series', body: '17', contentType: 'application/json' },
    ]);
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('series'));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.categories).toStrictEqual([]);
    expect(result.current.allItems).toStrictEqual([]);
    expect(result.current.selectedCategory).toBeNull();
    expect(result.current.listError).toBeNull();
  });

  it.each([
    [
      'a failed category request',
      [{ action: 'get_vod_categories', status: 500 }],
      'Request failed with status code 500',
    ],
    [
      'a failed entry request',
      [{ action: 'get_vod_streams', status: 404 }],
      'Request failed with status code 404',
    ],
    [
      'an entry that is not a record',
      [
        {
          action: 'get_vod_streams',
          body: '[{"stream_id":1,"category_id":"1"},null]',
          contentType: 'application/json',
        },
      ],
      'Unexpected entry',
    ],
  ])('%s shows the error with empty lists and logs the message only', async (_, faults, message) => {
    panel.setFaults(faults);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('vod'));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.listError).toBe(LOAD_ERROR);
    expect(result.current.categories).toStrictEqual([]);
    expect(result.current.allItems).toStrictEqual([]);
    const line = error.mock.calls.find((call) => call[0] === 'Failed to load library:');
    expect(line).toHaveLength(2);
    expect(String(line?.[1])).toContain(message);
    expect(JSON.stringify(error.mock.calls)).not.toContain('secret');

    // The retry loads the same section again.
    panel.clearFaults();
    panel.clearRequests();
    act(() => void result.current.loadSection(result.current.currentView));
    expect(result.current.isLoading).toBe(true);
    expect(result.current.listError).toBeNull();
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.allItems).toHaveLength(15);
  });

  it('opens a series with its seasons in key order and the series fields added', async () => {
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('series'));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    let opening!: Promise<void>;
    act(() => {
      opening = result.current.openSeries(5000001, 'Amor Noite 1', '');
    });
    expect(result.current.isLoading).toBe(true);
    expect(result.current.currentView).toBe('series');
    await act(() => opening);
    expect(result.current.currentView).toBe('series_episodes');
    expect(result.current.isLoading).toBe(false);
    expect(result.current.episodeOrigin).toBe('series');
    const list = result.current.episodeList;
    expect(list.map((e) => e.season)).toStrictEqual([1, 1, 1, 2, 2, 10]);
    expect(list.map((e) => e.episode_num)).toStrictEqual([1, 2, 3, 1, 2, 1]);
    expect(list[0]).toMatchObject({ series_id: 5000001, series_name: 'Amor Noite 1' });
    // No cover given: the answer's own cover.
    expect(list[0].series_cover).toMatch(/\/images\/series\/5000001\.png$/);
  });

  it('prefers the cover it was given and remembers a call from elsewhere', async () => {
    const { result } = renderCatalogue(client);
    await act(() => result.current.openSeries('5000002', 'Two', 'http://127.0.0.1/given.png'));
    expect(result.current.currentView).toBe('series_episodes');
    expect(result.current.episodeOrigin).toBe('home');
    expect(result.current.episodeList[0]).toMatchObject({
      series_id: '5000002',
      series_cover: 'http://127.0.0.1/given.png',
    });
  });

  it.each([
    ['an empty episode list', '{"info":{},"episodes":[]}', 'series_episodes', 0],
    ['no episodes', '{"info":{"cover":"c"}}', 'home', 0],
    ['a null answer', 'null', 'home', 0],
  ])('a details answer with %s', async (_, body, view, count) => {
    panel.setFaults([{ action: 'get_series_info', body, contentType: 'application/json' }]);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { result } = renderCatalogue(client);
    await act(() => result.current.openSeries(5000001, 'X', ''));
    expect(result.current.currentView).toBe(view);
    expect(result.current.episodeList).toHaveLength(count);
    expect(result.current.isLoading).toBe(false);
    expect(alert).not.toHaveBeenCalled();
  });

  it.each([
    ['a failed request', { action: 'get_series_info', status: 500 }, 'Request failed with status code 500'],
    [
      'a season that is not a list',
      {
        action: 'get_series_info',
        body: '{"episodes":{"1":[{"id":"1"}],"2":"oops"}}',
        contentType: 'application/json',
      },
      'not a list',
    ],
  ])('%s alerts and keeps the view and the episodes', async (_, fault, message) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderCatalogue(client);
    await act(() => result.current.openSeries(5000001, 'X', ''));
    const before = result.current.episodeList;
    act(() => result.current.setCurrentView('home'));
    panel.setFaults([fault]);
    await act(() => result.current.openSeries(5000002, 'Y', ''));
    expect(alert).toHaveBeenCalledWith('Failed to load episodes');
    expect(result.current.currentView).toBe('home');
    expect(result.current.episodeList).toBe(before);
    expect(result.current.isLoading).toBe(false);
    expect(error.mock.calls.some((call) => call.some((part) => String(part).includes(message)))).toBe(true);
    expect(JSON.stringify(error.mock.calls)).not.toContain('secret');
  });
});

type SectionCall = 'getVodCategories' | 'getVodStreams' | 'getSeriesCategories' | 'getSeries';

/**
 * Watches the client's `method`. The hook handles an answer in promise continuations, with no
 * request or timer in between: once the call that asked for it has settled and the event loop
 * has turned (which first runs every continuation already queued), the hook is done with it.
 */
function watchCalls(client: ProviderClient, method: SectionCall) {
  const spy = vi.spyOn(client, method);
  return {
    spy,
    /** Resolves once the `index`th call (from 0) has settled and the hook has handled its answer. */
    async handled(index = 0) {
      const call = spy.mock.results[index];
      if (!call) throw new Error(`${method} was not called ${index + 1} times`);
      await (call.value as Promise<unknown>).then(
        () => undefined,
        () => undefined,
      );
      await new Promise<void>((turned) => setImmediate(turned));
    },
  };
}

// A panel whose answers are held until the test gives them, so that loads can be made to end
// in any order.
describe('overlapping loads', () => {
  let gated: Awaited<ReturnType<typeof startGate>>;
  let client: ProviderClient;
  const cats = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ category_id: i + 1, category_name: `C${i}` }));
  const entries = (n: number, tag: string) =>
    Array.from({ length: n }, (_, i) => ({ stream_id: i + 1, name: `${tag} ${i}`, category_id: 1 }));

  beforeAll(async () => {
    gated = await startGate();
    client = new ProviderClient(gated.url, 'demo', 'secret');
  });
  afterAll(() => gated.close());

  it('a section load overtaken by a later one neither writes its lists nor ends the spinner', async () => {
    const vodCategories = watchCalls(client, 'getVodCategories');
    const vodStreams = watchCalls(client, 'getVodStreams');
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('vod'));
    const firstCats = await gated.take('get_vod_categories');
    act(() => result.current.setCurrentView('home'));
    act(() => result.current.enterSection('live'));
    const liveCats = await gated.take('get_live_categories');

    // The overtaken load answers first: it does not fetch its entries and changes nothing.
    await act(async () => {
      firstCats.answer(cats(3));
      await vodCategories.handled();
    });
    expect(vodStreams.spy).not.toHaveBeenCalled();
    expect(gated.pending()).not.toContain('get_vod_streams');
    expect(result.current.isLoading).toBe(true);
    expect(result.current.categories).toStrictEqual([]);

    await act(async () => liveCats.answer(cats(2)));
    const liveEntries = await gated.take('get_live_streams');
    await act(async () => liveEntries.answer(entries(4, 'live')));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.currentView).toBe('live');
    expect(result.current.categories).toHaveLength(2);
    expect(result.current.allItems.map((e) => e.name)).toStrictEqual([
      'live 0',
      'live 1',
      'live 2',
      'live 3',
    ]);
  });

  it('an overtaken load that answers last does not overwrite the later lists', async () => {
    const vodStreams = watchCalls(client, 'getVodStreams');
    const { result } = renderCatalogue(client);
    act(() => result.current.enterSection('vod'));
    await act(async () => (await gated.take('get_vod_categories')).answer(cats(1)));
    const slowEntries = await gated.take('get_vod_streams');
    act(() => result.current.enterSection('vod'));
    await act(async () => (await gated.take('get_vod_categories')).answer(cats(2)));
    await act(async () => (await gated.take('get_vod_streams')).answer(entries(2, 'new')));
    await waitFor(() => expect(result.current.isLoading).toBe(false));

    await act(async () => {
      slowEntries.answer(entries(5, 'old'));
      await vodStreams.handled(0);
    });
    expect(result.current.categories).toHaveLength(2);
    expect(result.current.allItems.map((e) => e.name)).toStrictEqual(['new 0', 'new 1']);
    expect(result.current.isLoading).toBe(false);
  });

  it('only the series opened last switches to its episodes', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { result } = renderCatalogue(client);
    let firstOpening!: Promise<void>;
    act(() => {
      firstOpening = result.current.openSeries(1, 'First', '');
    });
    const first = await gated.take('get_series_info');
    act(() => void result.current.openSeries(2, 'Second', ''));
    const second = await gated.take('get_series_info');
    await act(async () => second.answer({ episodes: { 1: [{ id: 'b1' }] } }));
    await waitFor(() => expect(result.current.currentView).toBe('series_episodes'));
    expect(result.current.isLoading).toBe(false);
    act(() => result.current.setCurrentView('home'));

    await act(async () => {
      first.answer({ episodes: { 1: [{ id: 'a1' }, { id: 'a2' }] } });
      await firstOpening;
    });
    expect(result.current.currentView).toBe('home');
    expect(result.current.episodeList.map((e) => e.id)).toStrictEqual(['b1']);
    expect(alert).not.toHaveBeenCalled();
  });

  it('a series load followed by a section entry does not switch the view nor end the section spinner', async () => {
    const { result } = renderCatalogue(client);
    let opening!: Promise<void>;
    act(() => {
      opening = result.current.openSeries(3, 'Third', '');
    });
    const details = await gated.take('get_series_info');
    act(() => result.current.enterSection('live'));
    const liveCats = await gated.take('get_live_categories');
    await act(async () => {
      details.answer({ episodes: { 1: [{ id: 'c1' }] } });
      await opening;
    });
    expect(result.current.currentView).toBe('live');
    expect(result.current.isLoading).toBe(true);
    await act(async () => liveCats.answer([]));
    await act(async () => (await gated.take('get_live_streams')).answer([]));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.currentView).toBe('live');
  });

  it('the favourites card drops a section load still running', async () => {
    const vodCategories = watchCalls(client, 'getVodCategories');
    const vodStreams = watchCalls(client, 'getVodStreams');
    const { result } = renderCatalogue(client, [{ stream_id: 9, name: 'Fav' }]);
    act(() => result.current.enterSection('vod'));
    const vodCats = await gated.take('get_vod_categories');
    act(() => result.current.setCurrentView('home'));
    act(() => result.current.openFavorites());
    expect(result.current.currentView).toBe('favorites');
    expect(result.current.isLoading).toBe(false);
    await act(async () => {
      vodCats.answer(cats(3));
      await vodCategories.handled();
    });
    expect(vodStreams.spy).not.toHaveBeenCalled();
    expect(result.current.categories).toStrictEqual([]);
    expect(result.current.visibleItems).toStrictEqual([{ stream_id: 9, name: 'Fav' }]);
  });

  it.each([
    ['its episodes', { 1: [{ id: 'f1' }] }, 'series_episodes', ['f1'], [] as string[][]],
    ['the alert of its failure', { 1: 'not a season' }, 'favorites', [], [['Failed to load episodes']]],
  ])('the favourites card lets a series load run on to %s', async (_label, episodes, view, ids, alerts) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { result } = renderCatalogue(client, [{ stream_id: 9, name: 'Fav' }]);
    act(() => void result.current.openSeries(4, 'Fourth', ''));
    const held = await gated.take('get_series_info');
    act(() => result.current.openFavorites());
    expect(result.current.currentView).toBe('favorites');
    await act(async () => held.answer({ episodes }));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.currentView).toBe(view);
    expect(result.current.episodeList.map((e) => e.id)).toStrictEqual(ids);
    expect(alert.mock.calls).toStrictEqual(alerts);
  });

  it('a load that ends after unmounting changes nothing', async () => {
    const seriesCategories = watchCalls(client, 'getSeriesCategories');
    const series = watchCalls(client, 'getSeries');
    const log = vi.spyOn(console, 'log');
    const { result, unmount } = renderCatalogue(client);
    act(() => result.current.enterSection('series'));
    const seriesCats = await gated.take('get_series_categories');
    unmount();
    seriesCats.answer(cats(1));
    await seriesCategories.handled();
    expect(series.spy).not.toHaveBeenCalled();
    expect(gated.pending()).toStrictEqual([]);
    expect(log).not.toHaveBeenCalledWith(expect.stringContaining('Loaded series'));
  });
});

describe('search debounce', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('copies the search 400 ms after the last change, and a category click clears it', () => {
    vi.useFakeTimers();
    const client = new ProviderClient('http://127.0.0.1:9', 'demo', 'secret');
    const { result, unmount } = renderCatalogue(client);
    act(() => result.current.setSearchText('a'));
    act(() => vi.advanceTimersByTime(399));
    act(() => result.current.setSearchText('ab'));
    act(() => vi.advanceTimersByTime(399));
    expect(result.current.debouncedSearch).toBe('');
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.debouncedSearch).toBe('ab');

    act(() => result.current.selectCategory(1));
    expect(result.current.searchText).toBe('');
    act(() => vi.advanceTimersByTime(399));
    expect(result.current.debouncedSearch).toBe('ab');
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.debouncedSearch).toBe('');

    act(() => result.current.setSearchText('pending'));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

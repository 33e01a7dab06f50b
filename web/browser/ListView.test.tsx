import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ProviderClient } from '../provider/ProviderClient';
import type { CatalogueEntry, Category, Episode } from '../provider/types';
import { HOSTILE_VALUES } from '../test-hostile-values';
import { ListView } from './ListView';
import { ICON_PLACEHOLDER, POSTER_PLACEHOLDER } from './listRules';
import type { Favorite, ViewId } from './types';
import type { CatalogueState } from './useCatalogue';

const client = new ProviderClient('http://127.0.0.1:9', 'demo', 'secret');

function catalogueOf(overrides: Partial<CatalogueState> = {}): CatalogueState {
  return {
    categories: [],
    selectedCategory: null,
    allItems: [],
    categoryItems: [],
    episodeList: [],
    isLoading: false,
    listError: null,
    searchText: '',
    setSearchText: vi.fn(),
    debouncedSearch: '',
    visibleItems: [],
    episodeOrigin: 'series',
    loadSection: vi.fn(async () => {}),
    selectCategory: vi.fn(),
    openSeries: vi.fn(async () => {}),
    openFavorites: vi.fn(),
    enterSection: vi.fn(),
    ...overrides,
  };
}

function renderList(view: ViewId, catalogue: CatalogueState, favorites: Favorite[] = [], gridMode = true) {
  const props = {
    currentView: view,
    setCurrentView: vi.fn(),
    gridMode,
    setGridMode: vi.fn(),
    catalogue,
    favorites,
    // Stops the click as the real toggle does.
    toggleFavorite: vi.fn((event: { stopPropagation: () => void }, entry: Favorite) => {
      void entry;
      event.stopPropagation();
    }),
    playItem: vi.fn(),
    client,
  };
  const view_ = render(<ListView {...props} />);
  return { ...props, container: view_.container };
}

const channel: CatalogueEntry = {
  stream_id: 10001,
  name: 'Rio TV',
  stream_icon: 'http://127.0.0.1/r.png',
  stream_type: 'live',
};
const film: CatalogueEntry = { stream_id: 1000001, name: 'Mar', stream_icon: '', container_extension: 'mkv' };
const show: CatalogueEntry = { series_id: 5000001, name: 'Amor', cover: 'http://127.0.0.1/a.png' };

describe('ListView', () => {
  it('shows the sidebar with the marked category and selects another on click', () => {
    const categories = [
      { category_id: 1, category_name: 'Ação' },
      { category_id: '2', category_name: 'Drama' },
    ];
    const catalogue = catalogueOf({ categories, selectedCategory: '2' });
    const { container } = renderList('vod', catalogue);
    expect(container.querySelector('.sidebar-header span')?.textContent).toBe('Filmes');
    const items = container.querySelectorAll('.sidebar .list-item');
    expect([...items].map((i) => [i.textContent, i.classList.contains('active')])).toStrictEqual([
      ['Ação', false],
      ['Drama', true],
    ]);
    fireEvent.click(items[0]);
    expect(catalogue.selectCategory).toHaveBeenCalledWith(1);
  });

  it.each<[string, Partial<CatalogueState>, string]>([
    ['the spinner while loading', { isLoading: true, listError: 'x', visibleItems: [film] }, 'Carregando...'],
    ['the error', { listError: 'Erro ao carregar biblioteca.', visibleItems: [film] }, 'Tentar Novamente'],
    ['the empty text of a search', { debouncedSearch: 'zz' }, 'o titulo não é um canal'],
  ])('shows %s first', (_, overrides, text) => {
    renderList('live', catalogueOf(overrides));
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('retries the current view', () => {
    const catalogue = catalogueOf({ listError: 'Erro' });
    renderList('series', catalogue);
    fireEvent.click(screen.getByText('Tentar Novamente'));
    expect(catalogue.loadSection).toHaveBeenCalledWith('series');
  });

  it('requests a channel by its live address and a film by its film address', () => {
    const live = renderList('live', catalogueOf({ visibleItems: [channel] }));
    fireEvent.click(live.container.querySelector('.grid-item')!);
    expect(live.playItem).toHaveBeenCalledWith({
      id: 10001,
      url: client.getLiveStreamUrl(10001),
      title: 'Rio TV',
      type: 'hls',
      cover: 'http://127.0.0.1/r.png',
      series_id: null,
    });
    const vod = renderList('vod', catalogueOf({ visibleItems: [film] }));
    fireEvent.click(vod.container.querySelector('.grid-item')!);
    expect(vod.playItem).toHaveBeenCalledWith({
      id: 1000001,
      url: client.getVodStreamUrl(1000001, 'mkv'),
      title: 'Mar',
      type: 'vod',
      // The first set of stream_icon and cover: neither is, so the last one.
      cover: undefined,
      series_id: null,
    });
  });

  it('opens a series in the series view', () => {
    const catalogue = catalogueOf({ visibleItems: [show] });
    const { container, playItem } = renderList('series', catalogue);
    fireEvent.click(container.querySelector('.grid-item')!);
    expect(catalogue.openSeries).toHaveBeenCalledWith(5000001, 'Amor', 'http://127.0.0.1/a.png');
    expect(playItem).not.toHaveBeenCalled();
  });

  it('plays a favourite channel live, opens a favourite series and plays anything else as a film', () => {
    const favorites = [channel, show, film];
    const catalogue = catalogueOf({ visibleItems: favorites });
    const { container, playItem } = renderList('favorites', catalogue, favorites, false);
    expect(container.querySelector('.sidebar-header span')?.textContent).toBe('Favoritos');
    const cells = container.querySelectorAll('.items-list > .list-item');
    fireEvent.click(cells[0]);
    expect(playItem).toHaveBeenLastCalledWith(
      expect.objectContaining({ url: client.getLiveStreamUrl(10001), type: 'hls' }),
    );
    fireEvent.click(cells[1]);
    expect(catalogue.openSeries).toHaveBeenCalledWith(5000001, 'Amor', 'http://127.0.0.1/a.png');
    fireEvent.click(cells[2]);
    expect(playItem).toHaveBeenLastCalledWith(
      expect.objectContaining({ url: client.getVodStreamUrl(1000001, 'mkv'), type: 'vod' }),
    );
    expect(playItem).toHaveBeenCalledTimes(2);
  });

  it('marks favourites, and the star does not open the cell', () => {
    const { container, toggleFavorite, playItem } = renderList(
      'vod',
      catalogueOf({ visibleItems: [film, { ...film, stream_id: 7, name: 'Other' }] }),
      [{ stream_id: '1000001' }],
    );
    const stars = container.querySelectorAll('button.fav-btn');
    expect([...stars].map((s) => s.classList.contains('active'))).toStrictEqual([true, false]);
    expect(stars[0].querySelector('svg')?.getAttribute('fill')).toBe('currentColor');
    expect(stars[1].querySelector('svg')?.getAttribute('fill')).toBe('none');
    fireEvent.click(stars[1]);
    expect(toggleFavorite).toHaveBeenCalledTimes(1);
    expect(toggleFavorite.mock.calls[0][1]).toMatchObject({ stream_id: 7 });
    expect(playItem).not.toHaveBeenCalled();
  });

  it('replaces a broken poster once by the No+Cover placeholder; the list image has no fallback', () => {
    const grid = renderList('vod', catalogueOf({ visibleItems: [film] }));
    const cover = grid.container.querySelector('img.cover') as HTMLImageElement;
    expect(cover.getAttribute('src')).toMatch(/300x450\.png\?text=Mar$/);
    expect(cover.alt).toBe('Mar');
    fireEvent.error(cover);
    expect(cover.getAttribute('src')).toMatch(/300x450\.png\?text=No\+Cover$/);
    fireEvent.error(cover);
    expect(cover.getAttribute('src')).toMatch(/No\+Cover$/);

    const list = renderList('vod', catalogueOf({ visibleItems: [film] }), [], false);
    const logo = list.container.querySelector('img.logo') as HTMLImageElement;
    expect(logo.getAttribute('src')).toMatch(/50x50\.png\?text=None$/);
    expect(logo.getAttribute('alt')).toBe('');
  });

  it('replaces every broken poster of a full grid when they fail together, and keeps the others', () => {
    const entries: CatalogueEntry[] = Array.from({ length: 300 }, (_, i) => ({
      stream_id: 1000001 + i,
      name: `Filme ${i}`,
      stream_icon: i % 5 === 4 ? '' : `http://127.0.0.1/images/vod/${i}.png`,
    }));
    const { container } = renderList('vod', catalogueOf({ visibleItems: entries }));
    const covers = [...container.querySelectorAll<HTMLImageElement>('img.cover')];
    expect(covers).toHaveLength(300);
    const broken = covers.filter((_, i) => i % 5 === 4);
    for (const cover of broken) fireEvent.error(cover);
    expect(broken.every((cover) => /No\+Cover$/.test(cover.getAttribute('src') ?? ''))).toBe(true);
    expect(covers[0].getAttribute('src')).toBe('http://127.0.0.1/images/vod/0.png');
  });

  it('shows each entry of a new list in full when it takes the place of another', () => {
    const first: CatalogueEntry[] = [
      { stream_id: 1, name: 'Um', stream_icon: 'http://127.0.0.1/images/vod/1.png' },
      { stream_id: 2, name: 'Dois', stream_icon: 'http://127.0.0.1/images/vod/2.png' },
    ];
    const second: CatalogueEntry[] = [
      { stream_id: 3, name: 'Três', stream_icon: 'http://127.0.0.1/images/vod/3.png' },
      { stream_id: 2, name: 'Dois', stream_icon: 'http://127.0.0.1/images/vod/2.png' },
    ];
    const props = renderList('vod', catalogueOf({ visibleItems: first }), [second[0]]);
    const { container } = props;
    const oldCovers = [...container.querySelectorAll<HTMLImageElement>('img.cover')];
    fireEvent.error(oldCovers[0]);
    fireEvent.error(oldCovers[1]);
    render(<ListView {...props} catalogue={catalogueOf({ visibleItems: second })} />, { container });

    const cells = [...container.querySelectorAll('.grid-item')];
    const covers = cells.map((cell) => cell.querySelector('img.cover') as HTMLImageElement);
    expect(cells.map((cell) => cell.querySelector('.title-overlay')?.textContent)).toStrictEqual([
      'Três',
      'Dois',
    ]);
    // Another picture: its own address in a new element, never the poster or the failure of the
    // entry before. The same picture keeps its element and its failure.
    expect(covers[0].getAttribute('src')).toBe('http://127.0.0.1/images/vod/3.png');
    expect(covers[0].alt).toBe('Três');
    expect(covers[0]).not.toBe(oldCovers[0]);
    expect(covers[1]).toBe(oldCovers[1]);
    expect(covers[1].getAttribute('src')).toMatch(/No\+Cover$/);
    expect(cells.map((cell) => cell.querySelector('.fav-btn')?.className)).toStrictEqual([
      'fav-btn active',
      'fav-btn',
    ]);
    fireEvent.click(cells[0]);
    expect(props.playItem.mock.calls[0][0]).toMatchObject({ id: 3, title: 'Três' });
  });

  it('switches the layout with the two buttons', () => {
    const { container, setGridMode } = renderList('vod', catalogueOf());
    const [listButton, gridButton] = container.querySelectorAll('.main-content > .sidebar-header button');
    fireEvent.click(listButton);
    fireEvent.click(gridButton);
    expect(setGridMode.mock.calls).toStrictEqual([[false], [true]]);
    expect(container.querySelector('.list-container > .items-grid')).toBeTruthy();
  });

  describe('episode list', () => {
    const episodes: Episode[] = [
      {
        id: '11',
        title: '',
        season: 1,
        episode_num: 3,
        info: {},
        series_id: 50,
        series_name: 'S',
        series_cover: 'sc',
      },
      {
        id: '12',
        title: 'Named',
        season: 2,
        episode_num: 1,
        container_extension: 'mkv',
        info: { movie_image: 'http://127.0.0.1/still.png' },
        series_id: 50,
        series_name: 'S',
        series_cover: 'sc',
      },
    ];

    it('has no sidebar, search or layout switch, and goes back to where it was opened from', () => {
      const { container, setCurrentView } = renderList(
        'series_episodes',
        catalogueOf({ episodeList: episodes, episodeOrigin: 'home' }),
      );
      expect(container.querySelector('.sidebar')).toBeNull();
      expect(container.querySelector('input')).toBeNull();
      expect(screen.getByText('Episódios')).toBeTruthy();
      fireEvent.click(container.querySelector('.main-content svg')!);
      expect(setCurrentView).toHaveBeenCalledWith('home');
    });

    it('shows S<season> E<num> for an untitled episode and the still only in the grid', () => {
      const grid = renderList('series_episodes', catalogueOf({ episodeList: episodes }));
      expect([...grid.container.querySelectorAll('.details')].map((d) => d.textContent)).toStrictEqual([
        'S1 E3',
        'Named',
      ]);
      const images = grid.container.querySelectorAll('img.cover');
      expect(images).toHaveLength(1);
      expect(images[0].getAttribute('alt')).toBe('cover');
      fireEvent.error(images[0]);
      expect((images[0] as HTMLImageElement).style.display).toBe('none');
      const list = renderList('series_episodes', catalogueOf({ episodeList: episodes }), [], false);
      expect(list.container.querySelectorAll('img')).toHaveLength(0);
    });

    it('requests an episode by its series address with the series fields', () => {
      const { container, playItem } = renderList('series_episodes', catalogueOf({ episodeList: episodes }));
      const cells = container.querySelectorAll('.grid-item');
      fireEvent.click(cells[0]);
      fireEvent.click(cells[1]);
      expect(playItem.mock.calls).toStrictEqual([
        [
          {
            id: '11',
            url: client.getSeriesStreamUrl('11'),
            title: 'S1 E3',
            type: 'vod',
            cover: 'sc',
            series_id: 50,
            series_name: 'S',
            series_cover: 'sc',
          },
        ],
        [
          {
            id: '12',
            url: client.getSeriesStreamUrl('12', 'mkv'),
            title: 'Named',
            type: 'vod',
            cover: 'http://127.0.0.1/still.png',
            series_id: 50,
            series_name: 'S',
            series_cover: 'sc',
          },
        ],
      ]);
    });
  });
});

describe('fields that hold no text', () => {
  const orElse = (text: string, fallback: string) => (text === '' ? fallback : text);

  it.each(HOSTILE_VALUES)('%s: the categories and entries show its text, and play', (_, value, text) => {
    const categories = [
      { category_id: value, category_name: value, name: 'Extras' },
      { category_id: 1, category_name: 'Ação' },
    ] as Category[];
    const odd = {
      stream_id: 5,
      name: value,
      title: 'Odd',
      stream_icon: value,
      cover: value,
      container_extension: value,
      rating: value,
    } as CatalogueEntry;
    const label = orElse(text, 'Odd');
    const catalogue = catalogueOf({ categories, visibleItems: [odd, film] });
    for (const gridMode of [true, false]) {
      const { container, playItem, toggleFavorite } = renderList('vod', catalogue, [odd], gridMode);
      const sidebar = [...container.querySelectorAll('.sidebar .list-item')];
      expect(sidebar.map((item) => item.textContent)).toStrictEqual([orElse(text, 'Extras'), 'Ação']);
      fireEvent.click(sidebar[0]);
      // null is not set: the category's `id` stands in.
      expect(catalogue.selectCategory).toHaveBeenLastCalledWith(value ?? undefined);

      const cell = container.querySelector(gridMode ? '.grid-item' : '.items-list > .list-item')!;
      expect(cell.textContent).toBe(label);
      const image = cell.querySelector('img')!;
      const placeholder = gridMode ? POSTER_PLACEHOLDER(label) : ICON_PLACEHOLDER;
      expect(image.getAttribute('src')).toBe(orElse(text, placeholder));
      expect(image.getAttribute('alt')).toBe(gridMode ? label : '');
      fireEvent.click(cell);
      expect(playItem).toHaveBeenLastCalledWith({
        id: 5,
        url: client.getVodStreamUrl(5, text || undefined),
        title: label,
        type: 'vod',
        cover: text || undefined,
        series_id: null,
      });
      const star = cell.querySelector('button.fav-btn')!;
      expect(star.className).toBe('fav-btn active');
      fireEvent.click(star);
      expect(toggleFavorite.mock.calls[0][1]).toBe(odd);
    }
  });

  it.each(HOSTILE_VALUES)('%s: an episode shows its text and plays', (_, value, text) => {
    const episode = {
      id: value,
      title: value,
      season: value,
      episode_num: value,
      container_extension: value,
      info: { movie_image: value },
      series_id: 50,
      series_name: 'S',
      series_cover: 'sc',
    } as Episode;
    const { container, playItem } = renderList('series_episodes', catalogueOf({ episodeList: [episode] }));
    const title = orElse(text, `S${text} E${text}`);
    expect(container.querySelector('.grid-item .details')?.textContent).toBe(title);
    expect(container.querySelector('.grid-item img')?.getAttribute('src') ?? '').toBe(text);
    fireEvent.click(container.querySelector('.grid-item')!);
    expect(playItem).toHaveBeenCalledWith({
      id: value,
      url: client.getSeriesStreamUrl(text, text || undefined),
      title,
      type: 'vod',
      cover: orElse(text, 'sc'),
      series_id: 50,
      series_name: 'S',
      series_cover: 'sc',
    });
  });
});

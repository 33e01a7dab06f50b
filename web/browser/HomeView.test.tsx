import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HomeView, type HomeViewProps } from './HomeView';
import { HOVER_SCROLL_INTERVAL_MS, HOVER_SCROLL_STEP_PX } from './hoverScroll';
import { POSTER_PLACEHOLDER } from './listRules';
import { HOSTILE_VALUES } from '../test-hostile-values';
import { emptyHistory, type ContinueWatchingRecord, type RecentRecord, type WatchHistory } from './types';

function setup(history: Partial<WatchHistory> = {}) {
  const props = {
    header: <div className="dashboard-header">header</div>,
    history: { ...emptyHistory(), ...history },
    catalogue: { enterSection: vi.fn(), openFavorites: vi.fn(), openSeries: vi.fn() },
    setCurrentView: vi.fn(),
    playItem: vi.fn(),
  } satisfies HomeViewProps;
  const view = render(<HomeView {...props} />);
  return { props, ...view };
}

const film: ContinueWatchingRecord = {
  id: 7,
  stream_id: 7,
  url: 'sealed',
  title: 'The Film',
  name: 'The Film',
  type: 'vod',
  cover: 'http://127.0.0.1/film.png',
  position: 600,
  duration: 1200,
  last_updated: 1,
};

const episode: ContinueWatchingRecord = {
  id: 901,
  series_id: 55,
  series_name: 'The Series',
  series_cover: 'http://127.0.0.1/series.png',
  title: 'Episode 2',
  name: 'Episode 2',
  type: 'vod',
  position: 10,
  duration: 100,
  last_updated: 2,
};

const channel: RecentRecord = {
  id: 3,
  stream_id: 3,
  title: 'News',
  name: 'News',
  type: 'hls',
  icon: 'http://127.0.0.1/icon.png',
  cover: 'http://127.0.0.1/cover.png',
  last_played: 3,
};

const seriesRecord: RecentRecord = {
  id: '55',
  series_id: '55',
  name: 'The Series',
  title: 'The Series',
  cover: 'http://127.0.0.1/series.png',
  type: 'series',
  last_played: 4,
};

function cardOf(title: string): HTMLElement {
  const card = screen
    .getAllByText(title, { selector: '.card-title' })
    .map((node) => node.closest('.mini-card') as HTMLElement)[0];
  if (!card) throw new Error(`no card ${title}`);
  return card;
}

describe('HomeView layout', () => {
  it('shows the heading, the five cards in order and no carousel for an empty history', () => {
    const { container } = setup();
    expect(screen.getByRole('heading', { level: 2, name: 'Painel' })).toBeTruthy();
    const cards = [...container.querySelectorAll('.categories-grid > .category-card')];
    expect(cards.map((card) => card.querySelector('h3')?.textContent)).toEqual([
      'TV ao Vivo',
      'Filmes',
      'Séries',
      'Favoritos',
      'Configurações',
    ]);
    cards.forEach((card) => expect(card.querySelector('svg')?.getAttribute('width')).toBe('48'));
    expect(container.querySelector('.carousel-container')).toBeNull();
    const row = container.querySelector('.dashboard-content > .sections-row');
    expect(row).not.toBeNull();
    expect(row?.children).toHaveLength(0);
    expect(container.querySelector('.dashboard-container > .dashboard-header')).not.toBeNull();
  });

  it.each([
    ['TV ao Vivo', (p: HomeViewProps) => expect(p.catalogue.enterSection).toHaveBeenCalledWith('live')],
    ['Filmes', (p: HomeViewProps) => expect(p.catalogue.enterSection).toHaveBeenCalledWith('vod')],
    ['Séries', (p: HomeViewProps) => expect(p.catalogue.enterSection).toHaveBeenCalledWith('series')],
    ['Favoritos', (p: HomeViewProps) => expect(p.catalogue.openFavorites).toHaveBeenCalledTimes(1)],
    ['Configurações', (p: HomeViewProps) => expect(p.setCurrentView).toHaveBeenCalledWith('settings')],
  ])('the card "%s" makes its call', (label, check) => {
    const { props, container } = setup();
    const grid = container.querySelector('.categories-grid') as HTMLElement;
    fireEvent.click(within(grid).getByText(label));
    check(props);
    const calls =
      vi.mocked(props.catalogue.enterSection).mock.calls.length +
      vi.mocked(props.catalogue.openFavorites).mock.calls.length +
      vi.mocked(props.setCurrentView).mock.calls.length;
    expect(calls).toBe(1);
    expect(props.playItem).not.toHaveBeenCalled();
  });

  it.each([
    ['continueWatching', { continueWatching: [film] }, ['Continuar Assistindo']],
    ['recentChannels', { recentChannels: [channel] }, ['Canais']],
    ['recentMovies', { recentMovies: [{ ...film, last_played: 1 }] }, ['Filmes']],
    ['recentSeries', { recentSeries: [seriesRecord] }, ['Séries']],
    [
      'all four',
      {
        continueWatching: [film],
        recentChannels: [channel],
        recentMovies: [{ ...film, last_played: 1 }],
        recentSeries: [seriesRecord],
      },
      ['Continuar Assistindo', 'Canais', 'Filmes', 'Séries'],
    ],
  ] as [string, Partial<WatchHistory>, string[]][])(
    'with %s filled shows only its carousels',
    (_, history, headings) => {
      const { container } = setup(history);
      const sections = [...container.querySelectorAll('.home-section')];
      expect(sections.map((section) => section.querySelector('.section-header h3')?.textContent)).toEqual(
        headings,
      );
      sections.forEach((section) => expect(section.querySelector('.carousel-container')).not.toBeNull());
      const row = container.querySelector('.sections-row') as HTMLElement;
      const inRow = [...row.querySelectorAll(':scope > .home-section h3')].map((h) => h.textContent);
      expect(inRow).toEqual(headings.filter((heading) => heading !== 'Continuar Assistindo'));
    },
  );

  it('puts the continue-watching section full width above the row, with wide zones; recent zones are small', () => {
    const { container } = setup({ continueWatching: [film], recentMovies: [{ ...film, last_played: 1 }] });
    const full = container.querySelector('.dashboard-content > .home-section.full-width') as HTMLElement;
    expect(full.style.marginTop).toBe('40px');
    expect(full.nextElementSibling?.className).toBe('sections-row');
    const zones = (scope: Element) =>
      [...scope.querySelectorAll('.hover-zone')].map((zone) => zone.className);
    expect(zones(full)).toEqual(['hover-zone left', 'hover-zone right']);
    expect(zones(container.querySelector('.sections-row') as Element)).toEqual([
      'hover-zone left small',
      'hover-zone right small',
    ]);
    const children = [...(full.querySelector('.carousel-container') as Element).children].map(
      (c) => c.className,
    );
    expect(children).toEqual(['hover-zone left', 'hover-zone right', 'carousel-track']);
  });
});

describe('HomeView cards', () => {
  it.each([
    [600, 1200, '50%'],
    [30, 0, '3000%'],
    [30, undefined, '3000%'],
    [1, 3, `${(1 / 3) * 100}%`],
  ])('a record at %s s of %s s has a progress bar of %s', (position, duration, width) => {
    const record = { ...film, position, duration } as ContinueWatchingRecord;
    setup({ continueWatching: [record] });
    const bar = cardOf('The Film').querySelector('.progress-bar') as HTMLElement;
    expect(bar.style.width).toBe(width);
  });

  it('shows an episode under its series name and a film as "Filme"', () => {
    setup({ continueWatching: [episode, film] });
    const episodeCard = cardOf('The Series');
    expect(episodeCard.querySelector('.card-subtitle')?.textContent).toBe('Episode 2');
    expect(episodeCard.querySelector('img')?.getAttribute('alt')).toBe('Episode 2');
    expect(episodeCard.querySelector('img')?.getAttribute('src')).toBe('http://127.0.0.1/series.png');
    const filmCard = cardOf('The Film');
    expect(filmCard.querySelector('.card-subtitle')?.textContent).toBe('Filme');
    expect(filmCard.querySelector('img')?.getAttribute('src')).toBe('http://127.0.0.1/film.png');
    // Subtitle inside the overlay, bar after it.
    expect([...filmCard.children].map((c) => c.className)).toEqual(['', 'card-overlay', 'progress-bar']);
  });

  it("uses a channel's icon before its cover, and the placeholder when a record has no image", () => {
    const bare = { id: 4, title: 'Sem Capa & Co', name: 'Sem Capa & Co', type: 'hls', last_played: 1 };
    setup({ recentChannels: [channel, bare], recentMovies: [{ ...bare, id: 5, cover: '' }] });
    expect(cardOf('News').querySelector('img')?.getAttribute('src')).toBe('http://127.0.0.1/icon.png');
    expect(cardOf('News').querySelector('.card-subtitle')).toBeNull();
    expect(cardOf('News').querySelector('.progress-bar')).toBeNull();
    const placeholder = POSTER_PLACEHOLDER('Sem Capa & Co');
    expect(placeholder).toMatch(/^https:\/\/[^/]+\/300x450\.png\?text=Sem%20Capa%20%26%20Co$/);
    const bareCards = screen.getAllByAltText('Sem Capa & Co');
    expect(bareCards.map((img) => img.getAttribute('src'))).toEqual([placeholder, placeholder]);
  });

  it('plays continue-watching, channel and film records and opens a recent series', () => {
    const movie = { ...film, id: 8, stream_id: 8, title: 'Other Film', name: 'Other Film', last_played: 1 };
    const { props } = setup({
      continueWatching: [film],
      recentChannels: [channel],
      recentMovies: [movie],
      recentSeries: [
        seriesRecord,
        { ...seriesRecord, id: undefined, series_id: 66, title: 'Old', cover: '' },
      ],
    });
    fireEvent.click(cardOf('The Film'));
    fireEvent.click(cardOf('News'));
    fireEvent.click(cardOf('Other Film'));
    expect(props.playItem.mock.calls).toEqual([[film], [channel], [movie]]);
    fireEvent.click(screen.getAllByText('The Series', { selector: '.card-title' })[0].closest('.mini-card')!);
    fireEvent.click(cardOf('Old'));
    expect(props.catalogue.openSeries.mock.calls).toEqual([
      ['55', 'The Series', 'http://127.0.0.1/series.png'],
      [66, 'Old', ''],
    ]);
    expect(props.playItem).toHaveBeenCalledTimes(3);
  });

  it.each(HOSTILE_VALUES)('%s in the fields of stored records shows its text', (_, value, text) => {
    const odd = { title: value, series_name: value, cover: value, icon: value, series_cover: value };
    const { props } = setup({
      continueWatching: [
        { ...odd, id: 1, position: value, duration: value, last_updated: 1 } as ContinueWatchingRecord,
      ],
      recentChannels: [{ ...odd, id: 2, last_played: 1 } as RecentRecord],
      recentMovies: [{ ...odd, id: 3, last_played: 1 } as RecentRecord],
      recentSeries: [{ ...odd, id: 4, last_played: 1 } as RecentRecord],
    });
    const cards = [...document.querySelectorAll<HTMLElement>('.mini-card')];
    expect(cards.map((card) => card.querySelector('.card-title')?.textContent)).toStrictEqual([
      text,
      text,
      text,
      text,
    ]);
    // An image address is taken from text only, not from a number.
    const image = POSTER_PLACEHOLDER(text);
    expect(cards.map((card) => card.querySelector('img')?.getAttribute('src'))).toStrictEqual([
      image,
      image,
      image,
      image,
    ]);
    expect(cards[0].querySelector('.card-subtitle')?.textContent).toBe(text === '' ? 'Filme' : text);
    expect(cards[0].querySelector<HTMLElement>('.progress-bar')?.style.width).toBe(
      typeof value === 'number' && value > 0 ? '100%' : '0%',
    );
    fireEvent.click(cards[3]);
    expect(props.catalogue.openSeries).toHaveBeenCalledWith(4, text, value);
  });

  it('skips stored records that are not objects and still shows the rest', () => {
    const broken = [null, 'text', 5, channel] as unknown as RecentRecord[];
    const { container } = setup({ recentChannels: broken });
    expect(container.querySelectorAll('.mini-card')).toHaveLength(1);
    expect(cardOf('News')).toBeTruthy();
  });
});

describe('hover scrolling', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  function trackOf(container: HTMLElement, heading: string) {
    const section = [...container.querySelectorAll('.home-section')].find(
      (s) => s.querySelector('h3')?.textContent === heading,
    ) as HTMLElement;
    return {
      track: section.querySelector('.carousel-track') as HTMLElement,
      left: section.querySelector('.hover-zone.left') as HTMLElement,
      right: section.querySelector('.hover-zone.right') as HTMLElement,
    };
  }

  it('scrolls right and left by the step at each tick and stops on leave', () => {
    vi.useFakeTimers();
    const { container } = setup({ continueWatching: [film], recentChannels: [channel] });
    const { track, left, right } = trackOf(container, 'Continuar Assistindo');
    const other = trackOf(container, 'Canais').track;
    track.scrollLeft = 100;
    fireEvent.mouseEnter(right);
    act(() => vi.advanceTimersByTime(HOVER_SCROLL_INTERVAL_MS * 5));
    expect(track.scrollLeft).toBe(100 + 5 * HOVER_SCROLL_STEP_PX);
    expect(HOVER_SCROLL_STEP_PX).toBe(8);
    expect(HOVER_SCROLL_INTERVAL_MS).toBe(10);
    // Snapping would undo each small step; it is back once the pointer leaves.
    expect(track.style.scrollSnapType).toBe('none');
    fireEvent.mouseLeave(right);
    expect(track.style.scrollSnapType).toBe('');
    act(() => vi.advanceTimersByTime(100));
    expect(track.scrollLeft).toBe(140);
    fireEvent.mouseEnter(left);
    act(() => vi.advanceTimersByTime(HOVER_SCROLL_INTERVAL_MS * 3));
    expect(track.scrollLeft).toBe(140 - 3 * 8);
    fireEvent.mouseLeave(left);
    act(() => vi.advanceTimersByTime(100));
    expect(track.scrollLeft).toBe(116);
    expect(other.scrollLeft).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops on leave after the history changed while the pointer was inside', () => {
    vi.useFakeTimers();
    const { container, props, rerender } = setup({ recentMovies: [{ ...film, last_played: 1 }] });
    const { track, right } = trackOf(container, 'Filmes');
    fireEvent.mouseEnter(right);
    act(() => vi.advanceTimersByTime(20));
    const more = { ...film, id: 9, stream_id: 9, title: 'Newer', name: 'Newer', last_played: 2 };
    rerender(
      <HomeView
        {...props}
        history={{ ...props.history, recentMovies: [more, { ...film, last_played: 1 }] }}
      />,
    );
    rerender(<HomeView {...props} history={{ ...props.history, continueWatching: [film] }} />);
    act(() => vi.advanceTimersByTime(20));
    expect(track.scrollLeft).toBe(32);
    fireEvent.mouseLeave(trackOf(container, 'Filmes').right);
    act(() => vi.advanceTimersByTime(100));
    expect(track.scrollLeft).toBe(32);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops when the zones go away under a resting pointer', () => {
    vi.useFakeTimers();
    const { container, unmount } = setup({ continueWatching: [film], recentSeries: [seriesRecord] });
    fireEvent.mouseEnter(trackOf(container, 'Séries').right);
    fireEvent.mouseEnter(trackOf(container, 'Continuar Assistindo').left);
    expect(vi.getTimerCount()).toBe(2);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('entering again without a leave keeps a single timer', () => {
    vi.useFakeTimers();
    const { container } = setup({ recentMovies: [{ ...film, last_played: 1 }] });
    const { track, left, right } = trackOf(container, 'Filmes');
    fireEvent.mouseEnter(right);
    fireEvent.mouseEnter(right);
    fireEvent.mouseEnter(left);
    fireEvent.mouseEnter(right);
    expect(vi.getTimerCount()).toBe(1);
    act(() => vi.advanceTimersByTime(10));
    expect(track.scrollLeft).toBe(8);
    fireEvent.mouseLeave(right);
    expect(vi.getTimerCount()).toBe(0);
  });
});

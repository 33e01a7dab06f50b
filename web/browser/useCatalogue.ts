// Section lists, categories, search and the episode list of the catalogue browser.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import type { ProviderClient } from '../provider/ProviderClient';
import type { CatalogueEntry, Category, Episode, ProviderId } from '../provider/types';
import { firstText, isRecord, isSet } from './historyRules';
import {
  LOAD_ERROR_TEXT,
  SEARCH_DEBOUNCE_MS,
  categoryIdOf,
  entriesOfCategory,
  normalizeList,
  requireRecords,
  selectVisibleItems,
} from './listRules';
import type { Favorite, SectionId, ViewId } from './types';
import { errorMessage } from '../shell/errorMessage';
import { textForm } from '../shell/textForm';
import { useMountedRef } from './useMountedRef';

export interface UseCatalogueOptions {
  client: ProviderClient;
  currentView: ViewId;
  setCurrentView: (view: ViewId) => void;
  favorites: Favorite[];
}

export interface CatalogueState {
  categories: Category[];
  selectedCategory: string | null;
  allItems: CatalogueEntry[];
  categoryItems: CatalogueEntry[];
  episodeList: Episode[];
  isLoading: boolean;
  listError: string | null;
  searchText: string;
  setSearchText: (text: string) => void;
  debouncedSearch: string;
  visibleItems: CatalogueEntry[];
  /** Where the episode list's back arrow leads: `series`, or `home` when opened elsewhere. */
  episodeOrigin: ViewId;
  loadSection: (section: ViewId) => Promise<void>;
  selectCategory: (id: unknown) => void;
  openSeries: (seriesId: ProviderId | undefined, seriesName?: unknown, cover?: unknown) => Promise<void>;
  openFavorites: () => void;
  enterSection: (section: SectionId) => void;
}

const NO_CATEGORIES: Category[] = [];
const NO_ENTRIES: CatalogueEntry[] = [];
const NO_EPISODES: Episode[] = [];

function sectionRequests(
  client: ProviderClient,
  section: ViewId,
): [() => Promise<unknown>, () => Promise<unknown>] | null {
  switch (section) {
    case 'live':
      return [() => client.getLiveCategories(), () => client.getLiveStreams()];
    case 'vod':
      return [() => client.getVodCategories(), () => client.getVodStreams()];
    case 'series':
      return [() => client.getSeriesCategories(), () => client.getSeries()];
    default:
      return null;
  }
}

/** All seasons in enumeration order, each episode copied with the series' fields added. */
function flattenEpisodes(
  info: Record<string, unknown>,
  seriesId: unknown,
  seriesName: unknown,
  cover: unknown,
) {
  const details = isRecord(info.info) ? info.info : undefined;
  const seriesCover = firstText(cover, details?.cover) || undefined;
  if (typeof info.episodes !== 'object') throw new Error('The seasons of the series are not a list');
  const seasons = Object.values(info.episodes as object) as unknown[];
  const episodes: Episode[] = [];
  for (const season of seasons) {
    if (!Array.isArray(season)) throw new Error('A season of the series is not a list');
    for (const episode of season) {
      if (!isRecord(episode)) throw new Error('An episode of the series is not a record');
      episodes.push({ ...episode, series_id: seriesId, series_name: seriesName, series_cover: seriesCover });
    }
  }
  return episodes;
}

export function useCatalogue({
  client,
  currentView,
  setCurrentView,
  favorites,
}: UseCatalogueOptions): CatalogueState {
  const [categories, setCategories] = useState<Category[]>(NO_CATEGORIES);
  const [selectedCategory, setSelectedCategory] = useState<string | null>(null);
  const [allItems, setAllItems] = useState<CatalogueEntry[]>(NO_ENTRIES);
  const [categoryItems, setCategoryItems] = useState<CatalogueEntry[]>(NO_ENTRIES);
  const [episodeList, setEpisodeList] = useState<Episode[]>(NO_EPISODES);
  const [episodeOrigin, setEpisodeOrigin] = useState<ViewId>('series');
  const [sectionLoading, setSectionLoading] = useState(false);
  const [seriesLoading, setSeriesLoading] = useState(false);
  const [listError, setListError] = useState<string | null>(null);
  const [searchText, setSearchText] = useState('');
  const [debouncedSearch, setDebouncedSearch] = useState('');

  // Only the latest section load writes the lists; only the latest series load (not followed
  // by a section entry) writes the episodes and switches the view.
  const sectionLoadRef = useRef(0);
  const seriesLoadRef = useRef(0);
  const mountedRef = useMountedRef();

  useEffect(
    function debounceSearch() {
      const timer = setTimeout(() => setDebouncedSearch(searchText), SEARCH_DEBOUNCE_MS);
      return () => clearTimeout(timer);
    },
    [searchText],
  );

  const loadSection = useCallback(
    async (section: ViewId) => {
      const load = ++sectionLoadRef.current;
      seriesLoadRef.current++;
      const current = () => mountedRef.current && load === sectionLoadRef.current;
      setSectionLoading(true);
      setSeriesLoading(false);
      setAllItems(NO_ENTRIES);
      setCategoryItems(NO_ENTRIES);
      setCategories(NO_CATEGORIES);
      setListError(null);
      setSearchText('');
      setCurrentView(section);
      try {
        const requests = sectionRequests(client, section);
        const categoryAnswer = requests ? await requests[0]() : [];
        // A superseded load does not fetch a whole catalogue that nobody will see.
        if (!current()) return;
        const entryAnswer = requests ? await requests[1]() : [];
        if (!current()) return;
        const loadedCategories = normalizeList<Category>(categoryAnswer);
        const loadedEntries = normalizeList<CatalogueEntry>(entryAnswer);
        console.log(
          `Loaded ${section}: ${loadedCategories.length} categories, ${loadedEntries.length} items total.`,
        );
        requireRecords(loadedCategories, 'category');
        let selected: string | null = null;
        let selectedEntries = NO_ENTRIES;
        if (loadedCategories.length > 0) {
          selected = categoryIdOf(loadedCategories[0]);
          selectedEntries = entriesOfCategory(loadedEntries, selected);
        } else {
          requireRecords(loadedEntries, 'entry');
        }
        setCategories(loadedCategories);
        setAllItems(loadedEntries);
        if (selected !== null) {
          setSelectedCategory(selected);
          setCategoryItems(selectedEntries);
        }
      } catch (error) {
        if (!current()) return;
        console.error('Failed to load library:', errorMessage(error));
        setListError(LOAD_ERROR_TEXT);
      } finally {
        if (current()) setSectionLoading(false);
      }
    },
    [client, setCurrentView, mountedRef],
  );

  const enterSection = useCallback(
    (section: SectionId) => {
      void loadSection(section);
      setSelectedCategory(null);
    },
    [loadSection],
  );

  const selectCategory = useCallback(
    (id: unknown) => {
      const selected = textForm(id);
      setSelectedCategory(selected);
      setCategoryItems(entriesOfCategory(allItems, selected));
      setSearchText('');
    },
    [allItems],
  );

  const openFavorites = useCallback(() => {
    // The favourites view shows no section: a section load still running is dropped. A series
    // load goes on and still opens its episodes.
    sectionLoadRef.current++;
    setSectionLoading(false);
    setCurrentView('favorites');
    setCategories(NO_CATEGORIES);
    setSelectedCategory(null);
    setListError(null);
  }, [setCurrentView]);

  const openSeries = useCallback(
    async (seriesId: ProviderId | undefined, seriesName?: unknown, cover?: unknown) => {
      const load = ++seriesLoadRef.current;
      const current = () => mountedRef.current && load === seriesLoadRef.current;
      const origin: ViewId = currentView === 'series' ? 'series' : 'home';
      setSeriesLoading(true);
      try {
        const info: unknown = await client.getSeriesInfo(seriesId);
        if (!current()) return;
        if (isRecord(info) && isSet(info.episodes)) {
          const episodes = flattenEpisodes(info, seriesId, seriesName, cover);
          setEpisodeList(episodes);
          setEpisodeOrigin(origin);
          setCurrentView('series_episodes');
        }
      } catch (error) {
        console.error('Failed to load episodes:', errorMessage(error));
        if (current()) window.alert('Failed to load episodes');
      } finally {
        if (current()) setSeriesLoading(false);
      }
    },
    [client, currentView, setCurrentView, mountedRef],
  );

  // React keeps the state of a component's previous render (in its alternate fiber) until the
  // component renders again, so the section shown before a load would stay reachable for the
  // whole load. One more render once the emptied lists are on screen lets it go.
  const [, renderAgain] = useReducer((count: number) => count + 1, 0);
  useEffect(() => {
    if (sectionLoading && allItems === NO_ENTRIES) renderAgain();
  }, [sectionLoading, allItems]);

  const visibleItems = useMemo(
    () => selectVisibleItems({ currentView, favorites, debouncedSearch, allItems, categoryItems }),
    [currentView, favorites, debouncedSearch, allItems, categoryItems],
  );

  return {
    categories,
    selectedCategory,
    allItems,
    categoryItems,
    episodeList,
    isLoading: sectionLoading || seriesLoading,
    listError,
    searchText,
    setSearchText,
    debouncedSearch,
    visibleItems,
    episodeOrigin,
    loadSection,
    selectCategory,
    openSeries,
    openFavorites,
    enterSection,
  };
}

import { useCallback, useMemo, type Dispatch, type MouseEvent, type SetStateAction } from 'react';
import { ArrowLeft, Grid3x3, List, Search } from 'lucide-react';
import type { ProviderClient } from '../provider/ProviderClient';
import type { CatalogueEntry, Episode, ProviderId } from '../provider/types';
import { EntryCell } from './EntryCell';
import { EpisodeCell, episodeImageOf, episodeTitleOf } from './EpisodeCell';
import { firstSet, firstText, isRecord, isSet, itemId } from './historyRules';
import {
  SECTION_TITLES,
  categoryIdOf,
  categoryLabelOf,
  emptyListText,
  entryImageOf,
  entryLabelOf,
} from './listRules';
import type { CatalogueState } from './useCatalogue';
import type { Favorite, PlayableItem, ViewId } from './types';
import { ERROR_COLOR } from '../styles/themes';
import { textForm } from '../shell/textForm';

export interface ListViewProps {
  currentView: ViewId;
  setCurrentView: Dispatch<SetStateAction<ViewId>> | ((view: ViewId) => void);
  gridMode: boolean;
  setGridMode: Dispatch<SetStateAction<boolean>> | ((gridMode: boolean) => void);
  catalogue: CatalogueState;
  favorites: Favorite[];
  toggleFavorite: (event: MouseEvent, entry: Favorite) => void;
  playItem: (item: PlayableItem) => unknown;
  client: ProviderClient;
}

const MESSAGE_STYLE = { gridColumn: '1/-1', textAlign: 'center', padding: '100px' } as const;

// A layout switch: the one for the layout in use is drawn in the accent colour.
function layoutButtonStyle(inUse: boolean) {
  return {
    background: 'none',
    border: 'none',
    cursor: 'pointer',
    color: inUse ? 'var(--accent-color)' : 'var(--text-secondary)',
  };
}

/** A file extension with text, else undefined, so that the address builder takes its default. */
function extensionOf(value: unknown): string | undefined {
  return firstText(value) || undefined;
}

/** A cover address to hand on: the first of two fields that has text, else undefined. */
function coverOf(first: unknown, second: unknown): string | undefined {
  return firstText(first, second) || undefined;
}

/** The section lists, the favourites and the episode list of a series. */
export function ListView({
  currentView,
  setCurrentView,
  gridMode,
  setGridMode,
  catalogue,
  favorites,
  toggleFavorite,
  playItem,
  client,
}: ListViewProps) {
  const {
    categories,
    selectedCategory,
    episodeList,
    isLoading,
    listError,
    searchText,
    setSearchText,
    debouncedSearch,
    visibleItems,
    episodeOrigin,
    loadSection,
    selectCategory,
    openSeries,
  } = catalogue;
  const showingEpisodes = currentView === 'series_episodes';

  const openEntry = useCallback(
    (entry: CatalogueEntry) => {
      const label = entryLabelOf(entry);
      if (currentView === 'series') {
        void openSeries(
          firstSet(entry.series_id, entry.id) as ProviderId,
          label,
          coverOf(entry.cover, entry.stream_icon),
        );
        return;
      }
      const id = firstSet(entry.stream_id, entry.series_id, entry.id) as ProviderId;
      if (currentView === 'favorites' && isSet(entry.series_id) && !isSet(entry.stream_id)) {
        void openSeries(
          firstSet(entry.series_id, entry.id) as ProviderId,
          label,
          coverOf(entry.cover, entry.stream_icon),
        );
        return;
      }
      const live = currentView === 'live' || (currentView === 'favorites' && entry.stream_type === 'live');
      void playItem({
        id,
        url: live
          ? client.getLiveStreamUrl(id as ProviderId)
          : client.getVodStreamUrl(id as ProviderId, extensionOf(entry.container_extension)),
        title: label,
        type: live ? 'hls' : 'vod',
        cover: entryImageOf(entry),
        series_id: isSet(entry.series_id) ? entry.series_id : null,
      });
    },
    [client, currentView, openSeries, playItem],
  );

  const openEpisode = useCallback(
    (episode: Episode) => {
      void playItem({
        id: episode.id,
        url: client.getSeriesStreamUrl(episode.id as ProviderId, extensionOf(episode.container_extension)),
        title: episodeTitleOf(episode),
        type: 'vod',
        cover: coverOf(episodeImageOf(episode), episode.series_cover),
        series_id: episode.series_id as PlayableItem['series_id'],
        series_name: episode.series_name as string | undefined,
        series_cover: episode.series_cover as string | undefined,
      });
    },
    [client, playItem],
  );

  const favoriteIds = useMemo(() => new Set(favorites.filter(isRecord).map(itemId)), [favorites]);

  // Kept apart from the bar, so that typing in the search box re-renders no cell.
  const body = useMemo(() => {
    if (showingEpisodes) {
      return episodeList.map((episode, index) => (
        <EpisodeCell
          key={`${textForm(episode.id)}|${index}`}
          episode={episode}
          gridMode={gridMode}
          onOpen={openEpisode}
        />
      ));
    }
    if (isLoading) {
      return (
        <div style={MESSAGE_STYLE}>
          <div className="spinner" style={{ marginBottom: '16px' }}></div>
          <p>Carregando...</p>
        </div>
      );
    }
    if (isSet(listError)) {
      return (
        <div style={MESSAGE_STYLE}>
          <p style={{ color: ERROR_COLOR, marginBottom: '16px' }}>{listError}</p>
          <button
            onClick={() => void loadSection(currentView)}
            style={{
              padding: '8px 16px',
              background: 'var(--accent-color)',
              color: '#fff',
              border: 'none',
              borderRadius: '8px',
              cursor: 'pointer',
            }}
          >
            Tentar Novamente
          </button>
        </div>
      );
    }
    if (visibleItems.length === 0) {
      return (
        <div style={{ ...MESSAGE_STYLE, color: 'var(--text-secondary)' }}>
          {emptyListText(currentView, debouncedSearch)}
        </div>
      );
    }
    // Keyed by place: a new list updates the cells already there instead of building 300 anew.
    return visibleItems.map((entry, index) => {
      const id = itemId(entry);
      return (
        <EntryCell
          key={index}
          entry={entry}
          gridMode={gridMode}
          marked={favoriteIds.has(id)}
          onOpen={openEntry}
          onToggleFavorite={toggleFavorite}
        />
      );
    });
  }, [
    showingEpisodes,
    episodeList,
    gridMode,
    openEpisode,
    isLoading,
    listError,
    loadSection,
    currentView,
    visibleItems,
    debouncedSearch,
    favoriteIds,
    openEntry,
    toggleFavorite,
  ]);

  const categoryList = useMemo(
    () =>
      categories.map((category, index) => {
        const id = categoryIdOf(category);
        return (
          <div
            key={`${id}|${index}`}
            className={id === selectedCategory ? 'list-item active' : 'list-item'}
            onClick={() => selectCategory(isSet(category.category_id) ? category.category_id : category.id)}
          >
            {categoryLabelOf(category)}
          </div>
        );
      }),
    [categories, selectedCategory, selectCategory],
  );

  return (
    <div className="view-container">
      {!showingEpisodes && (
        <div className="sidebar" style={{ width: '260px', flexShrink: 0 }}>
          <div className="sidebar-header" style={{ display: 'flex', alignItems: 'center', gap: '12px' }}>
            <ArrowLeft size={20} style={{ cursor: 'pointer' }} onClick={() => setCurrentView('home')} />
            <span>{SECTION_TITLES[currentView] ?? ''}</span>
          </div>
          <div className="list-container">{categoryList}</div>
        </div>
      )}
      <div
        className="main-content"
        style={{ flex: 1, display: 'flex', flexDirection: 'column', backgroundColor: 'var(--bg-primary)' }}
      >
        <div
          className="sidebar-header"
          style={{
            display: 'flex',
            justifyContent: 'space-between',
            alignItems: 'center',
            backgroundColor: 'var(--bg-secondary)',
            gap: '16px',
            padding: '10px 20px',
          }}
        >
          <div style={{ display: 'flex', alignItems: 'center', gap: '12px' }}>
            {showingEpisodes && (
              <ArrowLeft
                size={20}
                style={{ cursor: 'pointer' }}
                onClick={() => setCurrentView(episodeOrigin)}
              />
            )}
            <span style={{ whiteSpace: 'nowrap' }}>{showingEpisodes ? 'Episódios' : 'Itens'}</span>
          </div>
          {!showingEpisodes && (
            <div className="search-bar" style={{ flex: 1, position: 'relative', maxWidth: '400px' }}>
              <Search
                size={18}
                style={{
                  position: 'absolute',
                  left: '12px',
                  top: '50%',
                  transform: 'translateY(-50%)',
                  color: 'var(--text-secondary)',
                }}
              />
              <input
                type="text"
                placeholder="Pesquisar..."
                value={searchText}
                onChange={(event) => setSearchText(event.target.value)}
                style={{
                  width: '100%',
                  padding: '8px 12px 8px 40px',
                  background: 'var(--bg-primary)',
                  border: '1px solid var(--border-color)',
                  borderRadius: '20px',
                  color: 'var(--text-primary)',
                }}
              />
            </div>
          )}
          {!showingEpisodes && (
            <div style={{ display: 'flex', gap: '8px' }}>
              <button onClick={() => setGridMode(false)} style={layoutButtonStyle(!gridMode)}>
                <List size={20} />
              </button>
              <button onClick={() => setGridMode(true)} style={layoutButtonStyle(gridMode)}>
                <Grid3x3 size={20} />
              </button>
            </div>
          )}
        </div>
        <div className="list-container" style={{ padding: gridMode ? '20px' : '0' }}>
          <div className={gridMode ? 'items-grid' : 'items-list'}>{body}</div>
        </div>
      </div>
    </div>
  );
}

import type { CatalogueEntry, ProviderId } from '../provider/types';

export type ViewId = 'home' | 'live' | 'vod' | 'series' | 'favorites' | 'settings' | 'series_episodes';
export type SectionId = 'live' | 'vod' | 'series';

/** A favourite is the catalogue entry exactly as it was listed. */
export type Favorite = CatalogueEntry;

/** What a click hands to `playItem`: built by the list views, or a stored history record. */
export interface PlayableItem {
  id?: ProviderId;
  stream_id?: ProviderId;
  series_id?: ProviderId | null;
  url?: string;
  title?: string;
  name?: string;
  type?: string;
  cover?: string;
  position?: number;
  container_extension?: string;
  series_name?: string;
  series_cover?: string;
  [key: string]: unknown;
}

export interface ContinueWatchingRecord extends PlayableItem {
  position: number;
  duration: number;
  last_updated: number;
}

export interface RecentRecord extends PlayableItem {
  last_played: number;
}

export interface SeriesSummary {
  id: string;
  series_id: string;
  name: unknown;
  title: unknown;
  cover: unknown;
  type: 'series';
}

export interface WatchHistory {
  continueWatching: ContinueWatchingRecord[];
  recentChannels: RecentRecord[];
  recentMovies: RecentRecord[];
  recentSeries: RecentRecord[];
  watchedEpisodes: string[];
}

export interface AccountData {
  favorites: Favorite[];
  history: WatchHistory;
}

export type ProgressCallback = (currentTime: number, duration: number) => void;

/** The played item's fields, then the address in clear, the resume position and the progress callback. */
export interface PlayRequest extends PlayableItem {
  url: string;
  position: number;
  onProgress: ProgressCallback;
}

export function emptyHistory(): WatchHistory {
  return {
    continueWatching: [],
    recentChannels: [],
    recentMovies: [],
    recentSeries: [],
    watchedEpisodes: [],
  };
}

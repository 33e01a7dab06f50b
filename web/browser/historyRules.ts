// Pure rules of identities, favourites and the watch history. Every function returns new
// lists (or the same object when nothing changes) and never mutates its input.
import type {
  ContinueWatchingRecord,
  PlayableItem,
  RecentRecord,
  SeriesSummary,
  ViewId,
  WatchHistory,
} from './types';
import { textForm } from '../shell/textForm';

export const CONTINUE_WATCHING_CAP = 20;
export const RECENT_LIST_CAP = 10;
export const FINISHED_RATIO = 0.95;
export const MIN_PROGRESS_SECONDS = 5;

export type RecentListName = 'recentChannels' | 'recentMovies' | 'recentSeries';

type Fields = Record<string, unknown>;

/** A value counts as set unless it is absent, empty text, zero, false or null. */
export function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
}

/** The first value that is set, else the last one given. */
export function firstSet(...values: unknown[]): unknown {
  for (let i = 0; i < values.length - 1; i++) {
    if (isSet(values[i])) return values[i];
  }
  return values[values.length - 1];
}

/**
 * The text of the first value that is set and has a text form, else empty text: a field whose
 * value has no text (an object, a list) gives way to the next one.
 */
export function firstText(...values: unknown[]): string {
  for (const value of values) {
    const text = isSet(value) ? textForm(value) : '';
    if (text !== '') return text;
  }
  return '';
}

export function isRecord(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Whether a stored favourite is a record of identity `id`; a damaged element matches none. */
export function isFavoriteOf(value: unknown, id: string): boolean {
  return isRecord(value) && itemId(value) === id;
}

/** Identity of an entry, play item or record: stream_id, else series_id, else id. */
export function itemId(item: unknown): string {
  if (!isRecord(item)) return '';
  if (isSet(item.stream_id)) return textForm(item.stream_id);
  if (isSet(item.series_id)) return textForm(item.series_id);
  if (isSet(item.id)) return textForm(item.id);
  return '';
}

export function titleOf(item: Fields): unknown {
  return firstSet(item.title, item.name);
}

export function nameOf(item: Fields): unknown {
  return firstSet(item.name, item.title);
}

export function isSeriesItem(item: PlayableItem, currentView: ViewId): boolean {
  return (
    isSet(item.series_id) ||
    item.type === 'series' ||
    (currentView === 'series_episodes' && item.type !== 'live')
  );
}

export function isLiveItem(item: PlayableItem, currentView: ViewId, isSeries: boolean): boolean {
  return item.type === 'live' || item.type === 'hls' || (currentView === 'live' && !isSeries);
}

/** Seconds usable as a resume position: a finite number above zero, else 0. */
export function positionSeconds(value: unknown): number {
  const seconds = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
}

/**
 * The continue-watching record of the same identity, if any. A damaged one, whose position is
 * no number, is ignored whole.
 */
export function findResumeRecord(
  continueWatching: readonly unknown[],
  id: string,
): ContinueWatchingRecord | undefined {
  for (const record of continueWatching) {
    if (isRecord(record) && itemId(record) === id && Number.isFinite(record.position)) {
      return record as ContinueWatchingRecord;
    }
  }
  return undefined;
}

export interface StreamUrlBuilder {
  getLiveStreamUrl(streamId: unknown): string;
  getVodStreamUrl(streamId: unknown, extension?: string): string;
  getSeriesStreamUrl(streamId: unknown, extension?: string): string;
}

/** Address rebuilt from an item's own fields when it carries none that can be opened. */
export function buildItemUrl(
  client: StreamUrlBuilder,
  item: PlayableItem,
  isLive: boolean,
  isSeries: boolean,
): string {
  const streamId = firstSet(item.stream_id, item.id);
  if (isLive) return client.getLiveStreamUrl(streamId);
  const extension = firstText(item.container_extension) || 'mp4';
  return isSeries
    ? client.getSeriesStreamUrl(streamId, extension)
    : client.getVodStreamUrl(streamId, extension);
}

export function makeSeriesSummary(item: PlayableItem): SeriesSummary {
  const id = textForm(firstSet(item.series_id, item.id));
  return {
    id,
    series_id: id,
    name: firstSet(item.series_name, item.name, item.title),
    title: firstSet(item.series_name, item.title, item.name),
    cover: firstSet(item.series_cover, item.cover),
    type: 'series',
  };
}

function listOf<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** The history with `record` at the front of `listName`, older records of its identity dropped. */
export function withRecent(
  history: WatchHistory,
  record: Fields,
  listName: RecentListName,
  now: number,
): WatchHistory {
  const id = itemId(record);
  const fresh = {
    ...record,
    title: titleOf(record),
    name: nameOf(record),
    last_played: now,
  } as RecentRecord;
  const rest = listOf<RecentRecord>(history[listName]).filter((old) => itemId(old) !== id);
  return { ...history, [listName]: [fresh, ...rest].slice(0, RECENT_LIST_CAP) };
}

/** Applies one progress report; returns the same history when nothing changes. */
export function withProgress(
  history: WatchHistory,
  item: Fields,
  currentTime: number,
  duration: number,
  now: number,
): WatchHistory {
  if (!(duration > 0)) return history;
  const finished = currentTime / duration > FINISHED_RATIO;
  const continueWatching = [...listOf<ContinueWatchingRecord>(history.continueWatching)];
  const watchedEpisodes = [...listOf<string>(history.watchedEpisodes)];
  const id = itemId(item);
  const k = continueWatching.findIndex((record) => itemId(record) === id);
  if (finished) {
    const addWatched = isSet(item.series_id) && !watchedEpisodes.includes(id);
    if (k < 0 && !addWatched) return history;
    if (k >= 0) continueWatching.splice(k, 1);
    if (addWatched) watchedEpisodes.push(id);
  } else if (currentTime > MIN_PROGRESS_SECONDS) {
    const record = {
      ...item,
      title: titleOf(item),
      name: nameOf(item),
      position: currentTime,
      duration,
      last_updated: now,
    } as ContinueWatchingRecord;
    if (k >= 0) continueWatching.splice(k, 1);
    continueWatching.unshift(record);
    continueWatching.length = Math.min(continueWatching.length, CONTINUE_WATCHING_CAP);
  } else {
    return history;
  }
  return { ...history, continueWatching, watchedEpisodes };
}

const RECORD_LISTS = ['continueWatching', 'recentChannels', 'recentMovies', 'recentSeries'] as const;

/** Stream addresses of the history's records that are set and still in clear. */
export function clearUrls(history: WatchHistory, isSealed: (value: unknown) => boolean): string[] {
  const found = new Set<string>();
  for (const name of RECORD_LISTS) {
    for (const record of listOf<unknown>(history[name])) {
      if (!isRecord(record)) continue;
      const url = record.url;
      if (typeof url === 'string' && isSet(url) && !isSealed(url)) found.add(url);
    }
  }
  return [...found];
}

/** Replaces every address found in `sealed` by its protected form; the same history when none is found. */
export function withSealedUrls(history: WatchHistory, sealed: ReadonlyMap<string, string>): WatchHistory {
  let changed = false;
  const next: WatchHistory = { ...history };
  for (const name of RECORD_LISTS) {
    const list = listOf<Fields>(history[name]);
    let listChanged = false;
    const mapped = list.map((record) => {
      if (!isRecord(record) || typeof record.url !== 'string') return record;
      const protectedUrl = sealed.get(record.url);
      if (protectedUrl === undefined) return record;
      listChanged = true;
      return { ...record, url: protectedUrl };
    });
    if (listChanged) {
      changed = true;
      (next as unknown as Record<string, unknown>)[name] = mapped;
    }
  }
  return changed ? next : history;
}

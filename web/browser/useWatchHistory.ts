// Favourite marks, play requests and the watch history of the open account.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  type Dispatch,
  type SetStateAction,
  type SyntheticEvent,
} from 'react';
import { flushSync } from 'react-dom';
import type { ProviderClient } from '../provider/ProviderClient';
import { isSealed, openSecret, sealSecret } from '../shell/secrets';
import { textForm } from '../shell/textForm';
import {
  buildItemUrl,
  clearUrls,
  findResumeRecord,
  firstSet,
  isFavoriteOf,
  isLiveItem,
  isSeriesItem,
  isSet,
  itemId,
  makeSeriesSummary,
  positionSeconds,
  withProgress,
  withRecent,
  withSealedUrls,
  type RecentListName,
} from './historyRules';
import type { Favorite, PlayRequest, PlayableItem, ViewId, WatchHistory } from './types';
import { useMountedRef } from './useMountedRef';

export interface UseWatchHistoryOptions {
  client: ProviderClient;
  currentView: ViewId;
  favorites: Favorite[];
  setFavorites: Dispatch<SetStateAction<Favorite[]>>;
  history: WatchHistory;
  setHistory: Dispatch<SetStateAction<WatchHistory>>;
  onSelectStream: (request: PlayRequest) => void;
}

export interface WatchHistoryActions {
  toggleFavorite: (event: Pick<SyntheticEvent, 'stopPropagation'>, entry: Favorite) => void;
  playItem: (item: PlayableItem) => Promise<void>;
}

interface PreparedRequest {
  request: PlayRequest;
  record: (() => void) | null;
}

export function useWatchHistory({
  client,
  currentView,
  favorites,
  setFavorites,
  history,
  setHistory,
  onSelectStream,
}: UseWatchHistoryOptions): WatchHistoryActions {
  // The resume look-up reads the history of the last committed render without making
  // playItem change on every progress report.
  const continueWatchingRef = useRef(history.continueWatching);
  useLayoutEffect(() => {
    continueWatchingRef.current = history.continueWatching;
  }, [history.continueWatching]);

  const mountedRef = useMountedRef();

  // Requests reach the root in the order of the clicks, whatever their cipher work takes.
  const deliveryRef = useRef<Promise<void>>(Promise.resolve());

  const toggleFavorite = useCallback(
    (event: Pick<SyntheticEvent, 'stopPropagation'>, entry: Favorite) => {
      event.stopPropagation();
      const id = itemId(entry);
      const marked = favorites.some((favorite) => isFavoriteOf(favorite, id));
      setFavorites((latest) => {
        if (marked) return latest.filter((favorite) => !isFavoriteOf(favorite, id));
        return latest.some((favorite) => isFavoriteOf(favorite, id)) ? latest : [...latest, entry];
      });
    },
    [favorites, setFavorites],
  );

  const pushRecent = useCallback(
    (record: Record<string, unknown>, listName: RecentListName) => {
      const now = Date.now();
      setHistory((latest) => withRecent(latest, record, listName, now));
    },
    [setHistory],
  );

  const updateProgress = useCallback(
    (stored: Record<string, unknown>, currentTime: number, duration: number) => {
      if (!(duration > 0)) return;
      const now = Date.now();
      setHistory((latest) => withProgress(latest, stored, currentTime, duration, now));
    },
    [setHistory],
  );

  const prepare = useCallback(
    async (item: PlayableItem): Promise<PreparedRequest> => {
      const id = itemId(item);
      const isSeries = isSeriesItem(item, currentView);
      const isLive = isLiveItem(item, currentView, isSeries);

      let resumePosition = positionSeconds(item.position);
      if (!isLive) {
        const resume = findResumeRecord(continueWatchingRef.current, id);
        if (resume) {
          console.log(
            `[PLAYER] Resuming ${textForm(firstSet(item.title, item.name))} at ${resume.position}s`,
          );
          resumePosition = positionSeconds(resume.position);
        }
      }

      const hasUrl = isSet(item.url);
      let address: string | null = null;
      if (hasUrl) {
        try {
          const opened = textForm(await openSecret(item.url));
          if (opened !== '') address = opened;
        } catch {
          // A damaged or foreign protected address: rebuilt from the item below.
        }
      }
      if (address === null) address = buildItemUrl(client, item, isLive, isSeries);

      let stored: PlayableItem | null = item;
      if (hasUrl) {
        try {
          stored = { ...item, url: await sealSecret(address) };
        } catch {
          // Without the protected form nothing is recorded, so no address lands in clear.
          stored = null;
        }
      }

      let record: (() => void) | null = null;
      if (stored) {
        const storedForm = stored;
        if (isLive) {
          record = () => {
            console.log(`[HISTORY] Recording channel: ${textForm(item.title)}`);
            pushRecent(storedForm, 'recentChannels');
          };
        } else if (isSeries) {
          const summary = makeSeriesSummary(item);
          record = () => {
            console.log(`[HISTORY] Recording series: ${textForm(summary.title)} (ID: ${summary.id})`);
            pushRecent(summary as unknown as Record<string, unknown>, 'recentSeries');
          };
        } else {
          record = () => {
            console.log(`[HISTORY] Recording movie: ${textForm(item.title)}`);
            pushRecent(storedForm, 'recentMovies');
          };
        }
      }

      const onProgress = (currentTime: number, duration: number) => {
        if (!isLive && stored && duration > 0) updateProgress(stored, currentTime, duration);
      };
      return { request: { ...item, url: address, position: resumePosition, onProgress }, record };
    },
    [client, currentView, pushRecent, updateProgress],
  );

  const playItem = useCallback(
    (item: PlayableItem): Promise<void> => {
      const prepared = prepare(item);
      const delivered = deliveryRef.current.then(async () => {
        const { request, record } = await prepared;
        if (!mountedRef.current) return;
        // The record and the request in one render, made now: left to the scheduler, that
        // render would wait for a task of its own before the player could set its source.
        flushSync(() => {
          record?.();
          onSelectStream(request);
        });
      });
      deliveryRef.current = delivered.catch(() => undefined);
      return delivered;
    },
    [prepare, onSelectStream, mountedRef],
  );

  // Clear addresses being sealed right now, so that a change of the history meanwhile does
  // not seal them a second time.
  const sealingRef = useRef(new Set<string>());
  useEffect(
    function protectHistoryUrls() {
      const pending = clearUrls(history, isSealed).filter((url) => !sealingRef.current.has(url));
      if (pending.length === 0) return;
      for (const url of pending) sealingRef.current.add(url);
      void Promise.all(pending.map((url) => sealSecret(url)))
        .then((results) => {
          const sealed = new Map<string, string>();
          results.forEach((result, i) => {
            if (isSealed(result)) sealed.set(pending[i], result);
          });
          if (sealed.size > 0 && mountedRef.current) setHistory((latest) => withSealedUrls(latest, sealed));
        })
        .catch(() => {
          // The page key cannot be had: the history stays as it is until its next change.
        })
        .finally(() => {
          for (const url of pending) sealingRef.current.delete(url);
        });
    },
    [history, setHistory, mountedRef],
  );

  return { toggleFavorite, playItem };
}

// WebKitGTK's media source can leave a seek on buffered data unfinished for good: `seeking`
// stays true, `readyState` stays at HAVE_METADATA and the picture stands still, with no error
// from anyone (the HLS library waits for a seek in buffered data to complete). The watch
// notices an element that should play, stands on data it could play, and does not move.

/** How often the watch looks at an element that should play but does not yet. */
export const STALL_CHECK_MS = 250;

/** How long such an element may stand still before it counts as stalled. */
export const STALL_LIMIT_MS = 2000;

/**
 * How long the seek of a start that has not played yet may stay unfinished before it counts as
 * stalled, the first time. WebKitGTK leaves the library's first seek unfinished in about one start
 * in three of a fresh document, where a seek on buffered data otherwise completes in a tenth of a
 * second; a seek that the first seeking again does not mend waits the full limit.
 */
export const START_SEEK_LIMIT_MS = 500;

/** Data beyond the position with which any engine plays; with less, the element waits for data. */
const MIN_DATA_AHEAD_S = 1;

/** A position this little before buffered data counts as at its start, as at 0 before a first segment that starts later. */
const START_GAP_S = 0.5;

/** How many stalls in a row are answered by seeking again before one counts as a fatal error. */
export const STALL_SEEKS = 2;

const WATCH_EVENTS = ['play', 'waiting', 'seeking'] as const;

/**
 * Where the element should seek to again when it should play, has enough data from there on
 * and still cannot play (readyState below HAVE_FUTURE_DATA); null when it is not in that state.
 */
export function stalledPosition(video: HTMLMediaElement): number | null {
  if (video.paused || video.ended || video.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA) return null;
  const position = video.currentTime;
  const { buffered } = video;
  for (let i = 0; i < buffered.length; i += 1) {
    const from = Math.max(buffered.start(i), position);
    if (buffered.start(i) <= position + START_GAP_S && buffered.end(i) - from >= MIN_DATA_AHEAD_S)
      return from;
  }
  return null;
}

/**
 * From each `play`, `waiting` or `seeking` event of the element until it plays, is paused or
 * has ended, calls `onStall` each time the element has stood still in a stalled position for
 * STALL_LIMIT_MS (START_SEEK_LIMIT_MS for the first stall of a seek before the element has
 * played), with that position and the number of stalls since the element last could play (1
 * for the first). Returns the function that ends the watch.
 */
export function watchForStalls(
  video: HTMLMediaElement,
  onStall: (position: number, stallsInARow: number) => void,
): () => void {
  let timer: ReturnType<typeof setInterval> | undefined;
  let lastTime = 0;
  let stillFor = 0;
  let stalls = 0;
  let played = false;

  const stopChecks = () => {
    clearInterval(timer);
    timer = undefined;
  };
  const check = () => {
    const canPlay = video.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA && !video.seeking;
    if (canPlay) stalls = 0;
    if (video.paused || video.ended || canPlay) {
      stopChecks();
      return;
    }
    const position = stalledPosition(video);
    const moved = video.currentTime !== lastTime;
    lastTime = video.currentTime;
    if (position === null || moved) {
      stillFor = 0;
      return;
    }
    stillFor += STALL_CHECK_MS;
    const limit = video.seeking && !played && stalls === 0 ? START_SEEK_LIMIT_MS : STALL_LIMIT_MS;
    if (stillFor < limit) return;
    stillFor = 0;
    stalls += 1;
    onStall(position, stalls);
  };
  const startChecks = () => {
    if (timer !== undefined) return;
    lastTime = video.currentTime;
    stillFor = 0;
    timer = setInterval(check, STALL_CHECK_MS);
  };

  const notePlayed = () => {
    played = true;
  };

  for (const name of WATCH_EVENTS) video.addEventListener(name, startChecks);
  video.addEventListener('playing', notePlayed);
  return () => {
    for (const name of WATCH_EVENTS) video.removeEventListener(name, startChecks);
    video.removeEventListener('playing', notePlayed);
    stopChecks();
  };
}

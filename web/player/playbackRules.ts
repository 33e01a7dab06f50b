import Hls from 'hls.js';

/** Period of the progress reports. */
export const PROGRESS_INTERVAL_MS = 5000;

/** In HLS playback the error panel shows once the fatal-error count exceeds this. */
export const FATAL_ERROR_PANEL_LIMIT = 3;

/**
 * The first wait before a failed playlist is asked for again; each failure in a row doubles it,
 * up to the cap. The same pace as the library's own retries of a manifest, so that a provider
 * that answers 404 at once is not asked in a loop.
 */
const PLAYLIST_RETRY_DELAY_MS = 1000;
const PLAYLIST_RETRY_DELAY_CAP_MS = 8000;

const PLAYLIST_FAILURES: ReadonlySet<string> = new Set<string>([
  Hls.ErrorDetails.MANIFEST_LOAD_ERROR,
  Hls.ErrorDetails.MANIFEST_LOAD_TIMEOUT,
  Hls.ErrorDetails.MANIFEST_PARSING_ERROR,
  Hls.ErrorDetails.LEVEL_LOAD_ERROR,
  Hls.ErrorDetails.LEVEL_LOAD_TIMEOUT,
  Hls.ErrorDetails.LEVEL_PARSING_ERROR,
  Hls.ErrorDetails.LEVEL_EMPTY_ERROR,
  Hls.ErrorDetails.AUDIO_TRACK_LOAD_ERROR,
  Hls.ErrorDetails.AUDIO_TRACK_LOAD_TIMEOUT,
  Hls.ErrorDetails.SUBTITLE_LOAD_ERROR,
  Hls.ErrorDetails.SUBTITLE_TRACK_LOAD_TIMEOUT,
]);

/** Whether a fatal error's `details` name a playlist (the manifest, a level or a track) that failed. */
export function isPlaylistFailure(details: string): boolean {
  return PLAYLIST_FAILURES.has(details);
}

/** The wait before a failed playlist is asked for again, after `failuresInARow` earlier ones. */
export function playlistRetryDelay(failuresInARow: number): number {
  return Math.min(PLAYLIST_RETRY_DELAY_MS * 2 ** failuresInARow, PLAYLIST_RETRY_DELAY_CAP_MS);
}

/** Whether a stream goes to the HLS library (when the engine supports it) rather than to the video element. */
export function isHlsStream(type: string | undefined, streamUrl: string): boolean {
  return type === 'hls' || type === 'live' || String(streamUrl).toLowerCase().includes('.m3u8');
}

/** Whether this engine plays the stream through the HLS library; else the video element plays it. */
export function takesHlsPath(type: string | undefined, streamUrl: string): boolean {
  return isHlsStream(type, streamUrl) && Hls.isSupported();
}

/** A page loaded over https cannot play a plain http address; the case-sensitive prefix test is deliberate. */
export function isMixedContentBlocked(pageProtocol: string, streamUrl: string | undefined): boolean {
  return (
    pageProtocol === 'https:' &&
    typeof streamUrl === 'string' &&
    streamUrl !== '' &&
    streamUrl.startsWith('http://')
  );
}

/** Whether a duration read from the video element can be reported: NaN and 0 cannot, Infinity can. */
export function isReportableDuration(duration: number): boolean {
  return !Number.isNaN(duration) && duration !== 0;
}

/**
 * HLS playback recovers by itself, so its panel waits for the fourth fatal error. Direct
 * playback attempts no recovery: its error (the video element's) shows at once, rather than
 * leaving the user in front of a black picture.
 */
export function isErrorPanelVisible(
  errorMessage: string | null,
  fatalErrorCount: number,
  directPlayback: boolean,
): boolean {
  if (errorMessage === null || errorMessage === '') return false;
  return directPlayback || fatalErrorCount > FATAL_ERROR_PANEL_LIMIT;
}

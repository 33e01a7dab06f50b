import Hls from 'hls.js';

/** Period of the progress reports. */
export const PROGRESS_INTERVAL_MS = 5000;

/** In HLS playback the error panel shows once the fatal-error count exceeds this. */
export const FATAL_ERROR_PANEL_LIMIT = 3;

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

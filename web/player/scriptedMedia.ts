// For the tests: jsdom plays no media, so a test sets a media element's playback state by hand.

export interface MediaState {
  paused: boolean;
  ended: boolean;
  seeking: boolean;
  readyState: number;
  currentTime: number;
  buffered: [number, number][];
}

/** A start that WebKitGTK left frozen: a seek on buffered data that never completes. */
export const FROZEN_START: MediaState = {
  paused: false,
  ended: false,
  seeking: true,
  readyState: HTMLMediaElement.HAVE_METADATA,
  currentTime: 0.1,
  buffered: [[0.02, 7.96]],
};

/** Makes the element report `initial` (a copy, which the test changes at will) and returns it. */
export function scriptMediaState(video: HTMLMediaElement, initial: MediaState): MediaState {
  const state = { ...initial, buffered: [...initial.buffered] };
  for (const key of ['paused', 'ended', 'seeking', 'readyState'] as const) {
    Object.defineProperty(video, key, { configurable: true, get: () => state[key] });
  }
  Object.defineProperty(video, 'currentTime', {
    configurable: true,
    get: () => state.currentTime,
    set: (value: number) => {
      state.currentTime = value;
    },
  });
  Object.defineProperty(video, 'buffered', {
    configurable: true,
    get: () => ({
      length: state.buffered.length,
      start: (i: number) => state.buffered[i][0],
      end: (i: number) => state.buffered[i][1],
    }),
  });
  return state;
}

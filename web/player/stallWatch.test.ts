import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FROZEN_START, scriptMediaState, type MediaState } from './scriptedMedia';
import {
  STALL_CHECK_MS,
  STALL_LIMIT_MS,
  START_SEEK_LIMIT_MS,
  stalledPosition,
  watchForStalls,
} from './stallWatch';

function videoIn(initial: MediaState) {
  const video = document.createElement('video');
  return { video, state: scriptMediaState(video, initial) };
}

describe('stalledPosition', () => {
  it.each<[string, Partial<MediaState>, number | null]>([
    ['a seek left unfinished on buffered data', {}, 0.1],
    ['black at 0 before a first segment that starts at 0.02', { seeking: false, currentTime: 0 }, 0.02],
    ['a paused element', { paused: true }, null],
    ['an element that has ended', { ended: true }, null],
    ['an element that can play', { readyState: HTMLMediaElement.HAVE_FUTURE_DATA }, null],
    ['an element that has all it needs', { readyState: HTMLMediaElement.HAVE_ENOUGH_DATA }, null],
    ['nothing buffered', { buffered: [] }, null],
    ['less than a second ahead', { buffered: [[0.02, 1]] }, null],
    ['a position past the buffered data', { currentTime: 9 }, null],
    ['a position well before the buffered data', { currentTime: 0, buffered: [[3, 9]] }, null],
    [
      'a position in a later range',
      {
        currentTime: 12.5,
        buffered: [
          [0, 8],
          [12, 20],
        ],
      },
      12.5,
    ],
  ])('%s: %s', (_case, change, expected) => {
    const { video } = videoIn({ ...FROZEN_START, ...change });
    expect(stalledPosition(video)).toBe(expected);
  });
});

describe('watchForStalls', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function watch(initial: MediaState = FROZEN_START) {
    const element = videoIn(initial);
    const onStall = vi.fn();
    const stop = watchForStalls(element.video, onStall);
    return { ...element, onStall, stop };
  }

  it.each<[string, number, Partial<MediaState>, string[], number]>([
    ['a seek before the element has played', START_SEEK_LIMIT_MS, {}, [], 0.1],
    ['a seek after the element has played', STALL_LIMIT_MS, {}, ['playing'], 0.1],
    [
      'a stand-still at 0 before a first segment',
      STALL_LIMIT_MS,
      { seeking: false, currentTime: 0 },
      [],
      0.02,
    ],
  ])(
    '%s: a stall after %i ms, then each further one after the full limit, with its number in a row',
    (_case, firstLimit, change, before, position) => {
      const { video, onStall } = watch({ ...FROZEN_START, ...change });
      for (const name of [...before, 'seeking']) video.dispatchEvent(new Event(name));
      vi.advanceTimersByTime(firstLimit - 1);
      expect(onStall).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(onStall.mock.calls).toEqual([[position, 1]]);
      vi.advanceTimersByTime(STALL_LIMIT_MS - 1);
      expect(onStall).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(1 + STALL_LIMIT_MS);
      expect(onStall.mock.calls).toEqual([
        [position, 1],
        [position, 2],
        [position, 3],
      ]);
    },
  );

  it('looks only from a play, waiting or seeking event on', () => {
    const { video, onStall } = watch();
    vi.advanceTimersByTime(10 * STALL_LIMIT_MS);
    expect(vi.getTimerCount()).toBe(0);
    for (const name of ['play', 'waiting']) {
      video.dispatchEvent(new Event(name));
      expect(vi.getTimerCount()).toBe(1);
    }
    vi.advanceTimersByTime(STALL_LIMIT_MS);
    expect(onStall).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Partial<MediaState>, number]>([
    ['plays', { seeking: false, readyState: HTMLMediaElement.HAVE_ENOUGH_DATA }, 1],
    ['is paused', { paused: true }, 2],
    ['has ended', { ended: true }, 2],
  ])('stops looking once the element %s; the next stall is number %s', (_case, change, next) => {
    const { video, state, onStall } = watch();
    video.dispatchEvent(new Event('seeking'));
    vi.advanceTimersByTime(STALL_LIMIT_MS);
    Object.assign(state, change);
    vi.advanceTimersByTime(STALL_CHECK_MS);
    expect(vi.getTimerCount()).toBe(0);
    Object.assign(state, FROZEN_START);
    video.dispatchEvent(new Event('play'));
    vi.advanceTimersByTime(STALL_LIMIT_MS);
    expect(onStall.mock.calls).toEqual([
      [0.1, 1],
      [0.1, next],
    ]);
  });

  it('reports nothing while the position moves, as while the user drags it over buffered data', () => {
    const { video, state, onStall } = watch();
    video.dispatchEvent(new Event('seeking'));
    for (let step = 0; step < 20; step += 1) {
      state.currentTime += 0.3;
      vi.advanceTimersByTime(STALL_CHECK_MS);
    }
    expect(onStall).not.toHaveBeenCalled();
  });

  it('reports nothing while the element waits for data, and a stall once it has it', () => {
    const { video, state, onStall } = watch({ ...FROZEN_START, currentTime: 20 });
    video.dispatchEvent(new Event('seeking'));
    vi.advanceTimersByTime(10 * STALL_LIMIT_MS);
    expect(onStall).not.toHaveBeenCalled();
    state.buffered = [
      [0.02, 7.96],
      [19.9, 24],
    ];
    vi.advanceTimersByTime(STALL_LIMIT_MS);
    expect(onStall.mock.calls).toEqual([[20, 1]]);
  });

  it('ends the watch: no timer and no event listened to', () => {
    const { video, onStall, stop } = watch();
    video.dispatchEvent(new Event('seeking'));
    stop();
    expect(vi.getTimerCount()).toBe(0);
    video.dispatchEvent(new Event('seeking'));
    vi.advanceTimersByTime(10 * STALL_LIMIT_MS);
    expect(vi.getTimerCount()).toBe(0);
    expect(onStall).not.toHaveBeenCalled();
  });
});

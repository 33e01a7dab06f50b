import type { RefObject } from 'react';

export const HOVER_SCROLL_STEP_PX = 8;
export const HOVER_SCROLL_INTERVAL_MS = 10;

export type HoverScrollTimer = ReturnType<typeof setInterval> | null;

export interface HoverZoneHandlers {
  onMouseEnter: () => void;
  onMouseLeave: () => void;
}

export interface HoverScroll {
  onLeft: HoverZoneHandlers;
  onRight: HoverZoneHandlers;
}

/** Stops the carousel's scrolling, if any runs, and gives the track its snapping back. */
export function stopHoverScroll(
  timerRef: RefObject<HoverScrollTimer>,
  trackRef?: RefObject<HTMLElement | null>,
): void {
  if (timerRef.current !== null) {
    clearInterval(timerRef.current);
    timerRef.current = null;
  }
  if (trackRef?.current) trackRef.current.style.scrollSnapType = '';
}

/**
 * Pointer handlers for a carousel's two edge zones. Both zones share one timer, kept in a ref so
 * that leaving a zone stops what entering it started, whatever renders happened in between.
 * The ticks only move the track's scroll position: no state changes, no render.
 */
export function makeHoverScroll(
  trackRef: RefObject<HTMLElement | null>,
  timerRef: RefObject<HoverScrollTimer>,
): HoverScroll {
  const start = (direction: -1 | 1) => () => {
    stopHoverScroll(timerRef, trackRef);
    timerRef.current = setInterval(() => {
      const track = trackRef.current;
      if (!track) return;
      // Mandatory snapping pulls every small step back to the card it left, so the track
      // would never move: it is off while the pointer drives the track.
      track.style.scrollSnapType = 'none';
      track.scrollLeft += direction * HOVER_SCROLL_STEP_PX;
    }, HOVER_SCROLL_INTERVAL_MS);
  };
  const stop = () => stopHoverScroll(timerRef, trackRef);
  return {
    onLeft: { onMouseEnter: start(-1), onMouseLeave: stop },
    onRight: { onMouseEnter: start(1), onMouseLeave: stop },
  };
}

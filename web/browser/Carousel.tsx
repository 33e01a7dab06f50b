import { useEffect, useRef, type ReactNode } from 'react';
import { makeHoverScroll, stopHoverScroll, type HoverScrollTimer } from './hoverScroll';

export interface CarouselProps {
  /** The recent carousels have narrower edge zones. */
  small?: boolean;
  children: ReactNode;
}

export function Carousel({ small = false, children }: CarouselProps) {
  const trackRef = useRef<HTMLDivElement | null>(null);
  const timerRef = useRef<HoverScrollTimer>(null);

  // The zones can disappear under a resting pointer (the home view replaced, the browser
  // unmounted): no mouseleave comes then, so the timer is stopped here.
  useEffect(() => () => stopHoverScroll(timerRef), []);

  const { onLeft, onRight } = makeHoverScroll(trackRef, timerRef);
  const zoneClass = small ? ' small' : '';
  return (
    <div className="carousel-container">
      <div className={`hover-zone left${zoneClass}`} {...onLeft} />
      <div className={`hover-zone right${zoneClass}`} {...onRight} />
      <div className="carousel-track" ref={trackRef}>
        {children}
      </div>
    </div>
  );
}

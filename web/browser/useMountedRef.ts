import { useEffect, useRef, type RefObject } from 'react';

/** True while the component is mounted: work that ends after the unmount changes nothing. */
export function useMountedRef(): RefObject<boolean> {
  const mountedRef = useRef(false);
  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);
  return mountedRef;
}

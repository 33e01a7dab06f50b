import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { findUnreachable, settle, type Unreachable } from './support/legibility';
import { setupRig } from './support/rig';
import { SCREENS, tourScreens } from './support/tour';

const rig = setupRig();

describe('layout', () => {
  // The smallest window supported, a laptop screen, and the program's own window.
  it.each([
    [700, 500],
    [1366, 768],
    [1000, 850],
  ])('at %i × %i every control of every screen can be reached', async (width, height) => {
    const { context, page } = await openPage(rig.browser, { viewport: { width, height } });
    try {
      const unreachable: Record<string, Unreachable[]> = {};
      await tourScreens(page, rig, 'dark-pink', async (screen) => {
        await settle(page);
        unreachable[screen] = await findUnreachable(page);
      });
      expect(unreachable).toEqual(Object.fromEntries(SCREENS.map((screen) => [screen, []])));
    } finally {
      await context.close();
    }
  });
});

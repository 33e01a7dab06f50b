import { describe, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { findUnreachable, settle, type Unreachable } from './support/legibility';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';
import { SCREENS, tourScreens } from './support/tour';

const rig = setupRig();

// A name without spaces, wider than the header at every window width.
const LONG_NAME = 'Supercalifragilisticexpialidocious'.repeat(5);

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

  it.each([700, 1280])(
    'at %i px a long profile name is cut with an ellipsis and the header keeps its controls',
    async (width) => {
      const { context, page } = await openPage(rig.browser, { viewport: { width, height: 800 } });
      try {
        await page.goto(rig.site.url);
        await loginThroughForm(page, { name: LONG_NAME, url: rig.panel.url });
        await settle(page);
        await expect(findUnreachable(page)).resolves.toEqual([]);
        const header = await page.locator('.dashboard-header').evaluate((header) => {
          // The first line of the block beside the avatar.
          const name = header.querySelector('.user-info > div:last-child > div') as HTMLElement;
          const box = (selector: string) => header.querySelector(selector)!.getBoundingClientRect();
          return {
            name: name.textContent,
            cut: name.scrollWidth > name.clientWidth,
            textOverflow: getComputedStyle(name).textOverflow,
            nameEndsBeforeSelector: name.getBoundingClientRect().right <= box('.theme-selector').left,
            avatar: [box('.avatar').width, box('.avatar').height],
            selectorInWindow: Math.round(box('.theme-selector').right) <= innerWidth,
            sairInWindow: Array.from(header.querySelectorAll('button')).some(
              (button) => button.textContent === 'Sair' && button.getBoundingClientRect().right <= innerWidth,
            ),
          };
        });
        expect(header).toEqual({
          name: LONG_NAME,
          cut: true,
          textOverflow: 'ellipsis',
          nameEndsBeforeSelector: true,
          avatar: [40, 40],
          selectorInWindow: true,
          sairInWindow: true,
        });
      } finally {
        await context.close();
      }
    },
  );
});

// The rig itself, on the bare web-view window: it finds the window of a started process, reads
// its properties, sees what it shows, closes it as a user does and reads how the process ended.
import { join } from 'node:path';
import { expect, test } from 'vitest';
import {
  cardinals,
  closeWindow,
  exactTitle,
  geometry,
  waitForWindow,
  windowTitles,
} from '../../tools/desktop/x11.mjs';
import { BARE_WINDOW, setupRig } from './support/rig';
import { shootUntil } from '../../tools/desktop/screen.mjs';

const rig = setupRig();

test('the bare window is found, read, seen and closed through the window manager', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  const bare = rig.start(BARE_WINDOW, home, { args: [join(home.root, 'bare')] });

  await bare.waitForLine(/^bare: served \/main\.js at \d+$/);
  const window = await waitForWindow(env, { pid: bare.pid, name: exactTitle('bare web view') });
  expect(await windowTitles(env, window)).toEqual({ netWmName: 'bare web view', wmName: 'bare web view' });
  expect(await geometry(env, window)).toMatchObject({ width: 1000, height: 850, mapped: true });
  // openbox gives the window a title bar
  expect((await cardinals(env, window, '_NET_FRAME_EXTENTS'))[2]).toBeGreaterThan(0);
  // the page's text drawn in black on white
  await shootUntil(
    env,
    window,
    'rig-bare-window',
    'the bare page drawn',
    (shot) => shot.count([0, 0, 0], 60) > 20,
  );

  await closeWindow(env, window);
  expect(await bare.waitForExit()).toEqual({ code: 0, signal: null });
});

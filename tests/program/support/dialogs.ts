// The program's native dialogs, found as windows of its process besides the main window, and
// answered from the keyboard as a user answers them.
import type { DesktopEnv } from '../../../tools/desktop/session.mjs';
import type { Program } from '../../../tools/desktop/program.mjs';
import {
  activate,
  clickAt,
  exactTitle,
  findWindows,
  geometry,
  pressKeys,
  stackingOrder,
  typeText,
} from '../../../tools/desktop/x11.mjs';
import { waitFor } from '../../../tools/desktop/wait.mjs';
import { PRODUCT } from './rig';

/** Waits for one window of the program other than `main` whose title matches `name`. */
export async function waitForDialog(env: DesktopEnv, program: Program, main: string, name = '.*') {
  const [id] = await waitFor(
    async () => {
      const ids = (await findWindows(env, { pid: program.pid, name })).filter((id) => id !== main);
      return ids.length === 1 ? ids : null;
    },
    { what: `a dialog of ${program.describe()} titled ${name}`, timeout: 60_000 },
  );
  return id;
}

const isShown = async (env: DesktopEnv, program: Program, id: string) =>
  (await findWindows(env, { pid: program.pid })).includes(id);

/** Waits until the window is gone from the screen. */
export function waitForClosed(env: DesktopEnv, program: Program, id: string, timeout = 60_000) {
  return waitFor(async () => !(await isShown(env, program, id)), { what: `window ${id} to close`, timeout });
}

/** The message or confirm box of the page: titled with the product name. */
export const waitForMessageBox = (env: DesktopEnv, program: Program, main: string) =>
  waitForDialog(env, program, main, exactTitle(PRODUCT));

/**
 * Answers a message box with a click on its OK button (the right one of two, or the only one)
 * or its Cancel button (the left one); waits until it is gone.
 */
export async function answer(env: DesktopEnv, program: Program, box: string, choice: 'ok' | 'cancel') {
  // GTK drops a click that comes before the box has laid out its buttons, which a loaded machine
  // makes likely just after the box appears: as long as the box stays, it is clicked again, and
  // only while it lies on top of every window, so that no click reaches the box beneath.
  await waitFor(
    async () => {
      if (!(await isShown(env, program, box))) return true;
      await activate(env, box);
      if ((await stackingOrder(env)).at(-1) !== box) return false;
      const { width, height } = await geometry(env, box);
      await clickAt(env, box, Math.round(width * (choice === 'ok' ? 0.75 : 0.25)), height - 16);
      return waitForClosed(env, program, box, 2_000).catch(() => false);
    },
    { what: `window ${box} to close after a click on ${choice}`, timeout: 60_000 },
  );
}

/** Picks `path` in the file-open dialog: typed into its location field. */
export async function pickFile(env: DesktopEnv, program: Program, dialog: string, path: string) {
  await activate(env, dialog);
  await pressKeys(env, 'ctrl+l');
  await typeText(env, path);
  await pressKeys(env, 'Return');
  await waitForClosed(env, program, dialog);
}

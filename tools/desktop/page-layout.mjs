// Where the page's controls sit in the 1000 x 850 window (client-area pixels), and the colours
// by which a screenshot shows which screen is up: by the program tests and the start benchmark.
// The page's layout is fixed at that size; each click is followed by a wait for what it should
// cause, so a control that moved fails at once with that wait's message.

import { pressKeys, typeText } from './x11.mjs';

/** @typedef {import('./screen.mjs').Rgb} Rgb */
/** @typedef {import('./screen.mjs').Area} Area */
/** @typedef {import('./screen.mjs').Shot} Shot */

export const PLACES = /** @type {const} */ ({
  login: {
    selectPhoto: [474, 332],
    profileName: [500, 435],
  },
  picker: {
    deleteFirst: [475, 450],
  },
  home: {
    live: [172, 244],
    films: [500, 244],
  },
  section: {
    back: [30, 43],
    firstCell: [430, 221],
  },
  player: {
    back: [48, 54],
  },
});

/** The accent colour of the default theme: the login button is a block of it. @type {Rgb} */
export const ACCENT = [0xff, 0x2a, 0x85];
/** The fake panel's posters, a plain grey, fill the cells of a grid. @type {Rgb} */
export const POSTER_GREY = [0x55, 0x55, 0x55];

/** @type {Rgb} */
const WHITE = [0xff, 0xff, 0xff];
/** @type {Rgb} */
const BLACK = [0, 0, 0];
/** @type {Rgb} */
const BACKGROUND = [0x0a, 0x0a, 0x0f];
// The headings in white: "Painel" on the dashboard, "Quem está assistindo?" on the picker.
/** @type {Area} */
const DASHBOARD_HEADING = [440, 95, 560, 140];
/** @type {Area} */
const PICKER_HEADING = [290, 360, 710, 405];
/** @type {Area} */
const PROFILE_NAME_FIELD = [316, 410, 684, 458];

/** The login form is drawn: its button (368 x 51) is there in the accent colour. @param {Shot} shot */
export const showsLoginForm = (shot) => shot.count(ACCENT, 16) > 12_000 && shot.colours() > 100;
/** The login form's profile name has the keyboard focus: its field's border is in the accent colour. @param {Shot} shot */
export const focusesProfileName = (shot) => shot.count(ACCENT, 16, PROFILE_NAME_FIELD) > 400;
/** A grid of at least one cell with its poster is drawn. @param {Shot} shot */
export const showsGrid = (shot) => shot.count(POSTER_GREY, 4) > 20_000;
/** The player is up: the black above and below its picture. @param {Shot} shot */
export const showsPlayer = (shot) => shot.count(BLACK, 8) > (shot.width * shot.height) / 5;
/** The page is drawn in the default theme: mostly its dark background, not the bare view's white. @param {Shot} shot */
const dark = (shot) => shot.count(BACKGROUND, 24) > (shot.width * shot.height) / 3;
/** The dashboard with its heading is drawn. @param {Shot} shot */
export const showsDashboard = (shot) => dark(shot) && shot.count(WHITE, 40, DASHBOARD_HEADING) > 400;
/** The profile picker with its heading is drawn. @param {Shot} shot */
export const showsPicker = (shot) => dark(shot) && shot.count(WHITE, 40, PICKER_HEADING) > 1500;

/**
 * Types the login form from its focused profile name field on, as a user does: the name, the
 * Server URL, the user name and the password, Tab between them and Return at the end.
 * @param {import('./session.mjs').DesktopEnv} env
 * @param {{ name: string, url: string }} fields
 */
export async function typeLogin(env, { name, url }) {
  for (const [i, text] of [name, url, 'demo', 'secret'].entries()) {
    if (i > 0) await pressKeys(env, 'Tab');
    await typeText(env, text);
  }
  await pressKeys(env, 'Return');
}

// Where the page's controls sit in the 1000 x 850 window (client-area pixels), and the colours
// by which a screenshot shows which screen is up. The page's layout is fixed at that size;
// each click is followed by a wait for what it should cause, so a control that moved fails
// the test at once with that wait's message.
import type { Area, Rgb, Shot } from './screen';

export const PLACES = {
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
} as const satisfies Record<string, Record<string, readonly [number, number]>>;

/** The accent colour of the default theme: the login button is a block of it. */
export const ACCENT: Rgb = [0xff, 0x2a, 0x85];
/** The fake panel's posters, a plain grey, fill the cells of a grid. */
export const POSTER_GREY: Rgb = [0x55, 0x55, 0x55];

const WHITE: Rgb = [0xff, 0xff, 0xff];
const BLACK: Rgb = [0, 0, 0];
const BACKGROUND: Rgb = [0x0a, 0x0a, 0x0f];
// The headings in white: "Painel" on the dashboard, "Quem está assistindo?" on the picker.
const DASHBOARD_HEADING: Area = [440, 95, 560, 140];
const PICKER_HEADING: Area = [290, 360, 710, 405];

/** The login form is drawn: its button (368 x 51) is there in the accent colour. */
export const showsLoginForm = (shot: Shot) => shot.count(ACCENT, 16) > 12_000 && shot.colours() > 100;
/** A grid of at least one cell with its poster is drawn. */
export const showsGrid = (shot: Shot) => shot.count(POSTER_GREY, 4) > 20_000;
/** The player is up: the black above and below its picture. */
export const showsPlayer = (shot: Shot) => shot.count(BLACK, 8) > (shot.width * shot.height) / 5;
/** The page is drawn in the default theme: mostly its dark background, not the bare view's white. */
const dark = (shot: Shot) => shot.count(BACKGROUND, 24) > (shot.width * shot.height) / 3;
/** The dashboard with its heading is drawn. */
export const showsDashboard = (shot: Shot) => dark(shot) && shot.count(WHITE, 40, DASHBOARD_HEADING) > 400;
/** The profile picker with its heading is drawn. */
export const showsPicker = (shot: Shot) => dark(shot) && shot.count(WHITE, 40, PICKER_HEADING) > 1500;

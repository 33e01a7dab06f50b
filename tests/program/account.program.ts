// Two starts of the program on one home, against the fake panel on 127.0.0.1, driven with real
// X input. The first: a profile photo picked in the native dialog, a login typed into the
// window, a channel played, a film played and played again from where it stopped; the second:
// the stored profile and its removal through the native confirm box.
import { copyFileSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
import type { RecordedRequest } from '../../tools/fake-panel/server.mjs';
import { activate, clickAt, closeWindow } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import { logFile, ROOT, setupRig, userFolder } from './support/rig';
import { shootUntil } from '../../tools/desktop/screen.mjs';
import {
  focusesProfileName,
  PLACES,
  showsDashboard,
  showsGrid,
  showsLoginForm,
  showsPicker,
  showsPlayer,
  typeLogin,
} from '../../tools/desktop/page-layout.mjs';
import { answer, pickFile, waitForDialog, waitForMessageBox } from './support/dialogs';
import { filesHolding, readLocalStorage } from './support/stores';

const panel = setupFakePanel();
const rig = setupRig();

const ORIGIN = 'yarelo://localhost';
const PLAY_TIMEOUT_MS = 90_000;
// The fake panel's film: 30 s, H.264 and AAC at a low, even bit rate, its index in front.
const FILM_BYTES = statSync(join(ROOT, 'build/media/film.mp4')).size;
// The media framework fetches the whole film into a download buffer and, for a seek that lands
// not far ahead of what has arrived, waits for the download instead of asking again (512 KiB in
// GStreamer's queue2). A resume point past 17 s lies more than that into the film.
const FAR_INTO_FILM_S = 17;

const param = (request: RecordedRequest, name: string) => request.params.find(([key]) => key === name)?.[1];
const isLogin = (request: RecordedRequest) =>
  request.path === '/player_api.php' && param(request, 'action') === undefined;
const seen = (what: string, test: (request: RecordedRequest) => boolean, count = 1, timeout = 60_000) =>
  waitFor(
    () => {
      const found = panel.requests.filter(test);
      return found.length >= count && found;
    },
    { what: `the panel to see ${what}`, timeout },
  );

interface StoredAccount {
  name: string;
  url: string;
  username: string;
  password: string;
  profileImage: string;
}

interface ContinueWatching {
  id?: unknown;
  position: number;
  duration: number;
}

test('login, channel and a film resumed in one start; the stored profile and its removal in the next', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  const folder = userFolder(home);
  const photo = join(home.root, 'photo.png');
  copyFileSync(join(ROOT, 'icons/32x32.png'), photo);
  const stored = () => readLocalStorage(folder);
  /** The film's continue-watching record in the stored account data, if there is one. */
  const watching = async (id: string) => {
    const data = (await stored()).yarelotv_data_demo;
    const list: ContinueWatching[] = data ? JSON.parse(data).history.continueWatching : [];
    return list.find((entry) => String(entry.id) === id);
  };

  // --- first start: the login form
  const first = await rig.open(home);
  const click = (window: string, [left, top]: readonly [number, number]) => clickAt(env, window, left, top);
  const shot = (window: string, name: string, what: string, test: Parameters<typeof shootUntil>[4]) =>
    shootUntil(env, window, name, what, test);
  await shot(first.window, 'account-login-form', 'the login form', showsLoginForm);
  await activate(env, first.window);

  // The photo, picked in the native file-open dialog and read through the host.
  await click(first.window, PLACES.login.selectPhoto);
  const chooser = await waitForDialog(env, first.program, first.window);
  await pickFile(env, first.program, chooser, photo);

  // The login, typed; the check goes straight to the panel, from the private origin.
  await click(first.window, PLACES.login.profileName);
  // The window gets the keyboard back from the closed dialog in its own time: typing waits for the field's focus.
  await shot(first.window, 'account-focus', 'the profile name focused', focusesProfileName);
  await typeLogin(env, { name: 'Casa', url: panel.url });
  const [login] = await seen('the login check', isLogin);
  expect(login.params).toEqual([
    ['username', 'demo'],
    ['password', 'secret'],
  ]);
  expect(login.headers.origin).toBe(ORIGIN);

  // The catalogue browser opens: the dashboard drawn, the account stored with its photo.
  await shot(first.window, 'account-dashboard', 'the dashboard', showsDashboard);
  const afterLogin = await waitFor(
    async () => {
      const entries = await stored();
      return entries.yarelotv_accounts && entries.yarelotv_data_demo && entries;
    },
    { what: 'the account and its data in local storage' },
  );
  const [account] = JSON.parse(afterLogin.yarelotv_accounts) as StoredAccount[];
  expect(account).toMatchObject({ name: 'Casa', url: panel.url, username: 'demo' });
  expect(account.password).toMatch(/^sealed1:/);
  expect(account.profileImage).toBe(`data:image/jpeg;base64,${readFileSync(photo).toString('base64')}`);

  // A channel: hls.js loads the playlist and the segments from the page, on and on.
  await click(first.window, PLACES.home.live);
  await seen('the live streams asked for', (r) => param(r, 'action') === 'get_live_streams');
  await shot(first.window, 'account-live-section', 'the channels', showsGrid);
  await click(first.window, PLACES.section.firstCell);
  const segments = await seen(
    'three segments of the channel',
    (r) => /^\/live\/demo\/secret\/[^/]+\/seg\d+\.ts$/.test(r.path),
    3,
    PLAY_TIMEOUT_MS,
  );
  // Asked by the page's script (cross-origin requests), not by the media framework.
  for (const segment of segments) expect(segment.headers.origin).toBe(ORIGIN);
  await shot(first.window, 'account-channel-playing', 'the channel in the player', showsPlayer);

  // Back to the dashboard, then a film in the video element.
  await click(first.window, PLACES.player.back);
  await shot(first.window, 'account-live-again', 'the channels after the player', showsGrid);
  await click(first.window, PLACES.section.back);
  await shot(first.window, 'account-dashboard-again', 'the dashboard again', showsDashboard);
  await click(first.window, PLACES.home.films);
  await seen('the films asked for', (r) => param(r, 'action') === 'get_vod_streams');
  await shot(first.window, 'account-film-section', 'the films', showsGrid);
  await click(first.window, PLACES.section.firstCell);
  const isFilm = (r: RecordedRequest) => /^\/movie\/demo\/secret\/[^/]+\.\w+$/.test(r.path);
  const [film] = await seen('the film asked for by the video element', isFilm, 1, PLAY_TIMEOUT_MS);
  expect(film.headers['sec-fetch-dest']).toBe('video');
  const filmId = film.path.match(/\/([^/]+)\.\w+$/)![1];
  // The progress reports, every 5 s, put the film into continue-watching once it has played
  // more than 5 s: by the second report at the latest.
  const record = await waitFor(() => watching(filmId), {
    what: `film ${filmId} in continue-watching`,
    timeout: PLAY_TIMEOUT_MS,
  });
  expect(record.position).toBeGreaterThan(5);
  expect(record.duration).toBeCloseTo(30, 0);
  expect(first.program.stdout).not.toMatch(/proxy\.php/);
  await shot(first.window, 'account-film-playing', 'the film in the player', showsPlayer);

  // Played on until a report stores a position far into the film, then closed; the player
  // reports nothing more, so the stored position is where the next play resumes.
  await waitFor(async () => ((await watching(filmId))?.position ?? 0) > FAR_INTO_FILM_S, {
    what: `film ${filmId} stored past ${FAR_INTO_FILM_S} s`,
    timeout: PLAY_TIMEOUT_MS,
  });
  await click(first.window, PLACES.player.back);
  await shot(first.window, 'account-film-section-again', 'the films after the player', showsGrid);
  const resume = (await watching(filmId))!.position;

  // Played again from the grid: it resumes there. The panel now sends the film's first request
  // slowly, so the resume point lies far beyond what has arrived, and the video element asks for
  // the rest with a byte range, which the panel answers with 206 and those bytes.
  const before = panel.requests.length;
  const again = (r: RecordedRequest) => panel.requests.indexOf(r) >= before && isFilm(r);
  panel.setFaults([{ path: '^/movie/', bytesPerSecond: 4_000, times: 1 }]);
  await click(first.window, PLACES.section.firstCell);
  const [whole, ranged] = await seen(
    'the film asked for again, then from a byte on',
    again,
    2,
    PLAY_TIMEOUT_MS,
  );
  expect(whole.headers.range).toBeUndefined();
  const start = Number(/^bytes=(\d+)-$/.exec(String(ranged.headers.range))?.[1]);
  expect(start, String(ranged.headers.range)).toBeGreaterThan(FILM_BYTES / 2);
  expect(start).toBeLessThan(FILM_BYTES);
  expect(ranged.status).toBe(206);
  // The film plays on from there: the next report stores a later position, or none when that
  // position is so near the end that the film counts as finished.
  await waitFor(
    async () => {
      const now = await watching(filmId);
      return !now || now.position > resume;
    },
    { what: `film ${filmId} played on past ${resume} s`, timeout: PLAY_TIMEOUT_MS },
  );

  await closeWindow(env, first.window);
  expect(await first.program.waitForExit()).toEqual({ code: 0, signal: null });
  const firstLogLine = readFileSync(logFile(home), 'utf8').split('\n')[0];

  // --- second start: the profile picker with the stored account, its password only protected
  const second = await rig.open(home);
  await shot(second.window, 'account-picker', 'the profile picker', showsPicker);
  // (The page's key store is named yarelotv_secrets.)
  expect(filesHolding(folder, 'secret', ['yarelotv_secrets'])).toEqual([]);
  // The log goes on in the same file.
  expect(readFileSync(logFile(home), 'utf8').split('\n')[0]).toBe(firstLogLine);
  await activate(env, second.window);

  // The removal asks through the native confirm box: Cancel keeps the profile, OK removes it.
  await click(second.window, PLACES.picker.deleteFirst);
  await answer(env, second.program, await waitForMessageBox(env, second.program, second.window), 'cancel');
  await click(second.window, PLACES.picker.deleteFirst);
  const confirm = await waitForMessageBox(env, second.program, second.window);
  expect(JSON.parse((await stored()).yarelotv_accounts)).toHaveLength(1);
  await answer(env, second.program, confirm, 'ok');
  await waitFor(
    async () => {
      const entries = await stored();
      return entries.yarelotv_accounts === '[]' && !('yarelotv_data_demo' in entries);
    },
    { what: 'the profile and its data removed from local storage' },
  );
  await shot(second.window, 'account-removed', 'the login form after the removal', showsLoginForm);

  await closeWindow(env, second.window);
  expect(await second.program.waitForExit()).toEqual({ code: 0, signal: null });
});

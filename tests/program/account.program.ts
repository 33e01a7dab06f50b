// Two starts of the program on one home, against the fake panel on 127.0.0.1, driven with real
// X input. The first: a profile photo picked in the native dialog, a login typed into the
// window, a channel and a film played; the second: the stored profile and its removal through
// the native confirm box.
import { copyFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
import type { RecordedRequest } from '../../tools/fake-panel/server.mjs';
import { activate, clickAt, closeWindow, pressKeys, typeText } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import { logFile, ROOT, setupRig, userFolder } from './support/rig';
import { shootUntil } from './support/screen';
import { PLACES, showsDashboard, showsGrid, showsLoginForm, showsPicker } from './support/page';
import { answer, pickFile, waitForDialog, waitForMessageBox } from './support/dialogs';
import { filesHolding, readLocalStorage } from './support/stores';

const panel = setupFakePanel();
const rig = setupRig();

const ORIGIN = 'yarelo://localhost';
const PLAY_TIMEOUT_MS = 90_000;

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

test('login, channel and film in one start; the stored profile and its removal in the next', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  const folder = userFolder(home);
  const photo = join(home.root, 'photo.png');
  copyFileSync(join(ROOT, 'icons/32x32.png'), photo);
  const stored = () => readLocalStorage(folder);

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
  await typeText(env, 'Casa');
  await pressKeys(env, 'Tab');
  await typeText(env, panel.url);
  await pressKeys(env, 'Tab');
  await typeText(env, 'demo');
  await pressKeys(env, 'Tab');
  await typeText(env, 'secret');
  await pressKeys(env, 'Return');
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

  // Back to the dashboard, then a film in the video element.
  await click(first.window, PLACES.player.back);
  await shot(first.window, 'account-live-again', 'the channels after the player', showsGrid);
  await click(first.window, PLACES.section.back);
  await shot(first.window, 'account-dashboard-again', 'the dashboard again', showsDashboard);
  await click(first.window, PLACES.home.films);
  await seen('the films asked for', (r) => param(r, 'action') === 'get_vod_streams');
  await shot(first.window, 'account-film-section', 'the films', showsGrid);
  await click(first.window, PLACES.section.firstCell);
  const [film] = await seen(
    'the film asked for by the video element',
    (r) => /^\/movie\/demo\/secret\/[^/]+\.\w+$/.test(r.path),
    1,
    PLAY_TIMEOUT_MS,
  );
  expect(film.headers['sec-fetch-dest']).toBe('video');
  const filmId = film.path.match(/\/([^/]+)\.\w+$/)![1];
  // The progress reports, every 5 s, put the film into continue-watching once it has played 5 s.
  const record = await waitFor(
    async () => {
      const data = (await stored()).yarelotv_data_demo;
      const watching = data ? JSON.parse(data).history.continueWatching : [];
      return watching.find(
        (entry: { id?: unknown; position?: number }) => String(entry.id) === filmId && entry.position! > 0,
      );
    },
    { what: `film ${filmId} in continue-watching`, timeout: PLAY_TIMEOUT_MS },
  );
  expect(record.position).toBeGreaterThan(0);
  expect(first.program.stdout).not.toMatch(/proxy\.php/);
  await shot(first.window, 'account-film-playing', 'the player over the browser', () => true);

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

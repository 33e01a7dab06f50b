// What the host withstands from a script in its page, from files picked in its dialog and from
// outside text that reaches its log: commands by the thousand with many in flight, files that
// are no photo, readers left open, and paths, messages and addresses made to flood the log.
import { execFileSync } from 'node:child_process';
import { copyFileSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { expect, test } from 'vitest';
import { activate, clickAt, closeWindow, exactTitle, findWindows } from '../../tools/desktop/x11.mjs';
import { waitFor } from '../../tools/desktop/wait.mjs';
import { LOG_LINE, logFile, PRODUCT, setupRig } from './support/rig';
import { answer, pickFile, waitForDialog } from './support/dialogs';
import { PLACES, showsLoginForm } from '../../tools/desktop/page-layout.mjs';
import { shootUntil } from '../../tools/desktop/screen.mjs';
import { ICON, NO_PHOTOS } from './support/photos';
import { probeResult, startProbe } from './support/probe';

const rig = setupRig();
// The longest that a record's message may make its line: the bound and the line's other pieces.
const LONGEST_LINE = 2_048 + 512;

const logText = (home: Parameters<typeof logFile>[0]) => readFileSync(logFile(home), 'utf8');

test('sixteen file and log commands in flight, 160,000 in all: each answered, and the program ends well', async () => {
  const home = rig.home();
  const picked = join(home.root, 'picked.png');
  copyFileSync(ICON, picked);
  const program = startProbe(
    rig,
    `
    const api = window.__YARELO__;
    let reads = 0;
    let records = 0;
    const worker = async (n) => {
      for (let i = 0; i < 10000; i++) {
        if ((i + n) % 10 === 0) {
          await api.log.log('info', 'in flight');
          records++;
        } else if ((await api.fs.readFile(${JSON.stringify(picked)})).length === ${statSync(picked).size}) {
          reads++;
        }
      }
    };
    await Promise.all(Array.from({ length: 16 }, (_, n) => worker(n)));
    return { reads, records };
  `,
    [picked],
    { home },
  );
  expect(await probeResult(program, 240_000)).toEqual({ reads: 144_000, records: 16_000 });
  expect(await program.waitForExit()).toEqual({ code: 0, signal: null });
  // About a megabyte of records went through one log file, begun again each time it was full.
  const log = logFile(home);
  expect(readdirSync(dirname(log))).toEqual([basename(log)]);
  expect(statSync(log).size).toBeLessThanOrEqual(40_000);
  const text = logText(home);
  expect(text.endsWith('\n')).toBe(true);
  for (const line of text.slice(0, -1).split('\n')) expect(line).toMatch(LOG_LINE);
});

test('eight reads of a picked FIFO at once are refused at once, and the page still gets its files', async () => {
  const home = rig.home();
  const fifo = join(home.root, 'photo.png');
  execFileSync('mkfifo', [fifo]);
  const program = startProbe(
    rig,
    `
    const reads = Array.from({ length: 8 }, () =>
      window.__YARELO__.fs.readFile(${JSON.stringify(fifo)}).then(() => 'read', (error) => error.message),
    );
    const refusals = [...new Set(await Promise.all(reads))];
    const logo = await fetch('./logo.png');
    return { refusals, logo: [logo.status, (await logo.arrayBuffer()).byteLength > 0] };
  `,
    [fifo],
    { home },
  );
  expect(await probeResult(program)).toEqual({
    refusals: [`cannot read ${fifo}: not a regular file`],
    logo: [200, true],
  });
});

test('files left open line by line are bounded, and a new page lets go of them', async () => {
  const home = rig.home();
  const text = join(home.root, 'lines.txt');
  writeFileSync(text, 'one\ntwo\n');
  // The first page leaves 32 readers open, and a 33rd is refused; the next page opens 32 again.
  const program = startProbe(
    rig,
    `
    const open = () => window.__YARELO__.fs.readTextFileLines(${JSON.stringify(text)});
    const openMany = async (count) => {
      for (let i = 0; i < count; i++) await open();
    };
    if (sessionStorage.getItem('first-page') === null) {
      await openMany(32);
      const refusal = await open().then(() => null, (error) => error.message);
      sessionStorage.setItem('first-page', JSON.stringify(refusal));
      setTimeout(() => location.reload());
      return 'again';
    }
    await openMany(32);
    return { firstPage: JSON.parse(sessionStorage.getItem('first-page')), nextPage: 'opened 32' };
  `,
    [text],
    { home },
  );
  expect(await probeResult(program)).toEqual({
    firstPage: '32 files are already open line by line: read one to its end first',
    nextPage: 'opened 32',
  });
});

test('a flood of long paths, messages and names, and an address with a password: each line is cut, the log keeps what came before, no password is written', async () => {
  const { env } = rig.desktop;
  const home = rig.home();
  // Provider icons with relative paths of 400,000 characters come to the private origin.
  const program = startProbe(
    rig,
    `
    const long = 'a'.repeat(400000);
    for (let i = 0; i < 5; i++) await fetch('./' + long + i + '.png');
    const api = window.__YARELO_INTERNALS__;
    for (let i = 0; i < 3; i++) await window.__YARELO__.log.log('info', long);
    await api.invoke(long).catch(() => {});
    location.href = 'http://user:password@127.0.0.1:50000/';
    return await confirm('Enviado?');
  `,
    [],
    { home },
  );
  const box = await waitFor(
    async () => {
      const [id] = await findWindows(env, { pid: program.pid, name: exactTitle(PRODUCT) });
      return id;
    },
    { what: 'the confirm box after the flood' },
  );
  await waitFor(() => logText(home).includes('refused a navigation to http://127.0.0.1:50000'), {
    what: 'the refused navigation in the log',
  });
  await answer(env, program, box, 'ok');
  expect(await probeResult(program)).toBe(true);

  const log = logText(home);
  // Nothing before the flood went: the window's creation is still there.
  expect(log).toContain('created the window main');
  for (const line of [...log.split('\n'), ...program.stdout.split('\n')])
    expect(line.length, line.slice(0, 200)).toBeLessThanOrEqual(LONGEST_LINE);
  expect(log).toMatch(/GET \/a{200,}…\[400006 bytes, cut\] 200 text\/html/);
  expect(log).toMatch(/\[yarelo::page\]\[INFO\] "a{200,}…\[400002 bytes, cut\]/);
  expect(log).toMatch(/refused a command: the command "a{200,}…\[400002 bytes, cut\] is not granted/);
  for (const output of [log, program.stdout, program.stderr]) {
    expect(output).not.toContain('password');
    expect(output).not.toContain('user:');
  }
  expect(program.stdout.length).toBeLessThan(200_000);
});

// Each picked as the photo in the native dialog.
test.each(NO_PHOTOS)(
  '$what picked as the photo: the page hears at once, and the window closes',
  async (photo) => {
    const { env } = rig.desktop;
    const home = rig.home();
    const path = join(home.root, 'photo.png');
    photo.make(path);
    const { program, window } = await rig.open(home);
    await shootUntil(env, window, 'limits-login-form', 'the login form', showsLoginForm);
    await activate(env, window);
    await clickAt(env, window, ...PLACES.login.selectPhoto);
    await pickFile(env, program, await waitForDialog(env, program, window), path);
    const refusal = `the command fs|read_file failed: cannot read ${path}: ${photo.reason}`;
    await waitFor(() => logText(home).includes(refusal), { what: `the refused read of ${path}` });
    await closeWindow(env, window);
    expect(await program.waitForExit()).toEqual({ code: 0, signal: null });
  },
);

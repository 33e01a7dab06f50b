// The page served by hand (`make serve`): the built page and the fake panel where the program
// says, and one clear line when a port is taken.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer, type Server } from 'node:net';
import { resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const ROOT = resolve(import.meta.dirname, '..');

let child: ChildProcess | undefined;
let holder: Server | undefined;

afterEach(async () => {
  if (child && child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((done) => child?.once('exit', done));
    child.kill('SIGTERM');
    await exited;
  }
  child = undefined;
  await new Promise((done) => (holder ? holder.close(done) : done(null)));
  holder = undefined;
});

function serve(ports: { PAGE_PORT: string; PANEL_PORT: string }) {
  const started = spawn(process.execPath, ['tools/serve-page.mjs'], {
    cwd: ROOT,
    env: { ...process.env, ...ports },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child = started;
  let stdout = '';
  let stderr = '';
  started.stdout.on('data', (chunk) => (stdout += chunk));
  started.stderr.on('data', (chunk) => (stderr += chunk));
  const exit = new Promise<number | null>((done) => started.once('exit', (code) => done(code)));
  return { output: () => stdout, errors: () => stderr, exit };
}

function holdPort(): Promise<number> {
  holder = createServer();
  return new Promise((done) =>
    holder?.listen(0, '127.0.0.1', () => done((holder?.address() as { port: number }).port)),
  );
}

describe('serving the page by hand', () => {
  it('serves the built page and the fake panel at the addresses it prints', async () => {
    const run = serve({ PAGE_PORT: '0', PANEL_PORT: '0' });
    await expect.poll(run.output, { timeout: 10_000 }).toMatch(/Fake panel: /);
    const page = run.output().match(/Yarelo TV Player: (http:\/\/127\.0\.0\.1:\d+\/)/)?.[1];
    const panel = run.output().match(/Fake panel: (http:\/\/127\.0\.0\.1:\d+) /)?.[1];
    const index = await fetch(`${page}index.html`);
    expect(index.status).toBe(200);
    expect(await index.text()).toContain('<div id="root">');
    const login = await fetch(`${panel}/player_api.php?username=demo&password=secret`);
    expect((await login.json()).user_info.status).toBe('Active');
  });

  it.each(['PAGE_PORT', 'PANEL_PORT'] as const)(
    'ends with one line naming the port and %s when the port is in use',
    async (variable) => {
      const busy = await holdPort();
      const run = serve({ PAGE_PORT: '0', PANEL_PORT: '0', [variable]: String(busy) });
      expect(await run.exit).toBe(1);
      const lines = run.errors().trimEnd().split('\n');
      expect(lines).toHaveLength(1);
      expect(lines[0]).toContain(`port ${busy} `);
      expect(lines[0]).toContain(`set ${variable} to another port`);
      expect(run.output()).toBe('');
    },
  );
});

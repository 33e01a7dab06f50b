// The fake panel in a Node process of its own, for component tests: jsdom replaces globals
// (URL among them) that the panel's server code needs, so it cannot run inside the test's realm.
// Faults and recorded requests go through the panel's HTTP control routes.
import { spawn } from 'node:child_process';
import { request } from 'node:http';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

export interface RecordedRequest {
  method: string;
  path: string;
  rawQuery: string;
  params: [string, string][];
  headers: Record<string, string>;
}

export interface PanelProcess {
  url: string;
  requests(): Promise<RecordedRequest[]>;
  setFaults(faults: object[]): Promise<void>;
  reset(): Promise<void>;
  close(): Promise<void>;
}

function call(url: string, method: string, body?: string): Promise<string> {
  return new Promise((done, fail) => {
    const req = request(url, { method, timeout: 10_000 }, (res) => {
      const parts: Buffer[] = [];
      res.on('data', (part: Buffer) => parts.push(part));
      res.on('end', () => done(Buffer.concat(parts).toString('utf8')));
      res.on('error', fail);
    });
    req.on('timeout', () => req.destroy(new Error('control call timed out')));
    req.on('error', fail);
    req.end(body);
  });
}

export async function startPanelProcess(): Promise<PanelProcess> {
  const server = pathToFileURL(resolve('tools/fake-panel/server.mjs')).href;
  const script = `
    import { startFakePanel } from ${JSON.stringify(server)};
    const panel = await startFakePanel();
    process.stdout.write(panel.url + '\\n');
    process.stdin.on('end', () => panel.close().then(() => process.exit(0)));
    process.stdin.resume();
  `;
  const child = spawn(process.execPath, ['--input-type=module', '-e', script], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const url = await new Promise<string>((done, fail) => {
    let text = '';
    const timer = setTimeout(() => fail(new Error('the fake panel did not start')), 15_000);
    child.stdout.on('data', (part: Buffer) => {
      text += part.toString('utf8');
      const line = text.split('\n')[0];
      if (text.includes('\n')) {
        clearTimeout(timer);
        done(line.trim());
      }
    });
    child.once('exit', () => {
      clearTimeout(timer);
      fail(new Error('the fake panel ended before it started'));
    });
  });
  return {
    url,
    requests: async () => JSON.parse(await call(`${url}/__control/requests`, 'GET')),
    setFaults: async (faults) => {
      await call(`${url}/__control/faults`, 'POST', JSON.stringify(faults));
    },
    reset: async () => {
      await call(`${url}/__control/reset`, 'POST');
    },
    close: () =>
      new Promise<void>((done) => {
        if (child.exitCode !== null) return done();
        const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
        child.once('exit', () => {
          clearTimeout(timer);
          done();
        });
        child.stdin.end();
      }),
  };
}

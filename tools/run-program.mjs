// `make run`: starts the desktop program with a fake panel on 127.0.0.1 beside it, so that a
// first try can log in; the panel stops when the program ends, with the program's exit code.
import { spawn } from 'node:child_process';
import { startFakePanel } from './fake-panel/server.mjs';

const panel = await startFakePanel({ port: Number(process.env.PANEL_PORT ?? 8080) });
console.log(`Fake panel: ${panel.url} (log in with user "demo", password "secret")`);
const program = spawn('build/yarelo-tv-player', { stdio: 'inherit' });
program.on('exit', async (code, signal) => {
  await panel.close();
  process.exit(code ?? (signal ? 1 : 0));
});

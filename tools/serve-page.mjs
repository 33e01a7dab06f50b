// `make serve`: serves the built page and a fake panel on 127.0.0.1 for trying the
// program in a browser. PAGE_PORT and PANEL_PORT move them off their usual ports.
import { startStaticServer } from './static-server.mjs';
import { startFakePanel } from './fake-panel/server.mjs';

/** Starts one server; a port already in use ends the program with one line saying so. */
async function startOn(variable, fallbackPort, what, start) {
  const port = Number(process.env[variable] || fallbackPort);
  try {
    return await start(port);
  } catch (error) {
    if (error?.code !== 'EADDRINUSE') throw error;
    console.error(
      `Cannot start ${what}: port ${port} on 127.0.0.1 is in use; set ${variable} to another port (for example ${variable}=${port + 1} make serve).`,
    );
    process.exit(1);
  }
}

const panel = await startOn('PANEL_PORT', 8080, 'the fake panel', (port) => startFakePanel({ port }));
const page = await startOn('PAGE_PORT', 4173, 'the page server', (port) =>
  startStaticServer({ root: 'dist', port }),
);
console.log(`Yarelo TV Player: ${page.url}`);
console.log(`Fake panel: ${panel.url} (user "demo", password "secret")`);

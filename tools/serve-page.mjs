// `make serve`: serves the built page and a fake panel on 127.0.0.1 for trying the
// program in a browser. PAGE_PORT and PANEL_PORT move them off their usual ports.
import { startStaticServer } from './static-server.mjs';
import { startFakePanel } from './fake-panel/server.mjs';
import { startOnPort } from './port-in-use.mjs';

const command = 'make serve';
const panel = await startOnPort(
  { variable: 'PANEL_PORT', fallbackPort: 8080, what: 'the fake panel', command },
  (port) => startFakePanel({ port }),
);
const page = await startOnPort(
  { variable: 'PAGE_PORT', fallbackPort: 4173, what: 'the page server', command },
  (port) => startStaticServer({ root: 'dist', port }),
);
console.log(`Yarelo TV Player: ${page.url}`);
console.log(`Fake panel: ${panel.url} (user "demo", password "secret")`);

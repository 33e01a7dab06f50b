// `make run`: serves the built page and a fake panel on 127.0.0.1 for trying the
// program in a browser.
import { startStaticServer } from './static-server.mjs';
import { startFakePanel } from './fake-panel/server.mjs';

const panel = await startFakePanel({ port: Number(process.env.PANEL_PORT ?? 8080) });
const page = await startStaticServer({ root: 'dist', port: Number(process.env.PAGE_PORT ?? 4173) });
console.log(`Yarelo TV Player: ${page.url}`);
console.log(`Fake panel: ${panel.url} (user "demo", password "secret")`);

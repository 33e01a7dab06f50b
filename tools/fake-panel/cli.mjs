#!/usr/bin/env node
// Runs the fake panel on 127.0.0.1 until interrupted.
//   node tools/fake-panel/cli.mjs [--port N] [--size N]
// --port: the port (0, the default, picks a free one); --size: entries in each section.
import { startFakePanel } from './server.mjs';

const USAGE = 'usage: node tools/fake-panel/cli.mjs [--port N] [--size N]';

function parseArgs(args) {
  const options = {};
  for (let i = 0; i < args.length; i++) {
    const [flag, inline] = args[i].split('=', 2);
    if (flag === '--help' || flag === '-h') {
      console.log(USAGE);
      process.exit(0);
    }
    if (flag !== '--port' && flag !== '--size') throw new Error(`unknown option ${args[i]}`);
    const text = inline ?? args[++i];
    const value = Number(text);
    if (text === undefined || text === '' || !Number.isInteger(value) || value < 0) {
      throw new Error(`${flag} needs a whole number`);
    }
    if (flag === '--port') {
      if (value > 65535) throw new Error('--port must be at most 65535');
      options.port = value;
    } else options.catalogueSize = value;
  }
  return options;
}

let options;
try {
  options = parseArgs(process.argv.slice(2));
} catch (error) {
  console.error(`${error.message}\n${USAGE}`);
  process.exit(2);
}

const panel = await startFakePanel(options);
console.log(`Fake panel: ${panel.url} (user "demo", password "secret")`);
const stop = () => {
  panel.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);

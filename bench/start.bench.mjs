// The start of the desktop program against a bare WebKitGTK 6.0 window
// (build/host/yarelo_bare_webview: a custom scheme serving a one-script page), on the same Xvfb,
// in pairs that alternate which one starts first, each start with an empty data folder:
//   1. from exec to the page's script module being served: the program logs each request of its
//      private origin on standard output, the bare window prints a line; both are timed when the
//      line arrives here;
//   2. the memory of the process and every process under it (the web and network processes),
//      summed over /proc/PID/smaps_rollup, once its window shows and the sum has settled. The
//      program's page takes seconds more than the one-script page to reach its steady state, so
//      the sum counts as settled only when it has stayed flat for a while, for both alike.
// Each prints min/median/max and the ratio of the medians; goal 1.15 or less for both. The
// medians of each process's share follow, to show where a difference lies.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop } from '../tools/desktop/session.mjs';
import { makeHome, startProgram } from '../tools/desktop/program.mjs';
import { closeWindow, exactTitle, literalPattern, waitForWindow } from '../tools/desktop/x11.mjs';
import { waitFor } from '../tools/desktop/wait.mjs';
import { ROOT, median } from './support.mjs';

const PROGRAM = join(ROOT, 'build/yarelo-tv-player');
const BARE = join(ROOT, 'build/host/yarelo_bare_webview');
const RUNS = 7;
const GOAL = 1.15;
const START_TIMEOUT_MS = 60_000;
// The memory counts as settled when the last SETTLE_SPAN readings, this far apart, lie within 1 %.
const SETTLE_INTERVAL_MS = 250;
const SETTLE_SPAN = 8;
const SETTLE_READINGS = 160;

/** The script module that the built page's index.html loads, as a path of the private origin. */
function modulePath() {
  const html = readFileSync(join(ROOT, 'dist/index.html'), 'utf8');
  const src = html.match(/<script type="module"[^>]*src="\.?(\/[^"]+)"/)?.[1];
  if (!src) throw new Error('dist/index.html loads no script module');
  return src;
}

/** Every process under `root`, `root` included, from the parent links in /proc. */
function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // The command name may hold spaces and parentheses: the fields after the last ")" are plain.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  const tree = [];
  for (const queue = [root]; queue.length;) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** Which share of the tree a process is: the started process itself, or a WebKit child. */
function share(pid, root) {
  if (pid === root) return 'ui';
  const name = readFileSync(`/proc/${pid}/comm`, 'utf8');
  if (name.startsWith('WebKitWebProces')) return 'web';
  if (name.startsWith('WebKitNetworkPr')) return 'network';
  return 'other';
}

/** Resident and proportional set sizes of the tree under `root`, and the PSS of each share, in KiB. */
function treeMemory(root) {
  const out = { rss: 0, pss: 0, ui: 0, web: 0, network: 0, other: 0 };
  for (const pid of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const pss = Number(rollup.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
      out.rss += Number(rollup.match(/^Rss:\s+(\d+) kB/m)?.[1] ?? 0);
      out.pss += pss;
      out[share(pid, root)] += pss;
    } catch {
      // the process ended meanwhile
    }
  }
  return out;
}

async function settledMemory(root) {
  const recent = [];
  return waitFor(
    () => {
      const current = treeMemory(root);
      recent.push(current);
      if (recent.length >= SETTLE_READINGS) throw new Error(`still changing: ${JSON.stringify(current)}`);
      const last = recent.slice(-SETTLE_SPAN).map((m) => m.pss);
      const settled =
        last.length === SETTLE_SPAN && Math.max(...last) - Math.min(...last) < 0.01 * Math.max(...last);
      return settled && current;
    },
    {
      what: 'the memory to settle',
      timeout: SETTLE_INTERVAL_MS * SETTLE_READINGS * 2,
      interval: SETTLE_INTERVAL_MS,
    },
  );
}

/** One start: time to the module line, settled memory, then closed through the window manager. */
async function measure(desktop, { file, args, line, title }) {
  const home = makeHome();
  const program = startProgram(file, { desktop, home, args: args(home) });
  try {
    const { at } = await program.waitForLine(line, { timeout: START_TIMEOUT_MS });
    const window = await waitForWindow(desktop.env, { pid: program.pid, name: title }, START_TIMEOUT_MS);
    const memory = await settledMemory(program.pid);
    await closeWindow(desktop.env, window);
    const exit = await program.waitForExit(START_TIMEOUT_MS);
    if (exit.code !== 0) throw new Error(`${file} ended with ${JSON.stringify(exit)}${program.tail()}`);
    return { ms: at, ...memory };
  } finally {
    await program.stop();
    home.remove();
  }
}

const spread = (values, digits) =>
  `min ${Math.min(...values).toFixed(digits)}, median ${median(values).toFixed(digits)}, max ${Math.max(...values).toFixed(digits)}`;
const verdict = (ratio) => (ratio <= GOAL ? 'met' : 'MISSED');

async function main() {
  const subjects = {
    program: {
      file: PROGRAM,
      args: () => [],
      line: new RegExp(`${literalPattern(modulePath())}\\b.*\\b200\\b`),
      title: exactTitle('Yarelo TV Player v1.8.4'),
    },
    bare: {
      file: BARE,
      args: (home) => [join(home.root, 'bare')],
      line: /^bare: module served at \d+$/,
      title: exactTitle('bare web view'),
    },
  };
  const desktop = await startDesktop();
  const results = { program: [], bare: [] };
  try {
    // One start each to warm the file caches, then pairs in alternating order.
    await measure(desktop, subjects.program);
    await measure(desktop, subjects.bare);
    for (let i = 0; i < RUNS; i++) {
      const order = i % 2 ? ['bare', 'program'] : ['program', 'bare'];
      for (const name of order) results[name].push(await measure(desktop, subjects[name]));
    }
  } finally {
    await desktop.close();
  }
  const figures = (name, key) => results[name].map((r) => r[key]);
  const ratio = (key) => median(figures('program', key)) / median(figures('bare', key));
  const startRatio = ratio('ms');
  const pssRatio = ratio('pss');
  console.log(
    `start: exec to script module served, program / bare window = ${startRatio.toFixed(2)} (goal ${GOAL}, ${verdict(startRatio)}; ` +
      `program ${spread(figures('program', 'ms'), 0)} ms, bare ${spread(figures('bare', 'ms'), 0)} ms, ${RUNS} starts each)`,
  );
  console.log(
    `start: memory of the process tree with the page up (PSS), program / bare window = ${pssRatio.toFixed(2)} ` +
      `(goal ${GOAL}, ${verdict(pssRatio)}; program ${spread(
        figures('program', 'pss').map((k) => k / 1024),
        1,
      )} MiB, ` +
      `bare ${spread(
        figures('bare', 'pss').map((k) => k / 1024),
        1,
      )} MiB; RSS ratio ${ratio('rss').toFixed(2)})`,
  );
  const shares = (name) =>
    ['ui', 'web', 'network', 'other']
      .map((key) => `${key} ${(median(figures(name, key)) / 1024).toFixed(1)}`)
      .join(', ');
  console.log(
    `start: memory by process (PSS medians, MiB): program ${shares('program')}; bare ${shares('bare')}`,
  );
}

await main();

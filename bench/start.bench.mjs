// The desktop program against a bare WebKitGTK 6.0 window (build/host/yarelo_bare_webview: a web
// view set up as the program sets up its own, with the same settings, website policies and window
// size, and a custom scheme registered alike, but none of the program's shell), on the same Xvfb,
// each start with an empty data folder. A run starts three, in an order that turns run by run:
//   program    the program, with its page;
//   page       the bare window serving the same built page, dist/, from its own scheme;
//   reference  the bare window serving bench/reference/section.html, the section written by hand,
//              opening on the page's login form and dashboard as the page does.
// Each is driven with real X input to the live section of the same fake panel, through the same
// login form and the dashboard's card, so that what the screens before the section leave behind
// in the web process is on every side. The bare window has no script bridge: the page uses it
// only to pick a profile photo, which no run does, and it reaches the panel directly in both,
// inside the host and on a `localhost` origin, so the page does the same work in both windows.
// Figures, each the median of the per-run ratios with min and max, its goal and verdict:
//   1. exec to the page's script module served: program / page (the program logs each request of
//      its private origin on standard output, the bare window prints a line; both are timed when
//      the line arrives here);
//   2. the memory of the process and every process under it (the web and network processes),
//      PSS summed over /proc/PID/smaps_rollup once the section shows and the sum has stayed flat
//      for 2 s: program / page, what the shell adds; page / reference, what React and the page's
//      code add.
// The medians of each process's share follow, to show where a difference lies.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { startDesktop } from '../tools/desktop/session.mjs';
import { makeHome, startProgram } from '../tools/desktop/program.mjs';
import {
  activate,
  clickAt,
  closeWindow,
  exactTitle,
  literalPattern,
  waitForWindow,
} from '../tools/desktop/x11.mjs';
import { shootUntil } from '../tools/desktop/screen.mjs';
import {
  PLACES,
  focusesProfileName,
  showsDashboard,
  showsGrid,
  showsLoginForm,
  typeLogin,
} from '../tools/desktop/page-layout.mjs';
import { waitFor } from '../tools/desktop/wait.mjs';
import { ROOT, makeReferenceFolder, median, printFigure, referenceSectionPage } from './support.mjs';

const PROGRAM = join(ROOT, 'build/yarelo-tv-player');
const BARE = join(ROOT, 'build/host/yarelo_bare_webview');
// BENCH_RUNS shortens a run while developing.
const RUNS = Number(process.env.BENCH_RUNS ?? 7);
const START_GOAL = 1.15;
const SHELL_MEMORY_GOAL = 1.05;
const PAGE_MEMORY_GOAL = 1.15;
// A first category of more than 300 entries: the section shows its full 300 cells.
const CATALOGUE_SIZE = 25_000;
const STEP_TIMEOUT_MS = 60_000;
// The memory counts as settled when the last SETTLE_SPAN readings, this far apart, lie within 1 %.
const SETTLE_INTERVAL_MS = 250;
const SETTLE_SPAN = 8;
const SETTLE_READINGS = 160;

/** The script module that the built page's index.html loads, as a path of its origin. */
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

const seen = (what, panel, test) =>
  waitFor(() => panel.requests.some(test), { what: `the panel to see ${what}`, timeout: STEP_TIMEOUT_MS });
const isAction = (action) => (request) =>
  request.params.some(([key, value]) => key === 'action' && value === action);

/** The page in either window, and the reference: logged in through the form, then the live card. */
async function openPageSection({ env }, window, panel, name) {
  const shot = (step, what, test) =>
    shootUntil(env, window, `start-${name}-${step}`, what, test, STEP_TIMEOUT_MS);
  await shot('login', 'the login form', showsLoginForm);
  await activate(env, window);
  await clickAt(env, window, ...PLACES.login.profileName);
  await shot('focus', 'the profile name focused', focusesProfileName);
  await typeLogin(env, { name: 'Bench', url: panel.url });
  await shot('dashboard', 'the dashboard', showsDashboard);
  await clickAt(env, window, ...PLACES.home.live);
  await seen('the live streams asked for', panel, isAction('get_live_streams'));
  await shot('section', 'the live section', showsGrid);
}

/**
 * One start: the time to the module line, the section opened, the settled memory and the posters
 * asked for; then closed through the window manager.
 */
async function measure(desktop, panel, { file, args, line, title, open }, name) {
  const home = makeHome();
  panel.clearRequests();
  const program = startProgram(file, { desktop, home, args: args(home) });
  try {
    const { at } = await program.waitForLine(line, { timeout: STEP_TIMEOUT_MS });
    const window = await waitForWindow(desktop.env, { pid: program.pid, name: title }, STEP_TIMEOUT_MS);
    await open(desktop, window, panel, name);
    const memory = await settledMemory(program.pid);
    const posters = new Set(panel.requests.filter((r) => r.path.startsWith('/images/')).map((r) => r.path))
      .size;
    await closeWindow(desktop.env, window);
    const exit = await program.waitForExit(STEP_TIMEOUT_MS);
    if (exit.code !== 0) throw new Error(`${file} ended with ${JSON.stringify(exit)}${program.tail()}`);
    return { ms: at, posters, ...memory };
  } finally {
    await program.stop();
    home.remove();
  }
}

const MiB = (kib) => kib / 1024;

async function main() {
  const panel = await startFakePanel({ catalogueSize: { live: CATALOGUE_SIZE } });
  const reference = makeReferenceFolder();
  const module = literalPattern(modulePath());
  const bareData = (home) => join(home.root, 'bare');
  const subjects = {
    program: {
      file: PROGRAM,
      args: () => [],
      line: new RegExp(`${module}\\b.*\\b200\\b`),
      title: exactTitle('Yarelo TV Player v1.8.4'),
      open: openPageSection,
    },
    page: {
      file: BARE,
      args: (home) => [bareData(home), join(ROOT, 'dist'), 'index.html'],
      line: new RegExp(`^bare: served ${module} at \\d+$`),
      title: exactTitle('bare web view'),
      open: openPageSection,
    },
    reference: {
      file: BARE,
      args: (home) => [
        bareData(home),
        reference.folder,
        referenceSectionPage('', 'live', panel, { throughLogin: true }),
      ],
      line: /^bare: served \/section\.js at \d+$/,
      title: exactTitle('bare web view'),
      open: openPageSection,
    },
  };
  const names = Object.keys(subjects);
  const desktop = await startDesktop();
  const results = { program: [], page: [], reference: [] };
  try {
    // One start each to warm the file caches, then runs whose first start turns.
    for (const name of names) await measure(desktop, panel, subjects[name], name);
    for (let run = 0; run < RUNS; run++) {
      const order = [...names.slice(run % names.length), ...names.slice(0, run % names.length)];
      for (const name of order) results[name].push(await measure(desktop, panel, subjects[name], name));
      const [page, ref] = [results.page.at(-1), results.reference.at(-1)];
      if (page.posters !== ref.posters)
        throw new Error(`the page asked for ${page.posters} posters, the reference for ${ref.posters}`);
    }
  } finally {
    await desktop.close();
    await panel.close();
    reference.remove();
  }
  const figures = (name, key) => results[name].map((r) => r[key]);
  const ratios = (mine, theirs, key) => figures(mine, key).map((value, i) => value / results[theirs][i][key]);
  const spread = (name, key, unit, scale = (v) => v) => {
    const values = figures(name, key).map(scale);
    const digits = unit === 'ms' ? 0 : 1;
    return `${name} median ${median(values).toFixed(digits)} ${unit} (min ${Math.min(...values).toFixed(digits)}, max ${Math.max(...values).toFixed(digits)})`;
  };
  const memoryDetail = (mine, theirs) =>
    `${spread(mine, 'pss', 'MiB', MiB)}, ${spread(theirs, 'pss', 'MiB', MiB)}; RSS ratio ${median(ratios(mine, theirs, 'rss')).toFixed(2)}`;
  const met = [
    printFigure({
      name: 'start: exec to script module served, program / bare window with the same page',
      goal: START_GOAL,
      paired: true,
      values: ratios('program', 'page', 'ms'),
      detail: `${spread('program', 'ms', 'ms')}, ${spread('page', 'ms', 'ms')}`,
    }),
    printFigure({
      name: 'start: memory with the live section shown (PSS), program / bare window with the same page',
      goal: SHELL_MEMORY_GOAL,
      paired: true,
      values: ratios('program', 'page', 'pss'),
      detail: memoryDetail('program', 'page'),
    }),
    printFigure({
      name: 'start: memory with the live section shown (PSS), page / reference section page, both in the bare window',
      goal: PAGE_MEMORY_GOAL,
      paired: true,
      values: ratios('page', 'reference', 'pss'),
      detail: memoryDetail('page', 'reference'),
    }),
  ];
  const shares = (name) =>
    ['ui', 'web', 'network', 'other']
      .map((key) => `${key} ${MiB(median(figures(name, key))).toFixed(1)}`)
      .join(', ');
  console.log(
    `start: memory by process (PSS medians, MiB): ${names.map((name) => `${name} ${shares(name)}`).join('; ')}`,
  );
  console.log(
    `start: ${RUNS} runs of three starts; ${met.every(Boolean) ? 'every goal met' : `${met.filter((m) => !m).length} goals missed (see above)`}`,
  );
}

await main();

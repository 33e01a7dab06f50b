// The page clock of the WebKit test page, the part of Playwright's `page.clock` that the tests
// use: installed before the page's scripts, time then flows as real time until it is paused;
// pauseAt jumps to a time and stops there, fastForward jumps and fires each due timer once,
// runFor moves on firing every timer on its way, resume lets time flow again. Timers, Date and
// performance.now follow it; animation frames stay the engine's.

/** Runs in each new document; the clock is then `window.__testClock`. */
function installClock() {
  const real = {
    setTimeout: window.setTimeout.bind(window),
    clearTimeout: window.clearTimeout.bind(window),
    Date: window.Date,
    now: performance.now.bind(performance),
  };
  const startEpoch = real.Date.now();
  const startPerformance = real.now();
  let current = startEpoch;
  let lastReal = real.now();
  let paused = false;
  /** @type {Map<number, { fn: Function | string, args: unknown[], due: number, every: number | null }>} */
  const timers = new Map();
  let nextId = 1;
  /** @type {number | null} */
  let wakeUp = null;

  const now = () => {
    const realNow = real.now();
    if (!paused) current += realNow - lastReal;
    lastReal = realNow;
    return current;
  };
  const run = (/** @type {number} */ id) => {
    const timer = timers.get(id);
    if (!timer) return;
    if (timer.every === null) timers.delete(id);
    else timer.due += timer.every;
    if (typeof timer.fn === 'function') timer.fn(...timer.args);
    else (0, eval)(timer.fn);
  };
  const due = (/** @type {number} */ until) =>
    [...timers.entries()].filter(([, timer]) => timer.due <= until).sort(([, a], [, b]) => a.due - b.due);
  const schedule = () => {
    if (wakeUp !== null) real.clearTimeout(wakeUp);
    wakeUp = null;
    if (paused || timers.size === 0) return;
    const next = Math.min(...[...timers.values()].map((timer) => timer.due));
    wakeUp = real.setTimeout(
      () => {
        wakeUp = null;
        for (const [id] of due(now())) run(id);
        schedule();
      },
      Math.max(0, next - now()),
    );
  };
  const add = (
    /** @type {Function | string} */ fn,
    /** @type {unknown} */ delay,
    args,
    /** @type {boolean} */ repeat,
  ) => {
    const wait = Math.max(0, Number(delay) || 0);
    const id = nextId++;
    timers.set(id, { fn, args, due: now() + wait, every: repeat ? Math.max(wait, 1) : null });
    schedule();
    return id;
  };
  const remove = (/** @type {number} */ id) => {
    timers.delete(id);
    schedule();
  };

  window.setTimeout = /** @type {typeof setTimeout} */ ((fn, delay, ...args) => add(fn, delay, args, false));
  window.setInterval = /** @type {typeof setInterval} */ ((fn, delay, ...args) => add(fn, delay, args, true));
  window.clearTimeout = /** @type {typeof clearTimeout} */ (remove);
  window.clearInterval = /** @type {typeof clearInterval} */ (remove);
  class ClockDate extends real.Date {
    constructor(/** @type {any[]} */ ...args) {
      if (args.length === 0) super(now());
      else super(.../** @type {[any]} */ (args));
    }
    static now() {
      return now();
    }
  }
  window.Date = /** @type {DateConstructor} */ (ClockDate);
  performance.now = () => startPerformance + (now() - startEpoch);

  window.__testClock = {
    pauseAt(/** @type {number} */ time) {
      now();
      paused = true;
      current = Math.max(current, time);
      schedule();
    },
    fastForward(/** @type {number} */ ms) {
      const until = now() + ms;
      current = until;
      // Each timer due by then fires once; an interval goes on from where it stands.
      for (const [id, timer] of due(until)) {
        run(id);
        if (timer.every !== null && timers.has(id)) timer.due = Math.max(timer.due, until + timer.every);
      }
      schedule();
    },
    runFor(/** @type {number} */ ms) {
      const until = now() + ms;
      for (let next = due(until)[0]; next; next = due(until)[0]) {
        current = Math.max(current, next[1].due);
        run(next[0]);
      }
      current = until;
      schedule();
    },
    resume() {
      now();
      paused = false;
      schedule();
    },
  };
}

/**
 * The clock of a page: `addInitScript` puts it into the documents to come, `evaluate` reaches
 * it in the one shown.
 * @param {(script: string) => Promise<void>} addInitScript
 * @param {(fn: Function, arg?: unknown) => Promise<unknown>} evaluate
 */
export function pageClock(addInitScript, evaluate) {
  return {
    install: () => addInitScript(`(${installClock})();`),
    pauseAt: (/** @type {number | Date} */ time) =>
      evaluate((time) => window.__testClock.pauseAt(time), Number(time)),
    fastForward: (/** @type {number} */ ms) => evaluate((ms) => window.__testClock.fastForward(ms), ms),
    runFor: (/** @type {number} */ ms) => evaluate((ms) => window.__testClock.runFor(ms), ms),
    resume: () => evaluate(() => window.__testClock.resume()),
  };
}

// A page of the WebKit test browser with the part of Playwright's page and locator interface
// that the browser tests and benchmarks use, over WebDriver classic. Locators are found again at
// every call, as Playwright's are, and are strict: an action on a locator that matches more than
// one element fails. Input is real X input on the browser's window (xdotool), since this
// WebKit build offers no WebDriver input.
import { writeFile } from 'node:fs/promises';
import { setTimeout as delay } from 'node:timers/promises';
import { waitFor } from '../desktop/wait.mjs';
import { bindKeysFor, geometry, x } from '../desktop/x11.mjs';
import { pageClock } from './clock.mjs';
import { clickPoint, locate } from './page-scripts.mjs';

/** How long an action or a wait may take unless told, as in Playwright. */
const DEFAULT_TIMEOUT_MS = 30_000;
const LOCATE = locate.toString();

/**
 * @typedef {import('./page-scripts.mjs').LocatorStep} LocatorStep
 * @typedef {import('webdriver').Client} Client
 * @typedef {{ type: () => string, text: () => string }} ConsoleMessage
 * @typedef {{ message: () => string, accept: () => Promise<void>, dismiss: () => Promise<void> }} Dialog
 */

/** How often an open alert or confirm box is looked for while someone listens for one. */
const DIALOG_POLL_MS = 100;

/** Presses a click makes that the page does not see before it gives the window the focus again. */
const LOST_PRESSES_BEFORE_RECOVERY = 2;

/** @param {Function | string} fn */
const functionSource = (fn) => (typeof fn === 'string' ? `() => (${fn})` : fn.toString());

export class WebKitLocator {
  /**
   * @param {WebKitPage} page
   * @param {LocatorStep[]} steps
   */
  constructor(page, steps) {
    this.page = page;
    this.steps = steps;
  }

  /** @param {LocatorStep} step */
  #then(step) {
    return new WebKitLocator(this.page, [...this.steps, step]);
  }

  /**
   * @param {string} selector
   * @param {{ hasText?: string }} [options]
   */
  locator(selector, { hasText } = {}) {
    return this.#then({ kind: 'css', selector, hasText });
  }

  /**
   * @param {string} text
   * @param {{ exact?: boolean }} [options]
   */
  getByText(text, { exact } = {}) {
    return this.#then({ kind: 'text', text, exact });
  }

  /**
   * @param {string} role
   * @param {{ name?: string, exact?: boolean }} [options]
   */
  getByRole(role, { name, exact } = {}) {
    return this.#then({ kind: 'role', role, name, exact });
  }

  /**
   * @param {string} text
   * @param {{ exact?: boolean }} [options]
   */
  getByPlaceholder(text, { exact } = {}) {
    return this.#then({ kind: 'placeholder', text, exact });
  }

  first() {
    return this.#then({ kind: 'nth', index: 0 });
  }

  last() {
    return this.#then({ kind: 'nth', index: -1 });
  }

  /** @param {number} index */
  nth(index) {
    return this.#then({ kind: 'nth', index });
  }

  /**
   * Runs `fn` in the page on every element found; resolves with its results.
   * @param {Function} fn
   * @param {unknown} [arg]
   * @returns {Promise<unknown[]>}
   */
  async #onAll(fn, arg) {
    const source = `async (steps, arg) => Promise.all((${LOCATE})(steps).map((element) => (${functionSource(fn)})(element, arg)))`;
    return /** @type {unknown[]} */ (await this.page.run(source, [this.steps, arg]));
  }

  /**
   * Waits for exactly one element and runs `fn` on it in the page.
   * @param {Function} fn
   * @param {unknown} [arg]
   * @param {{ timeout?: number }} [options]
   */
  async evaluate(fn, arg, { timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await this.#waitForOne(timeout);
    const [value] = await this.#onAll(fn, arg);
    return value;
  }

  /** @param {number} timeout */
  async #waitForOne(timeout) {
    let count = 0;
    await waitFor(
      async () => {
        count = await this.count();
        if (count > 1) throw new Error(`strict mode: ${count} elements match ${this}`);
        return count === 1;
      },
      { what: `one element matching ${this} (found ${count})`, timeout },
    ).catch((error) => {
      throw count > 1 ? new Error(`strict mode: ${count} elements match ${this}`) : error;
    });
  }

  async count() {
    return (await this.#onAll(() => 1)).length;
  }

  async allTextContents() {
    return /** @type {string[]} */ (await this.#onAll((element) => element.textContent ?? ''));
  }

  async textContent() {
    return /** @type {string | null} */ (await this.evaluate((element) => element.textContent));
  }

  async innerText() {
    return /** @type {string} */ (await this.evaluate((element) => element.innerText));
  }

  /** @param {string} name */
  async getAttribute(name) {
    return /** @type {string | null} */ (
      await this.evaluate((element, name) => element.getAttribute(name), name)
    );
  }

  async inputValue() {
    return /** @type {string} */ (await this.evaluate((element) => element.value));
  }

  async isVisible() {
    const shown = await this.#onAll(
      (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden',
    );
    return shown.length === 1 && shown[0] === true;
  }

  /**
   * Waits until the locator is attached (one element), visible (one, shown), hidden (none
   * shown) or detached (none).
   * @param {{ state?: 'attached' | 'visible' | 'hidden' | 'detached', timeout?: number }} [options]
   */
  async waitFor({ state = 'visible', timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await waitFor(
      async () => {
        const shown = /** @type {boolean[]} */ (
          await this.#onAll(
            (element) =>
              element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden',
          )
        );
        if (shown.length > 1 && (state === 'attached' || state === 'visible'))
          throw new Error(`strict mode: ${shown.length} elements match ${this}`);
        if (state === 'attached') return shown.length === 1;
        if (state === 'visible') return shown.length === 1 && shown[0];
        if (state === 'detached') return shown.length === 0;
        return shown.every((visible) => !visible);
      },
      { what: `${this} to be ${state}`, timeout },
    );
  }

  /**
   * Where the element takes a click, in the viewport, once it can.
   * @param {number} timeout
   */
  async #viewportPoint(timeout) {
    /** @type {string} */
    let why = '';
    const point = await waitFor(
      async () => {
        const probe = /** @type {{ ready: true, x: number, y: number } | { ready: false, why: string }} */ (
          await this.page.run(clickPoint.toString(), [LOCATE, this.steps])
        );
        if (probe.ready) return probe;
        why = probe.why;
        return null;
      },
      { what: `${this} to take a click`, timeout },
    ).catch((error) => {
      throw new Error(`${error.message}${why ? `: ${why}` : ''}`);
    });
    return point;
  }

  /**
   * Moves the pointer onto the element and presses there, in one go (GTK may let a press that
   * comes on its own go by); made again until the page has seen the press, or a new document
   * has come. After presses lost in a row the window is given the focus again and the viewport
   * placed anew, as after the window's start; a click that still does not arrive fails with
   * what the desktop and the page showed.
   * @param {{ timeout?: number }} [options]
   */
  async click({ timeout = DEFAULT_TIMEOUT_MS } = {}) {
    const point = await this.#viewportPoint(timeout);
    const before = await this.page.pressesSeen();
    let attempt = 0;
    await waitFor(
      async () => {
        if (attempt > 0 && attempt % LOST_PRESSES_BEFORE_RECOVERY === 0) await this.page.recoverInput();
        // One motion, a short pause, the press: GTK loses a press that follows the motion onto a
        // field too closely, or that follows two motions at once. Each attempt moves a pixel
        // from the last, as the first motion on a new document may go by unseen.
        const at = this.page.toScreen(point.x + (attempt++ % 2), point.y);
        await this.page.input(['mousemove', String(at.left), String(at.top), 'sleep', '0.05', 'click', '1']);
        const after = await waitFor(
          async () => {
            // A press that opened an alert or confirm box has gone through; the page then answers no script.
            if (
              await this.page.client.getAlertText().then(
                () => true,
                () => false,
              )
            )
              return true;
            const now = await this.page.pressesSeen();
            return now.document !== before.document || now.presses > before.presses;
          },
          { what: 'the page to see the press', timeout: 2000, interval: 20 },
        ).catch(() => null);
        return after !== null;
      },
      { what: `${this} to take the click`, timeout: 15_000 },
    ).catch(async (error) => {
      throw new Error(`${error.message} (${await this.page.inputDiagnosis(point)})`);
    });
  }

  /** @param {{ timeout?: number }} [options] */
  async hover({ timeout = DEFAULT_TIMEOUT_MS } = {}) {
    const point = await this.#viewportPoint(timeout);
    await this.page.mouse.move(point.x, point.y);
  }

  /**
   * Focuses the field and selects what it holds, as Playwright's fill does, then types `value`
   * over it on the keyboard; resolves once the field holds exactly `value`.
   * @param {string} value
   * @param {{ timeout?: number }} [options]
   */
  async fill(value, { timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await this.selectText({ timeout });
    if (value === '') await this.page.input(['key', 'BackSpace']);
    else await this.page.keyboard.type(value);
    let held = '';
    await waitFor(
      async () => {
        held = /** @type {string} */ (
          await this.evaluate((element) => element.value, undefined, { timeout })
        );
        return held === value;
      },
      { what: `${this} to hold what was typed`, timeout },
    ).catch(() => {
      throw new Error(`${this} holds ${JSON.stringify(held)} after typing ${JSON.stringify(value)}`);
    });
  }

  /**
   * Focuses the field and selects what it holds, as Playwright's selectText does for a field.
   * @param {{ timeout?: number }} [options]
   */
  async selectText({ timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await this.evaluate(
      (field) => {
        field.focus();
        field.select();
      },
      undefined,
      { timeout },
    );
  }

  /**
   * Chooses the option of a select by its label or value, as Playwright does: the option is
   * selected and the select's input and change events are sent.
   * @param {string | { label?: string, value?: string }} option
   */
  async selectOption(option) {
    const wanted = typeof option === 'string' ? { value: option } : option;
    await this.evaluate((select, wanted) => {
      const chosen = Array.from(select.options).find((o) =>
        wanted.label !== undefined ? o.label === wanted.label : o.value === wanted.value,
      );
      if (!chosen) throw new Error(`no option ${JSON.stringify(wanted)}`);
      chosen.selected = true;
      select.dispatchEvent(new Event('input', { bubbles: true }));
      select.dispatchEvent(new Event('change', { bubbles: true }));
    }, wanted);
  }

  toString() {
    return `locator(${JSON.stringify(this.steps)})`;
  }
}

export class WebKitPage {
  /**
   * @param {{
   *   client: Client,
   *   env: import('../desktop/session.mjs').DesktopEnv,
   *   window: string,
   *   focus: { window?: string },
   *   addInitScript: (source: string) => void,
   * }} parts the session, the desktop, the browser's window, which window of the desktop has
   *   the focus, and how to run a script in each new document before the page's own
   */
  constructor({ client, env, window, focus, addInitScript }) {
    this.client = client;
    this.env = env;
    this.window = window;
    this.focus = focus;
    /**
     * Runs `script` in every document the page opens from now on, before the page's own scripts.
     * @param {Function | string} script
     * @param {unknown} [arg]
     */
    this.addInitScript = async (script, arg) =>
      addInitScript(typeof script === 'string' ? script : `(${script})(${JSON.stringify(arg)});`);
    this.clock = pageClock(
      (source) => this.addInitScript(source),
      (fn, arg) => this.evaluate(fn, arg),
    );
    /** @type {Map<string, Set<(value: any) => void>>} */
    this.listeners = new Map();
    this.closed = false;
    /** @type {{ left: number, top: number } | undefined} */
    this.origin = undefined;
    this.mouse = {
      /**
       * Moves the pointer to a point of the viewport; made again until the page has seen it
       * there (within a pixel: GTK places the view at a fraction of a pixel under the tool bar).
       */
      move: async (/** @type {number} */ left, /** @type {number} */ top) => {
        const [x, y] = [Math.round(left), Math.round(top)];
        let attempt = 0;
        await waitFor(
          async () => {
            // From a pixel beside every other time, so that each attempt is a motion.
            const at = this.toScreen(attempt++ % 2 ? (x > 0 ? x - 1 : x + 1) : x, y);
            await this.input(['mousemove', String(at.left), String(at.top)]);
            const seen = /** @type {[number, number] | null} */ (
              await this.evaluate(() => window.__testPointer ?? null)
            );
            return seen !== null && Math.abs(seen[0] - x) <= 1 && Math.abs(seen[1] - y) <= 1;
          },
          { what: `the page to see the pointer at ${x}, ${y}`, timeout: 10_000, interval: 20 },
        );
      },
    };
    this.keyboard = {
      /** Types `text` key by key into what has the focus. */
      type: async (/** @type {string} */ text) => {
        await bindKeysFor(this.env, text);
        await this.input(['type', '--delay', '8', '--', text]);
      },
      /** Presses a key by Playwright's name (Enter, Escape, Control+a). */
      press: (/** @type {string} */ key) =>
        this.input(['key', key.replace('Control', 'ctrl').replace('Enter', 'Return')]),
    };
  }

  /**
   * Hands a console line or a page error to the listeners.
   * @param {'console' | 'pageerror'} event
   * @param {unknown} value
   */
  emit(event, value) {
    for (const listener of this.listeners.get(event) ?? []) listener(value);
  }

  /**
   * Console lines, errors that nothing caught, or the page's alert and confirm boxes: a box is
   * looked for while a dialog listener is registered and handed to the listeners once; one of
   * them answers it.
   * @param {'console' | 'pageerror' | 'dialog'} event
   * @param {(value: any) => void} listener
   */
  on(event, listener) {
    if (!['console', 'pageerror', 'dialog'].includes(event))
      throw new Error(`the WebKit test page has no event ${event}`);
    const listeners = this.listeners.get(event) ?? new Set();
    listeners.add(listener);
    this.listeners.set(event, listeners);
    if (event === 'dialog') void this.#watchDialogs();
    return this;
  }

  /**
   * @param {'console' | 'pageerror' | 'dialog'} event
   * @param {(value: any) => void} listener
   */
  once(event, listener) {
    const wrapped = (/** @type {unknown} */ value) => {
      this.listeners.get(event)?.delete(wrapped);
      listener(value);
    };
    return this.on(event, wrapped);
  }

  #watchingDialogs = false;

  async #watchDialogs() {
    if (this.#watchingDialogs) return;
    this.#watchingDialogs = true;
    try {
      while (!this.closed && (this.listeners.get('dialog')?.size ?? 0) > 0) {
        const text = await this.client.getAlertText().catch(() => null);
        if (text === null) {
          await delay(DIALOG_POLL_MS);
          continue;
        }
        let answered = false;
        /** @type {() => void} */
        let settle = () => undefined;
        this.#dialogAnswered = new Promise((done) => (settle = done));
        // Looked for again only once the box has gone.
        const answer = (/** @type {() => Promise<void>} */ send) => async () => {
          try {
            await send();
            answered = true;
          } finally {
            settle();
          }
        };
        /** @type {Dialog} */
        const dialog = {
          message: () => text,
          accept: answer(() => this.client.acceptAlert()),
          dismiss: answer(() => this.client.dismissAlert()),
        };
        for (const listener of [...(this.listeners.get('dialog') ?? [])]) listener(dialog);
        // The box is the listener's to answer.
        await waitFor(() => answered, {
          what: 'an answer to the dialog',
          timeout: DEFAULT_TIMEOUT_MS,
        }).finally(settle);
      }
    } finally {
      this.#watchingDialogs = false;
    }
  }

  /**
   * Real X input on the window, in one xdotool run, as each start of it is slow on a busy
   * machine. Moves go without --sync, which waits some 15 s for a move to where the pointer
   * already is; the X server handles one client's input in order anyway. The window is raised and given the focus only when another window of the desktop
   * had it: GTK lets the first events after an activation go by.
   * @param {string[]} args xdotool's commands, chained
   */
  async input(args) {
    if (this.focus.window !== this.window) {
      await x(this.env, 'xdotool', ['windowactivate', '--sync', this.window]);
      this.focus.window = this.window;
    }
    await x(this.env, 'xdotool', args);
  }

  /**
   * Finds where the viewport lies on the screen, from where the page sees the pointer: the web
   * view fills the window below the browser's tool bar. GTK lets the first motions and presses
   * after the window was activated go by, so on a new window (`warmUp`) the pointer is moved
   * about and clicked at the viewport's top left corner until the page has seen both. Done again
   * whenever the window changes size.
   * @param {{ warmUp: boolean }} options
   */
  async placeViewport({ warmUp }) {
    const [box, viewportHeight] = await Promise.all([
      geometry(this.env, this.window),
      this.evaluate(() => innerHeight),
    ]);
    const corner = { left: box.x, top: box.y + box.height - /** @type {number} */ (viewportHeight) };
    const seen = () =>
      /** @type {Promise<{ at: [number, number] | null, pressed: number }>} */ (
        this.evaluate(() => ({ at: window.__testPointer ?? null, pressed: window.__testPresses }))
      );
    await this.evaluate(() => {
      window.__testPointer = null;
      window.__testPresses = 0;
      addEventListener('mousemove', (event) => (window.__testPointer = [event.clientX, event.clientY]), true);
      addEventListener('mousedown', () => (window.__testPresses += 1), true);
    });
    if (warmUp) this.focus.window = this.window;
    let step = 0;
    const entered = await waitFor(
      async () => {
        step += 1;
        const at = [String(corner.left + 1 + (step % 2)), String(corner.top + 1)];
        await x(this.env, 'xdotool', ['mousemove', ...at, ...(warmUp ? ['click', '1'] : [])]);
        const now = await seen();
        return now.at && (!warmUp || now.pressed > 0) ? now.at : null;
      },
      { what: 'the page to see the pointer', timeout: 10_000, interval: 50 },
    );
    const target = { left: corner.left + 5, top: corner.top + 5 };
    await x(this.env, 'xdotool', ['mousemove', String(target.left), String(target.top)]);
    const [left, top] = await waitFor(
      async () => {
        const { at } = await seen();
        return at && (at[0] !== entered[0] || at[1] !== entered[1]) ? at : null;
      },
      { what: 'the page to see the pointer move', timeout: 10_000, interval: 20 },
    );
    this.origin = { left: target.left - left, top: target.top - top };
  }

  /** Gives the window the focus again and places the viewport anew, as after the window's start. */
  async recoverInput() {
    await x(this.env, 'xdotool', ['windowactivate', '--sync', this.window]);
    await this.placeViewport({ warmUp: true });
  }

  /**
   * What the desktop and the page show of the input at `point` of the viewport, for a failure's
   * message: which window is under the pointer and which has the focus, where the page last saw
   * the pointer, what it has under the point, whether it has the focus.
   * @param {{ x: number, y: number }} point
   */
  async inputDiagnosis(point) {
    const desktop = await x(this.env, 'xdotool', ['getmouselocation', '--shell']).catch((e) => String(e));
    const active = await x(this.env, 'xdotool', ['getactivewindow']).catch(() => 'none');
    const page = await Promise.race([
      this.evaluate(
        ({ x: left, y: top }) => ({
          pointer: window.__testPointer ?? null,
          presses: window.__testPresses ?? 0,
          focused: document.hasFocus(),
          under: document.elementFromPoint(left, top)?.outerHTML.slice(0, 120) ?? null,
        }),
        point,
      ),
      delay(5000).then(() => 'no answer in 5 s'),
    ]).catch((error) => String(error));
    return (
      `browser window ${this.window}, active ${active.trim()}, ` +
      `pointer ${desktop.trim().replace(/\n/g, ' ')}; page ${JSON.stringify(page)}`
    );
  }

  /** Which document the page shows, and how many presses it has seen. */
  async pressesSeen() {
    return /** @type {{ document: string | null, presses: number }} */ (
      await this.evaluate(() => ({
        document: window.__testDocument ?? null,
        presses: window.__testPresses ?? 0,
      }))
    );
  }

  /**
   * A point of the viewport on the screen.
   * @param {number} left
   * @param {number} top
   */
  toScreen(left, top) {
    if (!this.origin) throw new Error('the viewport has not been placed yet');
    return { left: Math.round(this.origin.left + left), top: Math.round(this.origin.top + top) };
  }

  /** @param {string} url */
  async goto(url) {
    await this.client.navigateTo(url);
    return null;
  }

  async reload() {
    await this.client.refresh();
    return null;
  }

  async title() {
    return this.client.getTitle();
  }

  url() {
    return this.client.getUrl();
  }

  /**
   * @param {Function | string} fn
   * @param {unknown} [arg]
   */
  async evaluate(fn, arg) {
    return this.run(functionSource(fn), [arg]);
  }

  /** Settles once the alert or confirm box handed to the dialog listeners has been answered. */
  #dialogAnswered = Promise.resolve();

  /**
   * Runs `source`, a function's source, in the page with `args` and resolves with what it
   * returns (awaited); a throw in the page rejects with its message. A box handed to a listener
   * is answered first: while it is open the driver runs no script.
   * @param {string} source
   * @param {unknown[]} args
   */
  async run(source, args) {
    await this.#dialogAnswered;
    const script = `const done = arguments[arguments.length - 1];
    Promise.resolve()
      .then(() => (${source})(...Array.from(arguments).slice(0, -1)))
      .then((value) => done(value === undefined ? { undefined: true } : { value }), (error) => done({ error: String(error && error.stack || error) }));`;
    const result = /** @type {{ value?: unknown, undefined?: true, error?: string }} */ (
      await this.client.executeAsyncScript(script, args)
    );
    if (result.error !== undefined) throw new Error(`in the page: ${result.error}`);
    return result.undefined ? undefined : result.value;
  }

  /**
   * Resolves once `fn` returns a truthy value in the page.
   * @param {Function | string} fn
   * @param {unknown} [arg]
   * @param {{ timeout?: number, polling?: number }} [options]
   */
  async waitForFunction(fn, arg, { timeout = DEFAULT_TIMEOUT_MS, polling = 100 } = {}) {
    const value = await waitFor(() => this.evaluate(fn, arg), {
      what: `the page function ${String(fn).slice(0, 80)}`,
      timeout,
      interval: polling,
    });
    return { jsonValue: async () => value };
  }

  /**
   * @param {string} selector
   * @param {{ hasText?: string }} [options]
   */
  locator(selector, options) {
    return new WebKitLocator(this, []).locator(selector, options);
  }

  /**
   * @param {string} text
   * @param {{ exact?: boolean }} [options]
   */
  getByText(text, options) {
    return new WebKitLocator(this, []).getByText(text, options);
  }

  /**
   * @param {string} role
   * @param {{ name?: string, exact?: boolean }} [options]
   */
  getByRole(role, options) {
    return new WebKitLocator(this, []).getByRole(role, options);
  }

  /**
   * @param {string} text
   * @param {{ exact?: boolean }} [options]
   */
  getByPlaceholder(text, options) {
    return new WebKitLocator(this, []).getByPlaceholder(text, options);
  }

  /**
   * The viewport as a PNG; written to `path` when given.
   * @param {{ path?: string }} [options]
   */
  async screenshot({ path } = {}) {
    const png = Buffer.from(await this.client.takeScreenshot(), 'base64');
    if (path) await writeFile(path, png);
    return png;
  }

  /**
   * Sizes the window so that the viewport is `width` × `height`.
   * @param {{ width: number, height: number }} size
   */
  async setViewportSize({ width, height }) {
    const viewport = async () =>
      /** @type {[number, number]} */ (await this.evaluate(() => [innerWidth, innerHeight]));
    // The tool bar's height is what the window has more than the viewport.
    await waitFor(
      async () => {
        const [shownWidth, shownHeight] = await viewport();
        if (shownWidth === width && shownHeight === height) return true;
        const rect = await this.client.getWindowRect();
        await this.client.setWindowRect(
          null,
          null,
          rect.width + width - shownWidth,
          rect.height + height - shownHeight,
        );
        return false;
      },
      { what: `a viewport of ${width} × ${height}`, timeout: DEFAULT_TIMEOUT_MS, interval: 200 },
    );
    await this.placeViewport({ warmUp: false });
  }
}

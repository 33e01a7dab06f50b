// A page of the WebKit test browser with the part of Playwright's page and locator interface
// that the browser tests and benchmarks use, over WebDriver classic. Locators are found again at
// every call, as Playwright's are, and are strict: an action on a locator that matches more than
// one element fails. Input is real X input on the browser's window (xdotool), since this
// WebKit build offers no WebDriver input.
import { writeFile } from 'node:fs/promises';
import { waitFor } from '../desktop/wait.mjs';
import { activate, geometry, pressKeys, x } from '../desktop/x11.mjs';
import { clickPoint, locate } from './page-scripts.mjs';

/** How long an action or a wait may take unless told, as in Playwright. */
const DEFAULT_TIMEOUT_MS = 30_000;
const LOCATE = locate.toString();

/**
 * @typedef {import('./page-scripts.mjs').LocatorStep} LocatorStep
 * @typedef {import('webdriver').Client} Client
 * @typedef {{ type: () => string, text: () => string }} ConsoleMessage
 */

/**
 * Runs `source`, a function's source, in the page with `args` and resolves with what it
 * returns (awaited); a throw in the page rejects with its message.
 * @param {Client} client
 * @param {string} source
 * @param {unknown[]} args
 */
async function runInPage(client, source, args) {
  const script = `const done = arguments[arguments.length - 1];
    Promise.resolve()
      .then(() => (${source})(...Array.from(arguments).slice(0, -1)))
      .then((value) => done(value === undefined ? { undefined: true } : { value }), (error) => done({ error: String(error && error.stack || error) }));`;
  const result = /** @type {{ value?: unknown, undefined?: true, error?: string }} */ (
    await client.executeAsyncScript(script, args)
  );
  if (result.error !== undefined) throw new Error(`in the page: ${result.error}`);
  return result.undefined ? undefined : result.value;
}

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
    return /** @type {unknown[]} */ (await runInPage(this.page.client, source, [this.steps, arg]));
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
   * Where the element takes a click, on the screen, once it can.
   * @param {number} timeout
   */
  async #screenPoint(timeout) {
    /** @type {string} */
    let why = '';
    const point = await waitFor(
      async () => {
        const probe = /** @type {{ ready: true, x: number, y: number } | { ready: false, why: string }} */ (
          await runInPage(this.page.client, clickPoint.toString(), [LOCATE, this.steps])
        );
        if (probe.ready) return probe;
        why = probe.why;
        return null;
      },
      { what: `${this} to take a click`, timeout },
    ).catch((error) => {
      throw new Error(`${error.message}${why ? `: ${why}` : ''}`);
    });
    return this.page.toScreen(point.x, point.y);
  }

  /** @param {{ timeout?: number }} [options] */
  async click({ timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await this.page.input([...(await this.page.pointerMove(await this.#screenPoint(timeout))), 'click', '1']);
  }

  /** @param {{ timeout?: number }} [options] */
  async hover({ timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await this.page.input(await this.page.pointerMove(await this.#screenPoint(timeout)));
  }

  /**
   * Clicks into the field, selects what it holds and types `value` over it, as a user does;
   * resolves once the field holds exactly `value`.
   * @param {string} value
   * @param {{ timeout?: number }} [options]
   */
  async fill(value, { timeout = DEFAULT_TIMEOUT_MS } = {}) {
    await this.click({ timeout });
    await this.page.input(['key', 'ctrl+a']);
    await this.page.input(value === '' ? ['key', 'BackSpace'] : ['type', '--delay', '8', '--', value]);
    let held = '';
    await waitFor(
      async () => {
        held = /** @type {string} */ (
          await this.evaluate((element) => element.value, undefined, { timeout })
        );
        return held === value;
      },
      { what: `${this} to hold what was typed`, timeout: 5000 },
    ).catch(() => {
      throw new Error(`${this} holds ${JSON.stringify(held)} after typing ${JSON.stringify(value)}`);
    });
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
   * @param {{ client: Client, env: import('../desktop/session.mjs').DesktopEnv, window: string }} parts
   */
  constructor({ client, env, window }) {
    this.client = client;
    this.env = env;
    this.window = window;
    /** @type {Map<string, Set<(message: ConsoleMessage) => void>>} */
    this.listeners = new Map();
    this.mouse = {
      move: async (/** @type {number} */ left, /** @type {number} */ top) => {
        await this.input(await this.pointerMove(await this.toScreen(left, top)));
      },
    };
    this.keyboard = {
      press: (/** @type {string} */ key) =>
        pressKeys(this.env, key.replace('Control', 'ctrl').replace('Enter', 'Return')),
    };
  }

  /**
   * Hands a console line of the page to the listeners.
   * @param {{ type: string, text: string }} record
   */
  emitConsole({ type, text }) {
    const message = { type: () => type, text: () => text };
    for (const listener of this.listeners.get('console') ?? []) listener(message);
  }

  /**
   * @param {'console'} event
   * @param {(message: ConsoleMessage) => void} listener
   */
  on(event, listener) {
    if (event !== 'console') throw new Error(`the WebKit test page has no event ${event}`);
    const listeners = this.listeners.get(event) ?? new Set();
    listeners.add(listener);
    this.listeners.set(event, listeners);
    return this;
  }

  /**
   * @param {'console'} event
   * @param {(message: ConsoleMessage) => void} listener
   */
  once(event, listener) {
    const wrapped = (/** @type {ConsoleMessage} */ message) => {
      this.listeners.get(event)?.delete(wrapped);
      listener(message);
    };
    return this.on(event, wrapped);
  }

  /**
   * Real X input on the window, which is raised and given the focus first.
   * @param {string[]} args xdotool's
   */
  async input(args) {
    await activate(this.env, this.window);
    await x(this.env, 'xdotool', args);
  }

  /**
   * xdotool's arguments that move the pointer to a point of the screen. Its `--sync` waits until
   * the pointer has moved, which where the pointer is already takes until xdotool gives up
   * (about 17 s), so it is left out then.
   * @param {{ left: number, top: number }} point
   */
  async pointerMove({ left, top }) {
    const here = /X=(-?\d+)\s+Y=(-?\d+)/.exec(await x(this.env, 'xdotool', ['getmouselocation', '--shell']));
    const there = here !== null && Number(here[1]) === left && Number(here[2]) === top;
    return ['mousemove', ...(there ? [] : ['--sync']), String(left), String(top)];
  }

  /**
   * A point of the viewport on the screen: the web view fills the window below the browser's
   * tool bar, from its left edge.
   * @param {number} left
   * @param {number} top
   */
  async toScreen(left, top) {
    const [box, viewportHeight] = await Promise.all([
      geometry(this.env, this.window),
      this.evaluate(() => innerHeight),
    ]);
    return {
      left: Math.round(box.x + left),
      top: Math.round(box.y + box.height - /** @type {number} */ (viewportHeight) + top),
    };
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
    return runInPage(this.client, functionSource(fn), [arg]);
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
      { what: `a viewport of ${width} × ${height}`, timeout: 10_000, interval: 200 },
    );
  }
}

// What the WebKit test page runs inside the document: finding the elements of a locator as
// Playwright's selectors find them, and telling where one can be clicked. Each function is sent
// as its source, so it must use nothing from outside itself.

/**
 * One step of a locator: CSS within the elements found so far (optionally only those whose text
 * holds `hasText`), the smallest elements whose text matches, elements of an ARIA role and name,
 * fields by their placeholder, or one element of those found.
 * @typedef {{ kind: 'css', selector: string, hasText?: string }
 *   | { kind: 'text', text: string, exact?: boolean }
 *   | { kind: 'role', role: string, name?: string, exact?: boolean }
 *   | { kind: 'placeholder', text: string, exact?: boolean }
 *   | { kind: 'nth', index: number }} LocatorStep
 */

/**
 * The elements that `steps` find in the document, in document order.
 * @param {LocatorStep[]} steps
 * @returns {Element[]}
 */
export function locate(steps) {
  const normalise = (/** @type {string} */ text) => text.replace(/\s+/g, ' ').trim();
  const matches = (/** @type {string} */ text, /** @type {string} */ wanted, /** @type {boolean} */ exact) =>
    exact
      ? normalise(text) === normalise(wanted)
      : normalise(text).toLowerCase().includes(normalise(wanted).toLowerCase());
  const shown = (/** @type {Element} */ element) =>
    element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const within = (/** @type {Element[]} */ roots, /** @type {string} */ selector) => {
    const found = new Set();
    for (const root of roots)
      for (const element of Array.from(root.querySelectorAll(selector))) found.add(element);
    return [...found].sort((a, b) =>
      a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1,
    );
  };
  const textOf = (/** @type {Element} */ element) =>
    element instanceof HTMLInputElement && /^(button|submit|reset)$/.test(element.type)
      ? element.value
      : (element.textContent ?? '');
  const ROLES = {
    button: 'button, input[type=button], input[type=submit], input[type=reset], [role=button]',
    link: 'a[href], [role=link]',
    textbox:
      'input:not([type]), input[type=text], input[type=url], input[type=password], input[type=search], input[type=email], textarea, [role=textbox]',
    heading: 'h1, h2, h3, h4, h5, h6, [role=heading]',
    combobox: 'select, [role=combobox]',
    option: 'option, [role=option]',
    checkbox: 'input[type=checkbox], [role=checkbox]',
    img: 'img[alt], [role=img]',
  };
  const accessibleName = (/** @type {Element} */ element) => {
    const label = element.getAttribute('aria-label');
    if (label) return label;
    const by = element.getAttribute('aria-labelledby');
    if (by)
      return by
        .split(/\s+/)
        .map((id) => document.getElementById(id)?.textContent ?? '')
        .join(' ');
    if (element instanceof HTMLImageElement) return element.alt;
    return textOf(element) || element.getAttribute('title') || '';
  };
  const ariaHidden = (/** @type {Element} */ element) => element.closest('[aria-hidden=true]') !== null;

  /** @type {Element[]} */
  let found = [document.documentElement];
  for (const step of steps) {
    const scope = found;
    switch (step.kind) {
      case 'css':
        found = within(scope, step.selector).filter(
          (element) => step.hasText === undefined || matches(textOf(element), step.hasText, false),
        );
        break;
      case 'text': {
        const candidates = within(scope, 'body, body *').filter(
          (element) => !element.closest('script, style, noscript, template, head'),
        );
        const hit = new Set(
          candidates.filter((element) => matches(textOf(element), step.text, Boolean(step.exact))),
        );
        // The smallest: an element whose child already matches gives way to it.
        found = [...hit].filter((element) => !Array.from(element.children).some((child) => hit.has(child)));
        break;
      }
      case 'role': {
        const selector = /** @type {Record<string, string>} */ (ROLES)[step.role];
        if (!selector) throw new Error(`role ${step.role} is not known to the WebKit test page`);
        found = within(scope, selector).filter(
          (element) =>
            shown(element) &&
            !ariaHidden(element) &&
            (step.name === undefined || matches(accessibleName(element), step.name, Boolean(step.exact))),
        );
        break;
      }
      case 'placeholder':
        found = within(scope, '[placeholder]').filter((element) =>
          matches(element.getAttribute('placeholder') ?? '', step.text, Boolean(step.exact)),
        );
        break;
      case 'nth': {
        const element = found.at(step.index);
        found = element ? [element] : [];
        break;
      }
    }
  }
  return steps.length === 0 ? [] : found;
}

/**
 * Where the one element of `steps` can take a click, brought into view first when it is not
 * (and again when something covers it, as a box that scrolls may hide it):
 * the centre of its box in the viewport, once the box has kept still for two frames and the
 * element (or one inside it) is what lies at that point. Otherwise why not.
 * @param {string} locateSource
 * @param {LocatorStep[]} steps
 * @returns {Promise<{ ready: true, x: number, y: number } | { ready: false, why: string }>}
 */
export async function clickPoint(locateSource, steps) {
  const found = /** @type {(steps: LocatorStep[]) => Element[]} */ ((0, eval)(`(${locateSource})`))(steps);
  if (found.length !== 1) return { ready: false, why: `${found.length} elements match` };
  const [element] = found;
  if (element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden')
    return { ready: false, why: 'the element is not visible' };
  if (element instanceof HTMLButtonElement || element instanceof HTMLInputElement) {
    if (element.disabled) return { ready: false, why: 'the element is disabled' };
  }
  const inView = (/** @type {DOMRect} */ box) =>
    box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth;
  if (!inView(element.getBoundingClientRect()))
    element.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  const before = element.getBoundingClientRect();
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const box = element.getBoundingClientRect();
  if (
    box.left !== before.left ||
    box.top !== before.top ||
    box.width !== before.width ||
    box.height !== before.height
  )
    return { ready: false, why: 'the element is moving' };
  const left = Math.max(box.left, 0);
  const top = Math.max(box.top, 0);
  const x = (left + Math.min(box.right, innerWidth)) / 2;
  const y = (top + Math.min(box.bottom, innerHeight)) / 2;
  const hit = document.elementFromPoint(x, y);
  if (!hit || !(hit === element || element.contains(hit))) {
    // Clipped by a box that scrolls, maybe: brought to the middle of what shows it for the next try.
    element.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
    const what = hit
      ? `<${hit.tagName.toLowerCase()} class="${hit.getAttribute('class') ?? ''}">`
      : 'nothing';
    return { ready: false, why: `${what} lies over the element` };
  }
  return { ready: true, x, y };
}

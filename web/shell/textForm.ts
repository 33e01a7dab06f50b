/**
 * A value as text, for the screen, the console, addresses and comparisons. Provider answers and
 * stored records may hold anything where text belongs: only text, finite numbers (in their
 * decimal form) and booleans have a text form; anything else (absent values, objects, lists,
 * symbols) gives empty text, and none of the value's own conversions (`toString`, `valueOf`,
 * `Symbol.toPrimitive`) is ever called.
 */
export function textForm(value: unknown): string {
  switch (typeof value) {
    case 'string':
      return value;
    case 'number':
      return Number.isFinite(value) ? String(value) : '';
    case 'boolean':
      return String(value);
    default:
      return '';
  }
}

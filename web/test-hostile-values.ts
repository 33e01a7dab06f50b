// Values that a provider's answer or a damaged stored record may hold where text belongs, each
// with the text the page shows for it. The conversions of the last object throw, so a test
// fails should anything call them.
const refuse = (): never => {
  throw new Error('converted');
};

export const HOSTILE_VALUES: [description: string, value: unknown, text: string][] = [
  ['an object whose toString is no function', { toString: 1 }, ''],
  ['an object whose toString and valueOf are no functions', { toString: 1, valueOf: 1 }, ''],
  ['an object without prototype', Object.create(null), ''],
  ['a symbol', Symbol('name'), ''],
  ['a list', ['a', { toString: 1 }], ''],
  ['a nested object', { first: { toString: 1 } }, ''],
  [
    'an object whose conversions throw',
    { toString: refuse, valueOf: refuse, [Symbol.toPrimitive]: refuse },
    '',
  ],
  ['a number', 42, '42'],
  ['a fraction', 1.5, '1.5'],
  ['a boolean', true, 'true'],
  ['null', null, ''],
];

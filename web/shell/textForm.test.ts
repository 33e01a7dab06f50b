import { describe, expect, it } from 'vitest';
import { HOSTILE_VALUES } from '../test-hostile-values';
import { textForm } from './textForm';

describe('textForm', () => {
  it.each(HOSTILE_VALUES)('%s gives %j', (_, value, text) => {
    expect(textForm(value)).toBe(text);
  });

  it.each<[string, unknown, string]>([
    ['a text', 'Ação & Cia', 'Ação & Cia'],
    ['the empty text', '', ''],
    ['zero', 0, '0'],
    ['minus zero', -0, '0'],
    ['a large number', 1e21, '1e+21'],
    ['NaN', NaN, ''],
    ['infinity', Infinity, ''],
    ['false', false, 'false'],
    ['undefined', undefined, ''],
    ['a function', () => 'x', ''],
  ])('%s gives %j', (_, value, text) => {
    expect(textForm(value)).toBe(text);
  });
});

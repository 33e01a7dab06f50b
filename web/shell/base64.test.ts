import { expect, it } from 'vitest';
import { bytesToBase64 } from './base64';

it('encodes a large photo and an empty file', () => {
  const large = new Uint8Array(3_000_001).map((_, i) => (i * 7919) % 256);
  expect(bytesToBase64(large)).toBe(Buffer.from(large).toString('base64'));
  expect(bytesToBase64(new Uint8Array(0))).toBe('');
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Secrets = typeof import('./secrets');

// Each test loads its own copy of the module (one page load) over a fresh database.
async function loadSecrets(): Promise<Secrets> {
  vi.resetModules();
  return import('./secrets');
}

function deleteDatabase(name: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('blocked'));
  });
}

function storedKeyCount(): Promise<number> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('yarelotv_secrets', 1);
    open.onsuccess = () => {
      const db = open.result;
      const count = db.transaction('keys').objectStore('keys').count();
      count.onsuccess = () => {
        db.close();
        resolve(count.result);
      };
      count.onerror = () => reject(count.error);
    };
    open.onerror = () => reject(open.error);
  });
}

function sealedBytes(sealed: string): Uint8Array {
  return Uint8Array.from(atob(sealed.slice('sealed1:'.length)), (c) => c.charCodeAt(0));
}

function toSealedText(bytes: Uint8Array): string {
  return 'sealed1:' + btoa(String.fromCharCode(...bytes));
}

let consoleSpies: ReturnType<typeof vi.spyOn>[] = [];

beforeEach(async () => {
  await deleteDatabase('yarelotv_secrets');
  // jsdom has no notion of a secure context; a page on localhost is one in a browser.
  vi.stubGlobal('isSecureContext', true);
  consoleSpies = (['log', 'info', 'warn', 'error', 'debug'] as const).map((level) =>
    vi.spyOn(console, level),
  );
});

afterEach(() => {
  for (const spy of consoleSpies) expect(spy).not.toHaveBeenCalled();
  vi.unstubAllGlobals();
});

describe('sealSecret and openSecret', () => {
  it.each([
    ['a plain password', 'secret'],
    ['the empty text', ''],
    ['space, @, /, + and :', 'p a@s/s+w:rd'],
    ['text beyond ASCII', 'ção € 😀'],
    ['a text that already begins with the marker', 'sealed1:AAAA'],
    ['a stream address', 'http://127.0.0.1:8080/movie/demo/secret/55.mp4'],
  ])('round-trips %s', async (_label, text) => {
    const { sealSecret, openSecret, isSealed } = await loadSecrets();
    const sealed = await sealSecret(text);
    expect(isSealed(sealed)).toBe(true);
    expect(sealed).toMatch(/^sealed1:[A-Za-z0-9+/]+={0,2}$/);
    expect(sealed).not.toContain(text || '\u0000');
    expect(sealedBytes(sealed).length).toBe(12 + new TextEncoder().encode(text).length + 16);
    await expect(openSecret(sealed)).resolves.toBe(text);
  });

  it('gives two different protected texts for the same text', async () => {
    const { sealSecret, openSecret } = await loadSecrets();
    const [a, b] = await Promise.all([sealSecret('secret'), sealSecret('secret')]);
    expect(a).not.toBe(b);
    expect(sealedBytes(a).subarray(0, 12)).not.toEqual(sealedBytes(b).subarray(0, 12));
    await expect(openSecret(a)).resolves.toBe('secret');
    await expect(openSecret(b)).resolves.toBe('secret');
  });

  it('opens a value sealed in an earlier page load from the stored key', async () => {
    const sealed = await (await loadSecrets()).sealSecret('secret');
    const later = await loadSecrets();
    await expect(later.openSecret(sealed)).resolves.toBe('secret');
    expect(await storedKeyCount()).toBe(1);
  });

  it.each([
    ['a clear text', 'secret'],
    ['the empty text', ''],
    ['a number', 42],
    ['null', null],
    ['undefined', undefined],
    ['an object', { password: 'x' }],
    ['the marker in other letter case', 'SEALED1:AAAA'],
  ])('passes %s through unchanged', async (_label, value) => {
    const { openSecret, isSealed } = await loadSecrets();
    expect(isSealed(value)).toBe(false);
    await expect(openSecret(value)).resolves.toBe(value);
  });

  it('refuses a text sealed under another key', async () => {
    const { openSecret } = await loadSecrets();
    const otherKey = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt']);
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const cipher = await crypto.subtle.encrypt(
      { name: 'AES-GCM', iv },
      otherKey,
      new TextEncoder().encode('secret'),
    );
    const foreign = toSealedText(new Uint8Array([...iv, ...new Uint8Array(cipher)]));
    await expect(openSecret(foreign)).rejects.toThrow();
  });

  it.each([
    ['the vector', 0],
    ['the ciphertext', 12],
    ['the tag', -1],
  ])('refuses a text whose %s was damaged', async (_label, index) => {
    const { sealSecret, openSecret } = await loadSecrets();
    const bytes = sealedBytes(await sealSecret('secret'));
    bytes[index < 0 ? bytes.length + index : index] ^= 0x01;
    await expect(openSecret(toSealedText(bytes))).rejects.toThrow();
  });

  it.each([
    ['27 bytes', toSealedText(new Uint8Array(27))],
    ['nothing after the marker', 'sealed1:'],
    ['characters outside Base64', 'sealed1:@@@@not base64!!'],
    ['Base64 with a broken length', 'sealed1:QUJDRA'],
    ['Base64 with inner padding', 'sealed1:QQ==QUJD'],
  ])('refuses a protected text with %s', async (_label, text) => {
    const { openSecret } = await loadSecrets();
    await expect(openSecret(text)).rejects.toThrow();
  });
});

describe('getPageKey', () => {
  it('makes one non-extractable AES-GCM 256 key for encryption and decryption', async () => {
    const { getPageKey } = await loadSecrets();
    const key = await getPageKey();
    expect(key.extractable).toBe(false);
    expect(key.algorithm).toEqual({ name: 'AES-GCM', length: 256 });
    expect([...key.usages].sort()).toEqual(['decrypt', 'encrypt']);
    expect(await storedKeyCount()).toBe(1);
  });

  it('shares one look-up between concurrent callers', async () => {
    const { getPageKey } = await loadSecrets();
    const generate = vi.spyOn(crypto.subtle, 'generateKey');
    const [a, b] = await Promise.all([getPageKey(), getPageKey()]);
    expect(a).toBe(b);
    expect(await getPageKey()).toBe(a);
    expect(generate).toHaveBeenCalledTimes(1);
  });

  it('ends with one key when two pages of the origin create it at the same time', async () => {
    const first = await loadSecrets();
    const second = await loadSecrets();
    expect(first).not.toBe(second);
    const [sealedByFirst, sealedBySecond] = await Promise.all([
      first.sealSecret('one'),
      second.sealSecret('two'),
    ]);
    await expect(second.openSecret(sealedByFirst)).resolves.toBe('one');
    await expect(first.openSecret(sealedBySecond)).resolves.toBe('two');
    expect(await storedKeyCount()).toBe(1);
  });

  it('forgets a failed look-up so that the next call tries again', async () => {
    const { getPageKey, sealSecret } = await loadSecrets();
    const realIndexedDB = indexedDB;
    vi.stubGlobal('indexedDB', undefined);
    await expect(getPageKey()).rejects.toThrow();
    await expect(sealSecret('secret')).rejects.toThrow();
    vi.stubGlobal('indexedDB', realIndexedDB);
    await expect(getPageKey()).resolves.toBeInstanceOf(CryptoKey);
  });
});

describe('a page without Web Crypto encryption', () => {
  it.each([
    ['not a secure context', () => vi.stubGlobal('isSecureContext', false)],
    ['no subtle crypto', () => vi.stubGlobal('crypto', { getRandomValues: crypto.getRandomValues })],
  ])('keeps the text as typed when %s', async (_label, arrange) => {
    const { sealSecret, openSecret } = await loadSecrets();
    arrange();
    await expect(sealSecret('p a@s/s+w:rd')).resolves.toBe('p a@s/s+w:rd');
    await expect(sealSecret('')).resolves.toBe('');
    await expect(openSecret('p a@s/s+w:rd')).resolves.toBe('p a@s/s+w:rd');
    const databases = await indexedDB.databases();
    expect(databases.map((db) => db.name)).not.toContain('yarelotv_secrets');
  });
});

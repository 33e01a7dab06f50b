import { afterEach, describe, expect, it, vi } from 'vitest';
import { isHost, openFileDialog, readHostFile, type HostApi } from './hostBridge';

const PHOTO_OPTIONS = {
  multiple: false,
  filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }],
};

function clearHostGlobals() {
  delete window.__YARELO_IPC__;
  delete window.__YARELO_INTERNALS__;
  delete window.__YARELO__;
}

afterEach(clearHostGlobals);

describe('isHost', () => {
  it('is false in a plain browser', () => {
    expect(isHost()).toBe(false);
  });

  it.each([
    ['the older IPC marker', '__YARELO_IPC__'],
    ['the IPC internals', '__YARELO_INTERNALS__'],
    ['the global API object', '__YARELO__'],
  ] as const)('is true with only %s present, and is tested afresh each call', (_label, name) => {
    (window as unknown as Record<string, unknown>)[name] = {};
    expect(isHost()).toBe(true);
    clearHostGlobals();
    expect(isHost()).toBe(false);
  });

  it('ignores a global that is present but falsy', () => {
    window.__YARELO_IPC__ = 0;
    expect(isHost()).toBe(false);
  });
});

describe('fallbacks', () => {
  it('outside the host: no dialog, no bytes, one log line each', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await expect(openFileDialog(PHOTO_OPTIONS)).resolves.toBeNull();
    const bytes = await readHostFile('/tmp/photo.png');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(bytes.length).toBe(0);
    expect(log.mock.calls).toEqual([
      ['[Web Mock] Dialog Open blocked in browser'],
      ['[Web Mock] Read File blocked in browser'],
    ]);
  });

  it('with only the IPC internals present both operations fall back', async () => {
    window.__YARELO_INTERNALS__ = { invoke: () => {} };
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(isHost()).toBe(true);
    await expect(openFileDialog()).resolves.toBeNull();
    expect((await readHostFile('/x')).length).toBe(0);
    expect(log).toHaveBeenCalledTimes(2);
  });

  it('an API object without the dialog service: the dialog falls back, the read still works', async () => {
    const readFile = vi.fn(async () => [1, 2, 3]);
    window.__YARELO__ = { fs: { readFile } };
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await expect(openFileDialog(PHOTO_OPTIONS)).resolves.toBeNull();
    expect(Array.from(await readHostFile('/home/u/a.png'))).toEqual([1, 2, 3]);
    expect(readFile).toHaveBeenCalledWith('/home/u/a.png');
    expect(log.mock.calls).toEqual([['[Web Mock] Dialog Open blocked in browser']]);
  });

  it('an API object without the file service: the read falls back, the dialog still works', async () => {
    const open = vi.fn(async () => '/home/u/a.png');
    window.__YARELO__ = { dialog: { open } };
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await expect(openFileDialog(PHOTO_OPTIONS)).resolves.toBe('/home/u/a.png');
    expect((await readHostFile('/home/u/a.png')).length).toBe(0);
    expect(log.mock.calls).toEqual([['[Web Mock] Read File blocked in browser']]);
  });
});

describe('inside the host', () => {
  it('passes the dialog options through unchanged and answers a cancel with null', async () => {
    const open = vi.fn<(options: object) => Promise<string | null>>(async () => null);
    window.__YARELO__ = { dialog: { open } };
    await expect(openFileDialog(PHOTO_OPTIONS)).resolves.toBeNull();
    expect(open).toHaveBeenCalledWith(PHOTO_OPTIONS);
    expect(open.mock.calls[0][0]).toBe(PHOTO_OPTIONS);
  });

  it('gives the dialog an empty object when no options are given', async () => {
    const open = vi.fn(async () => null);
    window.__YARELO__ = { dialog: { open } };
    await openFileDialog();
    expect(open).toHaveBeenCalledWith({});
  });

  it.each([
    ['a list of numbers', () => [137, 80, 78, 71]],
    ['a Uint8Array', () => new Uint8Array([137, 80, 78, 71])],
    ['an ArrayBuffer', () => new Uint8Array([137, 80, 78, 71]).buffer],
    ['a view into a larger buffer', () => new DataView(new Uint8Array([0, 137, 80, 78, 71, 0]).buffer, 1, 4)],
  ])('turns %s from the host into a Uint8Array', async (_label, answer) => {
    window.__YARELO__ = { fs: { readFile: async () => answer() } } as HostApi;
    const bytes = await readHostFile('/p.png');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(bytes)).toEqual([137, 80, 78, 71]);
  });

  it('lets a refused read reach the caller unchanged', async () => {
    const refusal = new Error('not permitted');
    window.__YARELO__ = {
      fs: {
        readFile: async () => {
          throw refusal;
        },
      },
    };
    await expect(readHostFile('/etc/shadow')).rejects.toBe(refusal);
  });

  it('rejects an answer that holds no bytes instead of passing it on', async () => {
    window.__YARELO__ = { fs: { readFile: async () => null } } as unknown as HostApi;
    await expect(readHostFile('/p.png')).rejects.toThrow(TypeError);
  });
});

// What the web view keeps in the program's data folder, read from outside: the local storage
// of an origin (one SQLite database per origin, values in UTF-16) and a search of every file.
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** Every file under `folder`, at any depth. */
export function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .map((name) => join(folder, name))
    .filter((path) => statSync(path, { throwIfNoEntry: false })?.isFile());
}

/**
 * The local-storage databases under `folder`; each sits in a folder whose "origin" file names
 * the origin (scheme and host as length-prefixed texts).
 */
function localStorageFiles(folder: string, originHost: string): string[] {
  return filesUnder(folder).filter((path) => {
    if (!path.endsWith('/LocalStorage/localstorage.sqlite3')) return false;
    const origin = join(path, '..', '..', 'origin');
    try {
      return readFileSync(origin).includes(originHost);
    } catch {
      return false;
    }
  });
}

/**
 * The local storage of the origin on `originHost` as the web view has written it to disk so
 * far, read with the sqlite3 tool (the database may be open in the web view meanwhile).
 */
export async function readLocalStorage(
  folder: string,
  originHost = 'localhost',
): Promise<Record<string, string>> {
  const entries: Record<string, string> = {};
  for (const file of localStorageFiles(folder, originHost)) {
    const { stdout } = await run(
      'sqlite3',
      ['-json', file, 'SELECT key, hex(value) AS value FROM ItemTable'],
      {
        maxBuffer: 64 * 1024 * 1024,
      },
    );
    const rows: { key: string; value: string }[] = stdout.trim() ? JSON.parse(stdout) : [];
    for (const { key, value } of rows) entries[key] = Buffer.from(value, 'hex').toString('utf16le');
  }
  return entries;
}

/**
 * The files under `folder` that hold `text` in UTF-8 or in UTF-16 (as local storage keeps it),
 * not counting where it is part of one of the `allowed` texts.
 */
export function filesHolding(folder: string, text: string, allowed: string[] = []): string[] {
  const encodings = ['utf8', 'utf16le'] as const;
  return filesUnder(folder).filter((path) => {
    const bytes = readFileSync(path);
    return encodings.some((encoding) => {
      const needle = Buffer.from(text, encoding);
      const covered = allowed.map((other) => ({
        bytes: Buffer.from(other, encoding),
        at: other.indexOf(text),
      }));
      for (let at = bytes.indexOf(needle); at >= 0; at = bytes.indexOf(needle, at + 1)) {
        const width = encoding === 'utf8' ? 1 : 2;
        const inside = covered.some(({ bytes: other, at: offset }) => {
          const from = at - offset * width;
          return offset >= 0 && from >= 0 && bytes.subarray(from, from + other.length).equals(other);
        });
        if (!inside) return true;
      }
      return false;
    });
  });
}

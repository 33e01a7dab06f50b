// Protection of secrets at rest (provider passwords, stream addresses with credentials):
// AES-GCM under one non-extractable page key kept in IndexedDB. Nothing here writes to the
// console; callers report failures.

import { bytesToBase64 } from './base64';

export const SEALED_PREFIX = 'sealed1:';

const DB_NAME = 'yarelotv_secrets';
const DB_VERSION = 1;
const STORE_NAME = 'keys';
const KEY_RECORD = 'page_key';
const IV_BYTES = 12;
const TAG_BYTES = 16;
const TAG_BITS = TAG_BYTES * 8;

let pageKeyLookup: Promise<CryptoKey> | null = null;

export function isSealed(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith(SEALED_PREFIX);
}

function canEncrypt(): boolean {
  return Boolean(globalThis.isSecureContext && globalThis.crypto && globalThis.crypto.subtle);
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

function openDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      reject(new Error('IndexedDB is not available'));
      return;
    }
    const request = indexedDB.open(DB_NAME, DB_VERSION);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE_NAME)) {
        request.result.createObjectStore(STORE_NAME);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('The secrets database could not be opened'));
  });
}

function isCryptoKey(value: unknown): value is CryptoKey {
  return typeof CryptoKey !== 'undefined' && value instanceof CryptoKey;
}

function readKey(db: IDBDatabase): Promise<unknown> {
  const tx = db.transaction(STORE_NAME, 'readonly');
  return requestResult(tx.objectStore(STORE_NAME).get(KEY_RECORD));
}

// Re-reads inside one read-write transaction, so two pages of the origin end up with one key.
function storeKeyUnlessPresent(db: IDBDatabase, fresh: CryptoKey): Promise<CryptoKey> {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(STORE_NAME, 'readwrite');
    const store = tx.objectStore(STORE_NAME);
    let chosen: CryptoKey = fresh;
    const read = store.get(KEY_RECORD);
    read.onsuccess = () => {
      if (isCryptoKey(read.result)) {
        chosen = read.result;
      } else {
        store.put(fresh, KEY_RECORD);
      }
    };
    tx.oncomplete = () => resolve(chosen);
    tx.onerror = () => reject(tx.error ?? new Error('The page key could not be stored'));
    tx.onabort = () => reject(tx.error ?? new Error('The page key could not be stored'));
  });
}

async function lookUpPageKey(): Promise<CryptoKey> {
  const db = await openDatabase();
  try {
    const stored = await readKey(db);
    if (isCryptoKey(stored)) return stored;
    const fresh = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, [
      'encrypt',
      'decrypt',
    ]);
    return await storeKeyUnlessPresent(db, fresh);
  } finally {
    db.close();
  }
}

/** The page key; every caller shares one look-up, and a failed one is forgotten. */
export function getPageKey(): Promise<CryptoKey> {
  if (!pageKeyLookup) {
    const lookup = lookUpPageKey();
    pageKeyLookup = lookup;
    lookup.catch(() => {
      if (pageKeyLookup === lookup) pageKeyLookup = null;
    });
  }
  return pageKeyLookup;
}

const BASE64_PATTERN = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  if (!BASE64_PATTERN.test(text)) throw new Error('The protected text is not valid Base64');
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The protected form of a text; the text unchanged where the page has no Web Crypto encryption. */
export async function sealSecret(text: string): Promise<string> {
  if (!canEncrypt()) return text;
  const key = await getPageKey();
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const plain = new TextEncoder().encode(text);
  const cipher = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: TAG_BITS }, key, plain);
  const sealed = new Uint8Array(IV_BYTES + cipher.byteLength);
  sealed.set(iv, 0);
  sealed.set(new Uint8Array(cipher), IV_BYTES);
  return SEALED_PREFIX + bytesToBase64(sealed);
}

/** The clear text of a protected value; any other value comes back unchanged. */
export async function openSecret(value: unknown): Promise<unknown> {
  if (!isSealed(value)) return value;
  const bytes = fromBase64(value.slice(SEALED_PREFIX.length));
  if (bytes.length < IV_BYTES + TAG_BYTES) throw new Error('The protected text is too short');
  if (!globalThis.crypto || !globalThis.crypto.subtle) throw new Error('Web Crypto is not available');
  const key = await getPageKey();
  const plain = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES), tagLength: TAG_BITS },
    key,
    bytes.subarray(IV_BYTES),
  );
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}

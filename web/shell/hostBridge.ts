// The page's only contact with the desktop host's native services. Outside the host every
// operation answers with a harmless fallback, so the same page runs in a plain browser.

export interface FileDialogFilter {
  name: string;
  extensions: string[];
}

export interface FileDialogOptions {
  multiple?: boolean;
  filters?: FileDialogFilter[];
}

/** The bytes of a file as the host's file service may answer with them. */
export type HostFileBytes = number[] | Uint8Array | ArrayBuffer | ArrayBufferView;

export interface HostApi {
  dialog?: { open(options: FileDialogOptions): Promise<string | null> };
  fs?: { readFile(path: string): Promise<HostFileBytes> };
}

declare global {
  interface Window {
    __YARELO_IPC__?: unknown;
    __YARELO_INTERNALS__?: unknown;
    __YARELO__?: HostApi;
  }
}

function hostApi(): HostApi | undefined {
  return typeof window === 'undefined' ? undefined : window.__YARELO__;
}

/** True inside the desktop host: one of the globals it injects is present. Never cached. */
export function isHost(): boolean {
  if (typeof window === 'undefined') return false;
  return Boolean(window.__YARELO_IPC__ || window.__YARELO_INTERNALS__ || window.__YARELO__);
}

/** The host's file-open dialog: the picked path, or null when cancelled or outside the host. */
export async function openFileDialog(options: FileDialogOptions = {}): Promise<string | null> {
  const api = isHost() ? hostApi() : undefined;
  if (api && api.dialog) {
    return await api.dialog.open(options);
  }
  console.log('[Web Mock] Dialog Open blocked in browser');
  return null;
}

function toBytes(answer: HostFileBytes): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  // Tested by tag, not instanceof: the host's buffer may come from another realm.
  if (Object.prototype.toString.call(answer) === '[object ArrayBuffer]')
    return new Uint8Array(answer as ArrayBuffer);
  if (Array.isArray(answer)) return Uint8Array.from(answer);
  throw new TypeError('The host answered the file read without bytes');
}

/** The whole content of a file through the host's file service; no bytes outside the host. */
export async function readHostFile(path: string): Promise<Uint8Array> {
  const api = isHost() ? hostApi() : undefined;
  if (api && api.fs) {
    return toBytes(await api.fs.readFile(path));
  }
  console.log('[Web Mock] Read File blocked in browser');
  return new Uint8Array(0);
}

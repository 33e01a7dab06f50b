// The stream routes of the fake panel: the HLS channel (playlist and MPEG-TS segments)
// and the progressive film, both made at setup by make-media.sh into build/media/.
import { readFile, stat } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { ACCOUNTS } from './catalogue.mjs';

export const MEDIA_DIR = join(dirname(fileURLToPath(import.meta.url)), '../../build/media/');

const FILM_TYPES = { mp4: 'video/mp4', m4v: 'video/mp4', mkv: 'video/x-matroska', bad: 'video/mp4' };
const SAFE_ID = /^[A-Za-z0-9._~-]{1,64}$/;
const SEGMENT = /^seg\d{1,5}\.ts$/;

const cache = new Map(); // file -> { mtimeMs, size, bytes }

async function mediaFile(name) {
  const file = join(MEDIA_DIR, name);
  const info = await stat(file).catch(() => null);
  if (!info?.isFile()) return null;
  const hit = cache.get(file);
  if (hit && hit.mtimeMs === info.mtimeMs && hit.size === info.size) return hit.bytes;
  const bytes = await readFile(file);
  cache.set(file, { mtimeMs: info.mtimeMs, size: info.size, bytes });
  return bytes;
}

// Bytes that no demuxer recognises: the stand-in for a container the engine cannot play.
const GARBAGE = (() => {
  const bytes = Buffer.alloc(64 * 1024);
  let x = 0x2545f491;
  for (let i = 0; i < bytes.length; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    bytes[i] = x & 0xff;
  }
  bytes.write('NOTAFILM', 0, 'latin1');
  return bytes;
})();

function text(status, body) {
  return { status, contentType: 'text/plain; charset=utf-8', body: Buffer.from(body) };
}

const MISSING_MEDIA = () => text(503, 'media not built: run tools/fake-panel/make-media.sh');

/** The account behind the credential segments (raw, as in the path), or null. */
function streamAccount(rawCredentials) {
  let decoded;
  try {
    decoded = rawCredentials.split('/').map(decodeURIComponent).join('/');
  } catch {
    return null;
  }
  // A password may hold "/", so the segments are matched as a whole.
  return ACCOUNTS.find((a) => a.status === 'Active' && `${a.username}/${a.password}` === decoded) ?? null;
}

/** Parses one "bytes=" range against a size: { start, end } or 'invalid'; null when absent. */
export function parseRange(header, size) {
  if (header === undefined) return null;
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!m || (m[1] === '' && m[2] === '')) return 'invalid';
  let start;
  let end;
  if (m[1] === '') {
    const suffix = Number(m[2]);
    if (suffix === 0) return 'invalid';
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  if (start >= size || start > end) return 'invalid';
  return { start, end };
}

function film(bytes, contentType, rangeHeader) {
  const size = bytes.length;
  const range = parseRange(rangeHeader, size);
  const headers = { 'Accept-Ranges': 'bytes' };
  if (range === 'invalid') {
    return {
      status: 416,
      contentType: 'text/plain; charset=utf-8',
      headers: { ...headers, 'Content-Range': `bytes */${size}` },
      body: Buffer.from('range not satisfiable'),
    };
  }
  if (range) {
    return {
      status: 206,
      contentType,
      headers: { ...headers, 'Content-Range': `bytes ${range.start}-${range.end}/${size}` },
      body: bytes.subarray(range.start, range.end + 1),
    };
  }
  return { status: 200, contentType, headers, body: bytes };
}

/**
 * Answers a stream path, or returns null when the path is none of the stream routes.
 * Forms: /live/<u>/<p>/<id>.m3u8, /live/<u>/<p>/<id>/segNNN.ts, /movie/<u>/<p>/<id>.<ext>,
 * /series/<u>/<p>/<id>.<ext>.
 */
export async function streamReply(rawPath, headers) {
  let m = /^\/live\/(.+)\/([^/]+)\.m3u8$/.exec(rawPath);
  if (m) {
    if (!streamAccount(m[1])) return text(403, 'forbidden');
    if (!SAFE_ID.test(m[2])) return text(404, 'not found');
    const playlist = await mediaFile('hls/index.m3u8');
    if (!playlist) return MISSING_MEDIA();
    const id = m[2];
    const body = playlist
      .toString('utf8')
      .split('\n')
      .map((line) => (line && !line.startsWith('#') ? `${id}/${line.trim()}` : line))
      .join('\n');
    return { status: 200, contentType: 'application/vnd.apple.mpegurl', body: Buffer.from(body) };
  }
  m = /^\/live\/(.+)\/([^/]+)\/([^/]+)$/.exec(rawPath);
  if (m && SEGMENT.test(m[3])) {
    if (!streamAccount(m[1])) return text(403, 'forbidden');
    if (!SAFE_ID.test(m[2])) return text(404, 'not found');
    const bytes = await mediaFile(`hls/${m[3]}`);
    if (!bytes) return (await mediaFile('hls/index.m3u8')) ? text(404, 'not found') : MISSING_MEDIA();
    return { status: 200, contentType: 'video/mp2t', body: bytes };
  }
  m = /^\/(movie|series)\/(.+)\/([^/]+)\.([A-Za-z0-9]{1,8})$/.exec(rawPath);
  if (m) {
    if (!streamAccount(m[2])) return text(403, 'forbidden');
    if (!SAFE_ID.test(m[3])) return text(404, 'not found');
    const ext = m[4].toLowerCase();
    const contentType = FILM_TYPES[ext] ?? 'application/octet-stream';
    if (ext === 'bad') return film(GARBAGE, contentType, headers.range);
    const bytes = await mediaFile('film.mp4');
    if (!bytes) return MISSING_MEDIA();
    return film(bytes, contentType, headers.range);
  }
  if (/^\/(live|movie|series)\//.test(rawPath)) return text(404, 'not found');
  return null;
}

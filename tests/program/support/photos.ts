// Files that a user may pick as the profile photo but that are no photo to read: a FIFO, whose
// read would wait for ever, and a file over the file service's read limit (a hole, no room).
import { execFileSync } from 'node:child_process';
import { copyFileSync, truncateSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from './rig';

export const ICON = join(ROOT, 'icons/32x32.png');
/** The most that one read of the file service gives. */
export const READ_LIMIT = 32 * 1024 * 1024;

export interface NoPhoto {
  what: string;
  make: (path: string) => void;
  /** Why the host refuses to read it. */
  reason: string;
}

export const NO_PHOTOS: NoPhoto[] = [
  {
    what: 'a FIFO named as a photo',
    make: (path) => execFileSync('mkfifo', [path]),
    reason: 'not a regular file',
  },
  {
    what: 'a file over the read limit',
    make: (path) => {
      copyFileSync(ICON, path);
      truncateSync(path, READ_LIMIT + 1);
    },
    reason: 'the file is longer than 32 MiB, the most one read gives',
  },
];

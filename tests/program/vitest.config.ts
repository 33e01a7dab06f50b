import { defineConfig } from 'vitest/config';

// Tests of the desktop program from outside: each file starts its own Xvfb, window manager and
// session bus, and the program as often as its checks need. Two files at a time keep the
// machine's load, and so the waits, sane.
export default defineConfig({
  test: {
    silent: 'passed-only',
    include: ['tests/program/**/*.program.ts'],
    environment: 'node',
    testTimeout: 300_000,
    hookTimeout: 60_000,
    maxWorkers: 2,
    fileParallelism: true,
  },
});

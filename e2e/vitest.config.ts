import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Browser tests: each file starts its own fake panel, page server and Chromium.
export default defineConfig({
  test: {
    // Console lines of a test are shown only when it fails.
    silent: 'passed-only',
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 60_000,
    // A poll ends when what it waits for appears; on a busy machine that can take more than the default second.
    expect: { poll: { timeout: 10_000 } },
    hookTimeout: 60_000,
    // Each file drives a Chromium of its own: about two cores a file keeps the timings sane.
    maxWorkers: Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2))),
    fileParallelism: true,
  },
});

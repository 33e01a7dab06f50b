import { defineConfig } from 'vitest/config';

// Browser tests: each file starts its own fake panel, page server and Chromium.
export default defineConfig({
  test: {
    // Console lines of a test are shown only when it fails.
    silent: 'passed-only',
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 4,
    fileParallelism: true,
  },
});

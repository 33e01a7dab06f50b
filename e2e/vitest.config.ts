import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// The browser tests that depend on the engine (layout, colours, media, input, storage) run in
// WebKitGTK too, the desktop program's engine; every test runs in Chromium, which serves the
// web deployment.
const IN_BOTH_ENGINES = [
  'e2e/themes.e2e.ts',
  'e2e/layout.e2e.ts',
  'e2e/player.e2e.ts',
  'e2e/login.e2e.ts',
  'e2e/history.e2e.ts',
  'e2e/profiles.e2e.ts',
  'e2e/no-text-fields.e2e.ts',
];

// Browser tests: each file starts its own fake panel, page server and browser.
export default defineConfig({
  test: {
    // Console lines of a test are shown only when it fails.
    silent: 'passed-only',
    environment: 'node',
    testTimeout: 60_000,
    // A poll ends when what it waits for appears; on a busy machine that can take more than the default second.
    expect: { poll: { timeout: 10_000 } },
    hookTimeout: 60_000,
    // Each file drives a browser of its own: about two cores a file keeps the timings sane.
    maxWorkers: Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2))),
    fileParallelism: true,
    projects: [
      { extends: true, test: { name: 'chromium', include: ['e2e/**/*.e2e.ts'] } },
      {
        extends: true,
        test: {
          name: 'webkit',
          include: IN_BOTH_ENGINES,
          env: { E2E_ENGINE: 'webkit' },
          // Each context starts a browser of its own, and input is real X input: slower steps.
          testTimeout: 240_000,
          hookTimeout: 120_000,
        },
      },
    ],
  },
});

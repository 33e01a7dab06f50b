import { defineConfig } from 'vitest/config';

export default defineConfig({
  oxc: { jsx: { runtime: 'automatic' } },
  test: {
    // Console lines of a test are shown only when it fails.
    silent: 'passed-only',
    include: ['web/**/*.test.{ts,tsx}', 'tools/**/*.test.{ts,mjs}'],
    environment: 'jsdom',
    setupFiles: ['web/test-setup.ts'],
    restoreMocks: true,
    // Some tests drive real HTTP and large photos: leave room for a busy or small machine.
    testTimeout: 20_000,
  },
});

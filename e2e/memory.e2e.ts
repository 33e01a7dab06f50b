// The memory a section's list holds: once a re-entry has emptied the lists, nothing of the
// previous list stays reachable while the new one loads.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startFakePanel } from '../tools/fake-panel/server.mjs';
import { collectedHeap } from '../tools/heap.mjs';
import { openPage } from './support/browser';
import { loginThroughForm } from './support/login';
import { setupRig } from './support/rig';

const ENTRIES = 100_000;
const WAIT = { timeout: 30_000 };

const rig = setupRig();
let big: Awaited<ReturnType<typeof startFakePanel>>;

beforeAll(async () => {
  big = await startFakePanel({ catalogueSize: { live: ENTRIES } });
});

afterAll(async () => {
  await big?.close();
});

const streamRequests = () =>
  big.requests.filter((r) =>
    r.params.some(([key, value]) => key === 'action' && value === 'get_live_streams'),
  ).length;

it(
  `lets the previous list of ${ENTRIES} entries go while a re-entry's spinner shows`,
  { timeout: 120_000 },
  async () => {
    const { context, page } = await openPage(rig.browser);
    try {
      await page.goto(rig.site.url);
      await loginThroughForm(page, { url: big.url }, WAIT);
      await page.waitForFunction(() => true);
      const before = await collectedHeap(page);

      const card = page.locator('.category-card', { hasText: 'TV ao Vivo' });
      await card.click();
      await page.locator('.items-grid > .grid-item').first().waitFor(WAIT);
      const shown = await collectedHeap(page);

      await page.locator('.sidebar .sidebar-header svg').click();
      // The entry list of the re-entry never comes, so the spinner stays while the heap is read.
      big.setFaults([{ action: 'get_live_streams', hang: true }]);
      const asked = streamRequests();
      await card.click();
      await page.locator('.spinner').waitFor(WAIT);
      await expect.poll(streamRequests, WAIT).toBe(asked + 1);
      const loading = await collectedHeap(page);

      const list = shown - before;
      // The list itself takes megabytes; what stays beyond the first heap is a small fraction of it.
      expect(list).toBeGreaterThan(5_000_000);
      expect(loading - before).toBeLessThan(list / 5);
    } finally {
      await context.close();
      big.clearFaults();
    }
  },
);

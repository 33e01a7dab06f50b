// The page's JavaScript heap after a full collection, read through the DevTools protocol: by the
// memory test and the catalogue benchmark.

/** @type {WeakMap<import('playwright-core').Page, import('playwright-core').CDPSession>} */
const sessions = new WeakMap();

/**
 * Bytes in use on the page's heap after a full collection. Playwright's own helpers share that
 * heap, so a caller comparing two readings makes them present before the first (any
 * `waitForFunction` does).
 * @param {import('playwright-core').Page} page
 * @returns {Promise<number>}
 */
export async function collectedHeap(page) {
  let session = sessions.get(page);
  if (!session) {
    session = await page.context().newCDPSession(page);
    sessions.set(page, session);
  }
  // Twice: what the first collection's finalisers let go goes with the second.
  await session.send('HeapProfiler.collectGarbage');
  await session.send('HeapProfiler.collectGarbage');
  return (await session.send('Runtime.getHeapUsage')).usedSize;
}

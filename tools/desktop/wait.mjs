// Polling for the thing a check reads, with a bounded time.
import { setTimeout as delay } from 'node:timers/promises';

/**
 * Calls `probe` until it yields a truthy value and resolves with that value. A probe that throws
 * counts as not yet; after `timeout` ms the wait fails, naming `what` and the last probe error.
 * @template T
 * @param {() => T | Promise<T>} probe
 * @param {{ what: string, timeout?: number, interval?: number }} options
 * @returns {Promise<Exclude<T, false | null | undefined | 0 | ''>>}
 */
export async function waitFor(probe, { what, timeout = 60_000, interval = 100 }) {
  const deadline = performance.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return /** @type {Exclude<T, false | null | undefined | 0 | ''>} */ (value);
    } catch (error) {
      lastError = error;
    }
    if (performance.now() >= deadline) {
      const reason = lastError instanceof Error ? ` (last try: ${lastError.message})` : '';
      throw new Error(`gave up after ${timeout} ms waiting for ${what}${reason}`);
    }
    await delay(interval);
  }
}

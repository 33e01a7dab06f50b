// The login form, driven as a user fills it in.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { fillLoginForm } from '../../tools/login-form.mjs';
import type { ConsoleLine } from './browser';

export { fillLoginForm };
export type LoginFields = Parameters<typeof fillLoginForm>[1];

/** Logs in through the form and waits for the dashboard. */
export async function loginThroughForm(
  page: Page,
  fields: LoginFields,
  wait: { timeout?: number } = {},
): Promise<void> {
  await fillLoginForm(page, fields);
  await page.locator('.dashboard-header').waitFor(wait);
}

/** The password of the panel's `spaced` account: it has a space, "@", "/", "+" and ":". */
export const SPACED_PASSWORD = 'p a@s/s+w:rd';
// As typed, as a URL component, and as form-encoded.
const SPACED_PASSWORD_FORMS = [SPACED_PASSWORD, encodeURIComponent(SPACED_PASSWORD), 'p+a%40s%2Fs%2Bw%3Ard'];

/** Every entry of the page's localStorage. */
export async function storage(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}

/** None of the texts nor of the console lines holds that password in any of its forms. */
export function expectNoPassword(values: string[], consoleLines: ConsoleLine[]): void {
  for (const text of [...values, ...consoleLines.map((line) => line.text)]) {
    for (const form of SPACED_PASSWORD_FORMS) expect(text).not.toContain(form);
  }
}

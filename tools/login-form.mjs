// The page's login form, driven as a user fills it in: by the browser tests and the benchmarks.

/**
 * Fills the form's fields (profile name, Server URL, Username, Password) and presses "Login".
 * The profile name is left as it is when not given.
 * @param {import('playwright-core').Page} page
 * @param {{ name?: string, url: string, username?: string, password?: string }} fields
 * @returns {Promise<void>}
 */
export async function fillLoginForm(page, { name, url, username = 'demo', password = 'secret' }) {
  const fields = page.locator('.input-group input');
  if (name !== undefined) await fields.nth(0).fill(name);
  await fields.nth(1).fill(url);
  await fields.nth(2).fill(username);
  await fields.nth(3).fill(password);
  await page.getByRole('button', { name: 'Login', exact: true }).click();
}

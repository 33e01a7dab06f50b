// What the page logs of a failure: its message alone. An HTTP error object carries the
// request and with it the account's password, so it is never logged itself.
export function errorMessage(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return String(error);
}

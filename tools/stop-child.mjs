// Ending a child process that a test or a tool started.

/**
 * Asks the child to end (SIGTERM), forces it after 5 s (SIGKILL), and resolves once it has
 * exited; at once when it has already.
 * @param {import('node:child_process').ChildProcess} child
 * @returns {Promise<void>}
 */
export async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await ended;
  clearTimeout(timer);
}

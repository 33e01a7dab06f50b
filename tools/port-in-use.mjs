// Starting the servers that `make serve` and `make run` put beside the program: a port
// already in use ends the command with one line that names the port and the variable
// that moves it, instead of a stack trace.

/**
 * @template T
 * @param {{ variable: string, fallbackPort: number, what: string, command: string }} where
 * @param {(port: number) => Promise<T>} start
 * @returns {Promise<T>}
 */
export async function startOnPort({ variable, fallbackPort, what, command }, start) {
  const port = Number(process.env[variable] || fallbackPort);
  try {
    return await start(port);
  } catch (error) {
    if (error?.code !== 'EADDRINUSE') throw error;
    console.error(
      `Cannot start ${what}: port ${port} on 127.0.0.1 is in use; set ${variable} to another port (for example ${variable}=${port + 1} ${command}).`,
    );
    process.exit(1);
  }
}

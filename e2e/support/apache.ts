// A private Apache HTTP Server with mod_php for tests of the web deployment: its own server
// root in a temporary folder, listening on one loopback address, serving `docRoot` with the
// folder's .htaccess honoured. Started and stopped by the test file that uses it.
import { spawn, execFile } from 'node:child_process';
import { chmod, cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { writeSelfSignedCertificate } from './certificate';
import { stopChild } from '../../tools/stop-child.mjs';

const MODULES_DIR = '/usr/lib/apache2/modules';
const TEMPLATE = resolve(import.meta.dirname, '../../tests/relay/httpd.conf.in');

export type OptionalModule = 'rewrite' | 'headers';

export interface ApacheOptions {
  /** Folder copied, as it is, into the server's document root. */
  docRoot: string;
  /** Loopback address to listen on. */
  host?: string;
  /** Also serve the same folder over https on a second port (self-signed certificate). */
  tls?: boolean;
  /** Modules to leave out, to see the folder's configuration without them. */
  without?: OptionalModule[];
}

export interface Apache {
  /** 'http://HOST:PORT/' with the trailing slash. */
  url: string;
  /** 'https://HOST:PORT/' when `tls` was asked for. */
  httpsUrl?: string;
  close(): Promise<void>;
  errorLog(): Promise<string>;
  /** One line per answered request: client, "request line", status. */
  accessLog(): Promise<string>;
}

async function freePort(host: string): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, host, () => {
      const { port } = server.address() as { port: number };
      server.close(() => done(port));
    });
  });
}

function canConnect(host: string, port: number): Promise<boolean> {
  return new Promise((done) => {
    const socket = connect({ host, port });
    socket.once('connect', () => {
      socket.destroy();
      done(true);
    });
    socket.once('error', () => done(false));
  });
}

export async function startApache(options: ApacheOptions): Promise<Apache> {
  const host = options.host ?? '127.0.0.1';
  const without = new Set(options.without ?? []);
  const root = await mkdtemp(join(tmpdir(), 'yarelo-apache-'));
  // The server's workers run as www-data when started as root: they must reach the files.
  await chmod(root, 0o755);
  const docRoot = join(root, 'htdocs');
  await cp(options.docRoot, docRoot, { recursive: true });
  await promisify(execFile)('chmod', ['-R', 'a+rX', docRoot]);

  const port = await freePort(host);
  const modules: string[] = [];
  if (!without.has('rewrite')) modules.push(`LoadModule rewrite_module ${MODULES_DIR}/mod_rewrite.so`);
  if (!without.has('headers')) modules.push(`LoadModule headers_module ${MODULES_DIR}/mod_headers.so`);

  let tlsBlock = '';
  let tlsPort: number | undefined;
  if (options.tls) {
    tlsPort = await freePort(host);
    await writeSelfSignedCertificate(host, join(root, 'tls.key'), join(root, 'tls.crt'));
    await chmod(join(root, 'tls.key'), 0o600);
    modules.push(`LoadModule socache_shmcb_module ${MODULES_DIR}/mod_socache_shmcb.so`);
    modules.push(`LoadModule ssl_module ${MODULES_DIR}/mod_ssl.so`);
    tlsBlock = [
      `Listen ${host}:${tlsPort}`,
      `SSLSessionCache "shmcb:${root}/ssl_scache(512000)"`,
      `<VirtualHost ${host}:${tlsPort}>`,
      '    SSLEngine on',
      `    SSLCertificateFile "${root}/tls.crt"`,
      `    SSLCertificateKeyFile "${root}/tls.key"`,
      '</VirtualHost>',
    ].join('\n');
  }

  const runAsRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const config = (await readFile(TEMPLATE, 'utf8'))
    .replaceAll('@ROOT@', root)
    .replaceAll('@DOCROOT@', docRoot)
    .replaceAll('@HOST@', host)
    .replaceAll('@PORT@', String(port))
    .replace('@MODULES@', modules.join('\n'))
    .replace('@USER@', runAsRoot ? 'User www-data\nGroup www-data' : '')
    .replace('@TLS@', tlsBlock);
  const configFile = join(root, 'httpd.conf');
  await writeFile(configFile, config);

  // A process group of its own: on shutdown Apache signals its whole group, which would
  // otherwise include the test runner.
  const child = spawn('/usr/sbin/apache2', ['-f', configFile, '-DFOREGROUND'], {
    detached: true,
    stdio: ['ignore', 'ignore', 'pipe'],
    env: { PATH: process.env.PATH ?? '/usr/sbin:/usr/bin:/sbin:/bin', LANG: 'C' },
  });
  const killOnExit = () => child.kill('SIGKILL');
  process.once('exit', killOnExit);
  let stderr = '';
  child.stderr?.on('data', (chunk) => (stderr += chunk));
  const readLog = async (name: string) => {
    try {
      return await readFile(join(root, name), 'utf8');
    } catch {
      return '';
    }
  };
  const errorLog = () => readLog('error.log');

  // Bounded wait: up to 10 s for both ports to accept connections.
  for (let attempt = 0; ; attempt++) {
    if (child.exitCode !== null) {
      const log = await errorLog();
      await rm(root, { recursive: true, force: true });
      throw new Error(`apache2 exited with ${child.exitCode}: ${stderr}${log}`);
    }
    if ((await canConnect(host, port)) && (tlsPort === undefined || (await canConnect(host, tlsPort)))) break;
    if (attempt >= 100) {
      await stopChild(child);
      await rm(root, { recursive: true, force: true });
      throw new Error(`apache2 did not start: ${stderr}`);
    }
    await new Promise((done) => setTimeout(done, 100));
  }

  return {
    url: `http://${host}:${port}/`,
    httpsUrl: tlsPort === undefined ? undefined : `https://${host}:${tlsPort}/`,
    errorLog,
    accessLog: () => readLog('access.log'),
    close: async () => {
      await stopChild(child);
      process.off('exit', killOnExit);
      await rm(root, { recursive: true, force: true });
    },
  };
}

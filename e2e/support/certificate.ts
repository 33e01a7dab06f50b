import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

/** Writes a throwaway self-signed certificate, valid for a day, for the IP address `host`. */
export async function writeSelfSignedCertificate(
  host: string,
  keyFile: string,
  certFile: string,
): Promise<void> {
  await promisify(execFile)(
    'openssl',
    [
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-days',
      '1',
      '-subj',
      `/CN=${host}`,
      '-addext',
      `subjectAltName=IP:${host}`,
      '-keyout',
      keyFile,
      '-out',
      certFile,
    ],
    { timeout: 20_000 },
  );
}

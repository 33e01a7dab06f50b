import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, expect, it } from 'vitest';
import { openPage } from './support/browser';
import { writeSelfSignedCertificate } from './support/certificate';
import { setupRig } from './support/rig';
import { fillLoginForm } from './support/login';

// The page served over https (a throwaway self-signed certificate) meeting plain http streams.

const VIDEO = '.player-fullscreen-container video';
const NOTICE_HEADING = '\u26A0\uFE0F Navegador Bloqueou o Vídeo';

let certDir: string | undefined;

// A throwaway certificate for 127.0.0.1, removed after the tests.
async function makeCertificate(): Promise<{ key: Buffer; cert: Buffer }> {
  certDir = mkdtempSync(join(tmpdir(), 'yarelo-tls-'));
  const key = join(certDir, 'key.pem');
  const cert = join(certDir, 'cert.pem');
  await writeSelfSignedCertificate('127.0.0.1', key, cert);
  return { key: readFileSync(key), cert: readFileSync(cert) };
}

const rig = setupRig({
  site: async () => ({ root: 'dist', tls: await makeCertificate() }),
  browserArgs: ['--ignore-certificate-errors'],
});

afterAll(() => {
  if (certDir) rmSync(certDir, { recursive: true, force: true });
});

async function openAndLogIn(page: Page, history?: unknown) {
  await page.goto(rig.site.url);
  await page.locator('.input-group input').first().waitFor();
  expect(await page.evaluate(() => window.location.protocol)).toBe('https:');
  if (history) {
    await page.evaluate((data) => localStorage.setItem('yarelotv_data_demo', JSON.stringify(data)), {
      favorites: [],
      history,
    });
  }
  await fillLoginForm(page, { name: 'Sala', url: rig.panel.url });
  await page.locator('.category-card', { hasText: 'TV ao Vivo' }).waitFor({ timeout: 10_000 });
}

it('shows the notice over a plain http channel and still tries to play it', async () => {
  const { context, page } = await openPage(rig.browser);
  try {
    await openAndLogIn(page);
    await page.locator('.category-card', { hasText: 'TV ao Vivo' }).click();
    await page.locator('.items-grid .grid-item').first().click();
    await page.locator(VIDEO).waitFor();

    const heading = page.getByRole('heading', { name: NOTICE_HEADING });
    await heading.waitFor();
    const notice = heading.locator('xpath=..');
    await expect(notice.evaluate((element) => element.nextElementSibling?.tagName)).resolves.toBe('VIDEO');
    await expect(notice.locator('p').textContent()).resolves.toBe(
      'O sistema foi carregado num protocolo seguro (HTTPS), mas o seu servidor IPTV fornece canais e filmes usando protocolo inseguro (HTTP). O seu navegador (Chrome/Edge/Safari) proibiu a reprodução.',
    );
    const lines = await notice
      .locator('div')
      .evaluate((box: HTMLElement) => box.innerText.split('\n').map((line) => line.trim()));
    expect(lines).toEqual([
      'Como resolver agora mesmo:',
      '1. Clique no ícone de "Configurações" ou Cadeado \u{1F512} perto do endereço do site lá em cima.',
      '2. Vá em Configurações do site.',
      '3. Role para baixo até achar Conteúdo Inseguro e troque para Permitir.',
      '4. Aperte F5 para recarregar a página!',
    ]);
    await expect(notice.locator('b').allTextContents()).resolves.toEqual([
      'proibiu a reprodução',
      'Cadeado \u{1F512}',
      'Configurações do site',
      'Conteúdo Inseguro',
      'Permitir',
    ]);
    expect(await notice.locator('button').count()).toBe(0);

    // The attempt goes on underneath; a loopback provider is not blocked, so it plays.
    await page.waitForFunction(
      (selector) => (document.querySelector<HTMLVideoElement>(selector)?.currentTime ?? 0) > 1,
      VIDEO,
      {
        timeout: 15_000,
      },
    );
    expect(await page.getByRole('heading', { name: NOTICE_HEADING }).count()).toBe(1);
  } finally {
    await context.close();
  }
});

it('shows no notice for an address whose scheme is written in capitals', async () => {
  const { context, page } = await openPage(rig.browser);
  try {
    const film = {
      id: 1000001,
      stream_id: 1000001,
      title: 'Filme Maiúsculo',
      name: 'Filme Maiúsculo',
      type: 'vod',
      url: `${rig.panel.url.replace(/^http:/, 'HTTP:')}/movie/demo/secret/1000001.mp4`,
      position: 3,
      duration: 30,
      last_updated: 1_700_000_000_000,
    };
    await openAndLogIn(page, {
      continueWatching: [film],
      recentChannels: [],
      recentMovies: [],
      recentSeries: [],
      watchedEpisodes: [],
    });
    await page.locator('.mini-card', { hasText: 'Filme Maiúsculo' }).click();
    await page.locator(VIDEO).waitFor();
    await page.waitForFunction(
      (selector) => (document.querySelector<HTMLVideoElement>(selector)?.currentTime ?? 0) > 3,
      VIDEO,
      {
        timeout: 15_000,
      },
    );
    expect(await page.getByRole('heading', { name: NOTICE_HEADING }).count()).toBe(0);
  } finally {
    await context.close();
  }
});

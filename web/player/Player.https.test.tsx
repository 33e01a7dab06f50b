// @vitest-environment-options {"url": "https://127.0.0.1:4443/"}
import { render, screen } from '@testing-library/react';
import { beforeEach, expect, it, vi } from 'vitest';
import { Player } from './Player';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

function renderPlayer(streamUrl: string) {
  return render(
    <Player streamUrl={streamUrl} title="Canal" type="vod" initialPosition={0} onClose={() => {}} />,
  );
}

it('tells a page loaded over https that a plain http stream is blocked', () => {
  expect(window.location.protocol).toBe('https:');
  const { container } = renderPlayer('http://127.0.0.1:8080/movie/demo/secret/201.mp4');
  const heading = screen.getByRole('heading', { level: 3 });
  expect(heading.textContent).toBe('\u26A0\uFE0F Navegador Bloqueou o Vídeo');
  const notice = heading.parentElement as HTMLElement;
  const [paragraph, box] = [notice.children[1] as HTMLElement, notice.children[2] as HTMLElement];
  expect(paragraph.textContent).toBe(
    'O sistema foi carregado num protocolo seguro (HTTPS), mas o seu servidor IPTV fornece canais e filmes usando protocolo inseguro (HTTP). O seu navegador (Chrome/Edge/Safari) proibiu a reprodução.',
  );
  expect(paragraph.querySelector('b')?.textContent).toBe('proibiu a reprodução');
  expect(box.querySelector('strong')?.textContent).toBe('Como resolver agora mesmo:');
  expect([...box.querySelectorAll('b')].map((b) => b.textContent)).toEqual([
    'Cadeado \u{1F512}',
    'Configurações do site',
    'Conteúdo Inseguro',
    'Permitir',
  ]);
  expect(box.querySelectorAll('br')).toHaveLength(4);
  expect(box.innerHTML.split('<br>').map((line) => line.replace(/<[^>]+>/g, ''))).toEqual([
    'Como resolver agora mesmo:',
    '1. Clique no ícone de "Configurações" ou Cadeado \u{1F512} perto do endereço do site lá em cima.',
    '2. Vá em Configurações do site.',
    '3. Role para baixo até achar Conteúdo Inseguro e troque para Permitir.',
    '4. Aperte F5 para recarregar a página!',
  ]);
  expect(notice.nextElementSibling?.tagName).toBe('VIDEO');
  // The attempt goes on underneath the notice.
  expect(container.querySelector('video')?.getAttribute('src')).toBe(
    'http://127.0.0.1:8080/movie/demo/secret/201.mp4',
  );
  expect(notice.querySelector('button')).toBeNull();
});

it.each([
  'HTTP://127.0.0.1:8080/movie/demo/secret/201.mp4',
  'https://127.0.0.1:8443/movie/demo/secret/201.mp4',
])('shows no notice for %s', (streamUrl) => {
  renderPlayer(streamUrl);
  expect(screen.queryByRole('heading')).toBeNull();
});

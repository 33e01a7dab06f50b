import { renderToString } from 'react-dom/server';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNTS_STORAGE_KEY, accountDataKey } from './accountStorage';
import { App } from './App';
import { setupFakePanel, startGate } from '../../tools/fake-panel/test-support.mjs';
import { sealSecret } from './secrets';
import type { Account } from './types';

const panel = setupFakePanel();

beforeEach(() => {
  vi.stubGlobal('isSecureContext', true);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function demoAccount(id: string, extra: Partial<Account> = {}): Promise<Account> {
  return {
    id,
    name: `Perfil ${id}`,
    profileImage: '',
    url: panel.url,
    username: 'demo',
    password: await sealSecret('secret'),
    ...extra,
  };
}

/** Stores the profile "Sala" with the panel's first film left at 42 s of 100 s, and opens it. */
async function openSalaWithFilmInProgress() {
  localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1', { name: 'Sala' })]));
  const record = {
    stream_id: 1000001,
    name: 'Filme Teste',
    title: 'Filme Teste',
    type: 'vod',
    url: await sealSecret(`${panel.url}/movie/demo/secret/1000001.mp4`),
    position: 42,
    duration: 100,
    last_updated: 1,
  };
  localStorage.setItem(
    accountDataKey('demo'),
    JSON.stringify({ favorites: [], history: { continueWatching: [record] } }),
  );
  renderApp();
  fireEvent.click(await screen.findByText('Sala'));
}

function storedData(username: string) {
  return JSON.parse(localStorage.getItem(accountDataKey(username)) ?? 'null');
}

function fillLoginForm(url: string, username: string, password: string) {
  fireEvent.change(screen.getByPlaceholderText('http://example.com:8080'), { target: { value: url } });
  fireEvent.change(screen.getByPlaceholderText('Username'), { target: { value: username } });
  fireEvent.change(screen.getByPlaceholderText('Password'), { target: { value: password } });
  fireEvent.submit(document.querySelector('form')!);
}

function renderApp() {
  return render(<App />, { reactStrictMode: true });
}

const BACK = 'Voltar para Perfis';

describe('the screen at start', () => {
  it('renders the login page without back button before the stored accounts are read', async () => {
    localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1')]));
    const html = renderToString(<App />);
    expect(html).toContain('login-container');
    expect(html).not.toContain(BACK);
    expect(html).not.toContain('profiles-container');
  });

  it.each([
    ['no stored list', null],
    ['an empty text', ''],
    ['an empty list', '[]'],
    ['a value that is not a list', '{"id":"1"}'],
    ['a text that does not parse', '[{'],
  ])('keeps the login page without back button with %s', async (_label, stored) => {
    if (stored !== null) localStorage.setItem(ACCOUNTS_STORAGE_KEY, stored);
    renderApp();
    await screen.findByRole('button', { name: 'Login' });
    expect(screen.queryByText(BACK)).toBeNull();
    expect(document.querySelector('.profiles-container')).toBeNull();
    expect(localStorage.getItem(ACCOUNTS_STORAGE_KEY)).toBe(stored);
  });

  it('shows the profile picker once stored accounts are read, and the add card leads to the form and back', async () => {
    localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1')]));
    renderApp();
    await screen.findByText('Quem está assistindo?');
    fireEvent.click(screen.getByText('Adicionar Usuário'));
    const back = (await screen.findByText(BACK)).closest('button')!;
    expect(back.textContent).toBe(' Voltar para Perfis');
    expect(back.querySelector('svg')).not.toBeNull();
    expect(back.style).toMatchObject({
      position: 'absolute',
      top: '20px',
      left: '20px',
      zIndex: '10',
      background: 'none',
      borderStyle: 'none',
      // The theme's text colour: white in the dark themes, readable on the light one too.
      color: 'var(--text-primary)',
      cursor: 'pointer',
      display: 'flex',
      alignItems: 'center',
      gap: '8px',
    });
    expect(screen.getByRole('button', { name: 'Login' })).toBeTruthy();
    fireEvent.click(back);
    await screen.findByText('Quem está assistindo?');
  });
});

describe('profiles', () => {
  it('opens a profile into the catalogue browser and comes back with "Sair"', async () => {
    localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1', { name: 'Sala' })]));
    renderApp();
    fireEvent.click(await screen.findByText('Sala'));
    await waitFor(() => expect(document.querySelector('.dashboard-header')).not.toBeNull());
    const wrapper = document.querySelector('.app-container > div > div') as HTMLElement;
    expect(wrapper.style.display).toBe('block');
    await waitFor(() => expect(localStorage.getItem(accountDataKey('demo'))).not.toBeNull());

    fireEvent.click(screen.getByText('Sair'));
    await screen.findByText('Quem está assistindo?');
  });

  it('hides the browser while a stream plays, keeps it mounted, and shows it again on close', async () => {
    await openSalaWithFilmInProgress();
    fireEvent.click((await screen.findAllByText('Filme Teste'))[0]);
    await waitFor(() => expect(document.querySelector('.player-fullscreen-container')).not.toBeNull());
    const main = document.querySelector('.app-container > div')!;
    const wrapper = main.children[0] as HTMLElement;
    expect(wrapper.style.display).toBe('none');
    expect(wrapper.querySelector('.dashboard-header')).not.toBeNull();
    expect(main.children[1].className).toBe('player-fullscreen-container');

    fireEvent.click(document.querySelector('.player-fullscreen-container svg')!);
    await waitFor(() => expect(document.querySelector('.player-fullscreen-container')).toBeNull());
    expect(main.children[0]).toBe(wrapper);
    expect(wrapper.style.display).toBe('block');
  });

  it('a declined removal never opens the profile; an accepted one of the last account shows the login page', async () => {
    localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1')]));
    localStorage.setItem(accountDataKey('demo'), '{"favorites":[]}');
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    renderApp();
    await screen.findByText('Quem está assistindo?');

    fireEvent.click(document.querySelector('.delete-profile')!);
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(screen.getByText('Perfil 1')).toBeTruthy();

    confirm.mockReturnValue(true);
    fireEvent.click(document.querySelector('.delete-profile')!);
    await screen.findByRole('button', { name: 'Login' });
    expect(screen.queryByText(BACK)).toBeNull();
    expect(JSON.parse(localStorage.getItem(ACCOUNTS_STORAGE_KEY)!)).toEqual([]);
    expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();
    // Neither click reached the card, which would have authenticated the profile.
    expect(panel.requests.filter((r) => r.path === '/player_api.php')).toHaveLength(0);
    expect(alert).not.toHaveBeenCalled();
  });

  it('adds an account from the form and opens it', async () => {
    renderApp();
    await screen.findByRole('button', { name: 'Login' });
    fillLoginForm(panel.url, 'demo', 'secret');
    await waitFor(() => expect(document.querySelector('.dashboard-header')).not.toBeNull());
    const [stored] = JSON.parse(localStorage.getItem(ACCOUNTS_STORAGE_KEY)!);
    expect(stored).toMatchObject({ name: 'demo', url: panel.url, username: 'demo' });
    expect(stored.password).toMatch(/^sealed1:/);
  });
});

describe('switching accounts', () => {
  it('shows a fresh browser at home for a login that completes after another profile was opened', async () => {
    const gate = await startGate(panel.url);
    try {
      localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1', { name: 'Sala' })]));
      renderApp();
      fireEvent.click(await screen.findByText('Adicionar Usuário'));
      fillLoginForm(gate.url, 'spaced', 'p a@s/s+w:rd');
      await waitFor(() => expect(gate.heldCount()).toBe(1));

      fireEvent.click(screen.getByText(BACK));
      fireEvent.click(await screen.findByText('Sala'));
      fireEvent.click(await screen.findByText('Filmes'));
      await waitFor(() => expect(document.querySelectorAll('.grid-item').length).toBeGreaterThan(0));

      gate.release();
      await waitFor(() =>
        expect(document.querySelector('.dashboard-header')?.textContent).toContain('spaced'),
      );
      expect(screen.getByText('Painel')).toBeTruthy();
      expect(document.querySelector('.view-container')).toBeNull();
    } finally {
      await gate.close();
    }
  });
});

describe('what the root hands to the player', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('resumes at the request position and forwards every progress report to the request', async () => {
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    await openSalaWithFilmInProgress();
    fireEvent.click(await screen.findByText('Filme Teste'));
    // The player's effect, which runs after the element is in place, sets the handler fired below.
    await waitFor(() => expect(document.querySelector('video')?.onloadedmetadata).toBeTypeOf('function'));
    // The commit that shows the player also records the film among the recent ones; its write-back
    // runs with that commit's effects, among them strict mode's second run of the player's effect,
    // which clears a report timer started before it. Metadata fired earlier would leave no timer.
    await waitFor(() => expect(storedData('demo').history.recentMovies?.[0]?.stream_id).toBe(1000001));
    const video = document.querySelector('video')!;
    Object.defineProperty(video, 'duration', { configurable: true, get: () => 100 });

    // Only the player's report timer is driven by the test; requests and waits run as usual.
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    act(() => {
      video.dispatchEvent(new Event('loadedmetadata'));
    });
    expect(video.currentTime).toBe(42);

    for (const position of [60, 70]) {
      video.currentTime = position;
      act(() => vi.advanceTimersByTime(5000));
      await waitFor(() => expect(storedData('demo').history.continueWatching[0].position).toBe(position));
    }
  });

  it.each([
    ['continue-watching', 'continueWatching', { stream_id: 7, type: 'vod', position: 10, duration: 100 }],
    ['recent-channel', 'recentChannels', { stream_id: 8, type: 'hls' }],
  ])('shows a %s record whose title is no text as an empty title', async (_label, list, fields) => {
    localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify([await demoAccount('1', { name: 'Sala' })]));
    const record = { ...fields, title: { damaged: true }, name: ['x'] };
    localStorage.setItem(
      accountDataKey('demo'),
      JSON.stringify({ favorites: [], history: { [list]: [record] } }),
    );
    renderApp();
    fireEvent.click(await screen.findByText('Sala'));
    await waitFor(() => expect(document.querySelector('.mini-card')).not.toBeNull());
    fireEvent.click(document.querySelector('.mini-card')!);
    await waitFor(() => expect(document.querySelector('.player-fullscreen-container')).not.toBeNull());
    expect(document.querySelector('.player-fullscreen-container span')?.textContent).toBe('');
    fireEvent.click(document.querySelector('.player-fullscreen-container svg')!);
    await waitFor(() => expect(document.querySelector('.mini-card')).not.toBeNull());
  });
});

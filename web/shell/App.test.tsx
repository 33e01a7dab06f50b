import { renderToString } from 'react-dom/server';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNTS_STORAGE_KEY, accountDataKey } from './accountStorage';
import { App } from './App';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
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
    fireEvent.change(screen.getByPlaceholderText('http://example.com:8080'), {
      target: { value: panel.url },
    });
    fireEvent.change(screen.getByPlaceholderText('Username'), { target: { value: 'demo' } });
    fireEvent.change(screen.getByPlaceholderText('Password'), { target: { value: 'secret' } });
    fireEvent.submit(document.querySelector('form')!);
    await waitFor(() => expect(document.querySelector('.dashboard-header')).not.toBeNull());
    const [stored] = JSON.parse(localStorage.getItem(ACCOUNTS_STORAGE_KEY)!);
    expect(stored).toMatchObject({ name: 'demo', url: panel.url, username: 'demo' });
    expect(stored.password).toMatch(/^sealed1:/);
  });
});

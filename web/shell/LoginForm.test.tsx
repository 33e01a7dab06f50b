import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  LOGIN_FAILED_FALLBACK,
  LoginForm,
  PHOTO_DATA_URL_PREFIX,
  PHOTO_ERROR,
  PHOTO_FILE_FILTER,
} from './LoginForm';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
import type { LoginResult } from './types';
import { ERROR_COLOR } from '../styles/themes';

const panel = setupFakePanel();

afterEach(() => {
  delete window.__YARELO__;
});

// The first bytes of a PNG file: the host path labels it as JPEG whatever its content.
const PNG_BYTES = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52];

function fields() {
  return {
    profileName: screen.getByPlaceholderText('O seu nome ou apelido') as HTMLInputElement,
    url: screen.getByPlaceholderText('http://example.com:8080') as HTMLInputElement,
    username: screen.getByPlaceholderText('Username') as HTMLInputElement,
    password: screen.getByPlaceholderText('Password') as HTMLInputElement,
  };
}

function fill(values: Partial<Record<keyof ReturnType<typeof fields>, string>>) {
  const inputs = fields();
  for (const [name, value] of Object.entries(values)) {
    fireEvent.change(inputs[name as keyof typeof inputs], { target: { value } });
  }
}

function submit() {
  fireEvent.submit(document.querySelector('form')!);
}

function errorLine() {
  return document.querySelector('.login-card > div[style*="text-align: center"]');
}

describe('the rendered form', () => {
  it('shows the header, the photo row, the four fields in order and the submit button', () => {
    render(<LoginForm onLogin={() => {}} />);
    expect(screen.getByRole('heading', { name: 'Yarelo TV Player' })).toBeTruthy();
    expect(screen.getByText('Login with Xtream Codes API')).toBeTruthy();
    expect(screen.getByText('Foto do Perfil')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Selecionar Foto' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Remover' })).toBeNull();
    const groups = [...document.querySelectorAll('.input-group')].map((group) => {
      const input = group.querySelector('input')!;
      return [group.querySelector('label')!.textContent, input.type, input.placeholder, input.required];
    });
    expect(groups).toEqual([
      ['Nome do Perfil (Opcional)', 'text', 'O seu nome ou apelido', false],
      ['Server URL', 'url', 'http://example.com:8080', true],
      ['Username', 'text', 'Username', true],
      ['Password', 'password', 'Password', true],
    ]);
    const button = screen.getByRole('button', { name: 'Login' }) as HTMLButtonElement;
    expect(button.type).toBe('submit');
    expect(button.className).toBe('btn-primary');
    expect(errorLine()).toBeNull();
  });

  it('tries the logo under its other name once when it fails to load', () => {
    render(<LoginForm onLogin={() => {}} />);
    const logo = screen.getByAltText('Yarelo TV Player Logo');
    expect(logo.getAttribute('src')).toBe('./logo.png');
    fireEvent.error(logo);
    expect(logo.getAttribute('src')).toBe('logo.png');
    fireEvent.error(logo);
    expect(logo.getAttribute('src')).toBe('logo.png');
  });
});

describe('submitting', () => {
  it.each([
    ['an empty profile name falls back to the user name', '', 'demo'],
    ['a name of spaces stays', '   ', '   '],
    ['a given name is kept', 'Sala', 'Sala'],
  ])('hands over the result after a successful check: %s', async (_label, profileName, expectedName) => {
    const onLogin = vi.fn<(result: LoginResult) => Promise<void>>(async () => {});
    render(<LoginForm onLogin={onLogin} />);
    fill({ profileName, url: panel.url + '/', username: 'demo', password: 'secret' });
    submit();
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
    const result = onLogin.mock.calls[0][0];
    expect(Object.keys(result)).toEqual(['url', 'username', 'password', 'profileName', 'profileImage']);
    expect(result).toEqual({
      url: panel.url + '/',
      username: 'demo',
      password: 'secret',
      profileName: expectedName,
      profileImage: '',
    });
    const logins = panel.requests.filter((r) => r.path === '/player_api.php');
    expect(logins.map((r) => r.params)).toEqual([
      [
        ['username', 'demo'],
        ['password', 'secret'],
      ],
    ]);
  });

  it.each([
    ['an HTTP status', { action: 'login', status: 500 }, 'demo', 'Request failed with status code 500'],
    ['an inactive account', null, 'expired', 'Account is not active.'],
    [
      'an answer without user_info',
      { action: 'login', body: '{}' },
      'demo',
      'Invalid credentials or server URL.',
    ],
  ])(
    'shows the failure of the check on %s and keeps the fields',
    async (_label, fault, username, message) => {
      if (fault) panel.setFaults([fault]);
      const onLogin = vi.fn();
      render(<LoginForm onLogin={onLogin} />);
      fill({ url: panel.url, username, password: 'secret' });
      submit();
      await waitFor(() => expect(errorLine()?.textContent).toBe(message));
      expect((errorLine() as HTMLElement).style.color).toBe('rgb(255, 42, 133)');
      expect(ERROR_COLOR).toBe('#ff2a85');
      expect(onLogin).not.toHaveBeenCalled();
      expect(fields().username.value).toBe(username);
      expect(fields().password.value).toBe('secret');
      expect(screen.getByRole('button', { name: 'Login' })).toHaveProperty('disabled', false);
    },
  );

  it.each([
    [
      'its message',
      () => Promise.reject(new Error('The 5000000-code unit storage quota has been exceeded.')),
      'The 5000000-code unit storage quota has been exceeded.',
    ],
    ['the fallback for an empty message', () => Promise.reject(new Error('')), LOGIN_FAILED_FALLBACK],
    [
      'the fallback for a thrown value without message',
      () => {
        throw 'nope';
      },
      LOGIN_FAILED_FALLBACK,
    ],
  ])('shows %s when onLogin fails', async (_label, onLogin, message) => {
    render(<LoginForm onLogin={onLogin} />);
    fill({ url: panel.url, username: 'demo', password: 'secret' });
    submit();
    await waitFor(() => expect(errorLine()?.textContent).toBe(message));
    expect(screen.getByRole('button', { name: 'Login' })).toHaveProperty('disabled', false);
  });

  it('shows "Connecting..." on a disabled button while the check runs, and clears the old error', async () => {
    render(<LoginForm onLogin={() => {}} />);
    fill({ url: panel.url, username: 'expired', password: 'secret' });
    submit();
    await waitFor(() => expect(errorLine()?.textContent).toBe('Account is not active.'));

    panel.setFaults([{ action: 'login', hang: true }]);
    fill({ username: 'demo' });
    submit();
    const button = await screen.findByRole('button', { name: 'Connecting...' });
    expect(button).toHaveProperty('disabled', true);
    expect(errorLine()).toBeNull();
  });
});

describe('the photo', () => {
  function host(open: (options: unknown) => Promise<string | null>, readFile = vi.fn(async () => PNG_BYTES)) {
    window.__YARELO__ = { dialog: { open: vi.fn(open) }, fs: { readFile } };
    return window.__YARELO__ as {
      dialog: { open: ReturnType<typeof vi.fn> };
      fs: { readFile: typeof readFile };
    };
  }

  it('is read through the host and labelled as JPEG, then can be removed', async () => {
    const api = host(async () => '/home/user/photo.png');
    const onLogin = vi.fn(async () => {});
    render(<LoginForm onLogin={onLogin} />);
    fireEvent.click(screen.getByRole('button', { name: 'Selecionar Foto' }));
    const preview = (await screen.findByAltText('Preview')) as HTMLImageElement;
    expect(api.dialog.open).toHaveBeenCalledWith(PHOTO_FILE_FILTER);
    expect(PHOTO_FILE_FILTER).toEqual({
      multiple: false,
      filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }],
    });
    expect(api.fs.readFile).toHaveBeenCalledWith('/home/user/photo.png');
    const expected = PHOTO_DATA_URL_PREFIX + Buffer.from(PNG_BYTES).toString('base64');
    expect(preview.getAttribute('src')).toBe(expected);
    expect(PHOTO_DATA_URL_PREFIX).toBe('data:image/jpeg;base64,');
    expect(screen.queryByRole('button', { name: 'Selecionar Foto' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Alterar Foto' }));
    await waitFor(() => expect(api.dialog.open).toHaveBeenCalledTimes(2));

    fill({ url: panel.url, username: 'demo', password: 'secret' });
    submit();
    await waitFor(() => expect(onLogin).toHaveBeenCalledTimes(1));
    expect(onLogin.mock.calls[0]).toEqual([expect.objectContaining({ profileImage: expected })]);

    fireEvent.click(screen.getByRole('button', { name: 'Remover' }));
    expect(screen.queryByAltText('Preview')).toBeNull();
    expect(screen.getByRole('button', { name: 'Selecionar Foto' })).toBeTruthy();
  });

  it('does nothing when the dialog is cancelled', async () => {
    const api = host(async () => null);
    render(<LoginForm onLogin={() => {}} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Selecionar Foto' }));
    });
    expect(api.dialog.open).toHaveBeenCalledTimes(1);
    expect(api.fs.readFile).not.toHaveBeenCalled();
    expect(screen.queryByAltText('Preview')).toBeNull();
    expect(errorLine()).toBeNull();
  });

  it('shows the photo error on a failed read, kept after a later successful pick', async () => {
    const errors = vi.spyOn(console, 'error');
    const readFile = vi.fn(async (): Promise<number[]> => {
      throw new Error('permission denied');
    });
    host(async () => '/etc/secret', readFile);
    render(<LoginForm onLogin={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Selecionar Foto' }));
    await waitFor(() => expect(errorLine()?.textContent).toBe(PHOTO_ERROR));
    expect(errors).toHaveBeenCalledWith('Error selecting photo:', 'permission denied');
    expect(screen.queryByAltText('Preview')).toBeNull();

    readFile.mockImplementation(async () => PNG_BYTES);
    fireEvent.click(screen.getByRole('button', { name: 'Selecionar Foto' }));
    await screen.findByAltText('Preview');
    expect(errorLine()?.textContent).toBe(PHOTO_ERROR);
  });

  it('uses a detached file input outside the host and keeps the file type', async () => {
    render(<LoginForm onLogin={() => {}} />);
    const created: HTMLInputElement[] = [];
    const createElement = document.createElement.bind(document);
    vi.spyOn(document, 'createElement').mockImplementation(
      (name: string, options?: ElementCreationOptions) => {
        const element = createElement(name, options);
        if (name === 'input') created.push(element as HTMLInputElement);
        return element;
      },
    );
    fireEvent.click(screen.getByRole('button', { name: 'Selecionar Foto' }));
    expect(created).toHaveLength(1);
    const input = created[0];
    expect(input.type).toBe('file');
    expect(input.accept).toBe('image/*');
    expect(input.isConnected).toBe(false);

    const file = new File([new Uint8Array(PNG_BYTES)], 'photo.png', { type: 'image/png' });
    Object.defineProperty(input, 'files', { value: [file] });
    input.dispatchEvent(new Event('change'));
    const preview = await screen.findByAltText('Preview');
    expect(preview.getAttribute('src')).toBe(
      'data:image/png;base64,' + Buffer.from(PNG_BYTES).toString('base64'),
    );
  });
});

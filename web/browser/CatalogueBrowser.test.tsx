import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ProviderClient } from '../provider/ProviderClient';
import { setupFakePanel } from '../../tools/fake-panel/test-support.mjs';
import { CatalogueBrowser, type CatalogueBrowserProps } from './CatalogueBrowser';
import { emptyHistory, type Favorite } from './types';

const panel = setupFakePanel();

beforeEach(() => {
  document.documentElement.removeAttribute('data-theme');
});

function makeClient(fields: { profileName?: string; profileImage?: string; username?: string } = {}) {
  const client = new ProviderClient(panel.url, fields.username ?? 'demo', 'secret');
  client.profileName = fields.profileName ?? 'Sala';
  client.profileImage = fields.profileImage ?? '';
  return client;
}

function setup(client = makeClient(), favorites: Favorite[] = []) {
  const props = {
    client,
    onLogout: vi.fn(),
    onSelectStream: vi.fn(),
    favorites,
    setFavorites: vi.fn(),
    history: emptyHistory(),
    setHistory: vi.fn(),
  } satisfies CatalogueBrowserProps;
  const view = render(<CatalogueBrowser {...props} />);
  return { props, ...view };
}

const html = () => document.documentElement;
const selector = () => screen.getByRole('combobox') as HTMLSelectElement;

describe('theme', () => {
  it.each([
    [null, 'dark-pink'],
    ['', 'dark-pink'],
    ['light', 'light'],
    ['dark-blue', 'dark-blue'],
    ['Light', 'Light'],
  ])('stored %j is applied as %s and written back at mount', (stored, applied) => {
    if (stored !== null) localStorage.setItem('yarelotv_theme', stored);
    setup();
    expect(html().getAttribute('data-theme')).toBe(applied);
    expect(localStorage.getItem('yarelotv_theme')).toBe(applied);
  });

  it('shows the stored theme in the selector, whose options are the three themes in order', () => {
    localStorage.setItem('yarelotv_theme', 'light');
    setup();
    expect(selector().value).toBe('light');
    const options = [...selector().options].map((option) => [option.value, option.textContent]);
    expect(options).toEqual([
      ['dark-pink', 'Dark Pink'],
      ['dark-blue', 'Dark Blue'],
      ['light', 'Light'],
    ]);
  });

  it('choosing a theme sets the selector, then the storage, then the attribute', () => {
    setup();
    const attributeAtWrite: (string | null)[] = [];
    const original = Storage.prototype.setItem;
    const write = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (
      this: Storage,
      key: string,
      value: string,
    ) {
      attributeAtWrite.push(html().getAttribute('data-theme'));
      original.call(this, key, value);
    });
    fireEvent.change(selector(), { target: { value: 'dark-blue' } });
    expect(write.mock.calls).toEqual([['yarelotv_theme', 'dark-blue']]);
    expect(attributeAtWrite).toEqual(['dark-pink']);
    expect(html().getAttribute('data-theme')).toBe('dark-blue');
    expect(selector().value).toBe('dark-blue');
  });

  it('a storage that refuses the write still changes the colours', () => {
    setup();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fireEvent.change(selector(), { target: { value: 'light' } });
    expect(html().getAttribute('data-theme')).toBe('light');
    expect(selector().value).toBe('light');
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it('applies the stored theme again at each mount', () => {
    const first = setup();
    fireEvent.change(selector(), { target: { value: 'dark-blue' } });
    first.unmount();
    expect(html().getAttribute('data-theme')).toBe('dark-blue');
    localStorage.setItem('yarelotv_theme', 'light');
    setup();
    expect(html().getAttribute('data-theme')).toBe('light');
    expect(selector().value).toBe('light');
  });
});

describe('header', () => {
  it.each([
    [{ profileName: 'maria' }, 'M', 'maria'],
    [{ profileName: '', username: 'demo' }, 'D', 'demo'],
    [{ profileName: 'élan vital' }, 'É', 'élan vital'],
    [{ profileName: '', username: '' }, '', ''],
  ])('%j shows the letter %j and the name %j', (fields, letter, name) => {
    const { container } = setup(makeClient(fields));
    const avatar = container.querySelector('.dashboard-header .user-info .avatar') as HTMLElement;
    expect(avatar.textContent).toBe(letter);
    expect(avatar.querySelector('img')).toBeNull();
    const lines = [...(avatar.nextElementSibling as HTMLElement).children].map((line) => line.textContent);
    expect(lines).toEqual([name, 'Ativo']);
  });

  it('shows the photo in the avatar instead of a letter', () => {
    const photo = 'data:image/png;base64,iVBORw0KGgo=';
    const { container } = setup(makeClient({ profileName: 'maria', profileImage: photo }));
    const avatar = container.querySelector('.avatar') as HTMLElement;
    const img = avatar.querySelector('img') as HTMLImageElement;
    expect(img.getAttribute('src')).toBe(photo);
    expect(img.getAttribute('alt')).toBe('maria');
    expect(img.style.borderRadius).toBe('50%');
    expect(img.style.objectFit).toBe('cover');
    expect(avatar.textContent).toBe('');
  });

  it('"Sair" logs out at once', () => {
    const confirmBox = vi.spyOn(window, 'confirm');
    const { props } = setup();
    fireEvent.click(screen.getByRole('button', { name: 'Sair' }));
    expect(props.onLogout).toHaveBeenCalledTimes(1);
    expect(confirmBox).not.toHaveBeenCalled();
  });
});

describe('views', () => {
  it('goes home → settings → home, and the settings buttons change nothing', () => {
    vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { container, props } = setup(makeClient(), [{ stream_id: 1, name: 'Kept' }]);
    expect(screen.getByRole('heading', { level: 2, name: 'Painel' })).toBeTruthy();
    fireEvent.click(screen.getByText('Configurações'));
    expect(container.querySelector('.dashboard-container > .dashboard-header')).not.toBeNull();
    expect(screen.getByText('Versão: Yarelo TV Player v1.8.4')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Atualizar Lista' }));
    fireEvent.click(screen.getByRole('button', { name: 'Atualizar Aplicativo' }));
    expect(window.alert).toHaveBeenCalledTimes(2);
    expect(screen.getByText('Versão: Yarelo TV Player v1.8.4')).toBeTruthy();
    expect(props.setFavorites).not.toHaveBeenCalled();
    expect(props.setHistory).not.toHaveBeenCalled();
    expect(props.onSelectStream).not.toHaveBeenCalled();
    fireEvent.click(container.querySelector('.dashboard-content svg') as Element);
    expect(screen.getByRole('heading', { level: 2, name: 'Painel' })).toBeTruthy();
    expect(container.children).toHaveLength(1);
  });

  it('a section card leaves home at once for the list view, which has no header', async () => {
    const { container } = setup();
    await act(async () => {
      fireEvent.click(screen.getByText('TV ao Vivo'));
    });
    expect(container.children).toHaveLength(1);
    expect(container.firstElementChild?.className).toBe('view-container');
    expect(container.querySelector('.dashboard-header')).toBeNull();
    await waitFor(() => expect(container.querySelectorAll('.sidebar .list-item').length).toBeGreaterThan(0));
    fireEvent.click(container.querySelector('.sidebar .sidebar-header svg') as Element);
    expect(container.firstElementChild?.className).toBe('dashboard-container');
  });

  it('the favourites card shows the favourites list view', () => {
    const { container } = setup(makeClient(), [{ stream_id: 1, name: 'Kept' }]);
    fireEvent.click(screen.getByText('Favoritos'));
    expect(container.firstElementChild?.className).toBe('view-container');
    expect(screen.getByText('Kept')).toBeTruthy();
  });
});

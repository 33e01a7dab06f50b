import { fireEvent, render, screen } from '@testing-library/react';
import type { ComponentProps } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { profileHost, ProfilePicker } from './ProfilePicker';
import type { Account } from './types';

function account(id: string, url: string, extra: Partial<Account> = {}): Account {
  return { id, name: `Perfil ${id}`, profileImage: '', url, username: 'u', password: 'sealed1:x', ...extra };
}

type Handlers = Pick<ComponentProps<typeof ProfilePicker>, 'openProfile' | 'removeAccount' | 'onAddProfile'>;

// The picker with handlers that do nothing unless a test gives its own.
function renderPicker(accounts: Account[], handlers: Partial<Handlers> = {}) {
  return render(
    <ProfilePicker
      accounts={accounts}
      openProfile={() => {}}
      removeAccount={() => {}}
      onAddProfile={() => {}}
      {...handlers}
    />,
  );
}

describe('profileHost', () => {
  it.each([
    ['http://Panel.Example.com:8080/path/?q=1', 'panel.example.com'],
    ['http://user:pw@127.0.0.1:25461/', '127.0.0.1'],
    ['https://bücher.example', 'xn--bcher-kva.example'],
    ['//panel.example.com:8080', '//panel.example.com:8080'],
    // Parses as an absolute URL of the scheme "panel.example.com", which has no host.
    ['panel.example.com:8080', ''],
    ['not a url', 'not a url'],
    ['', ''],
  ])('shows %s as %s', (url, host) => {
    expect(profileHost(url)).toBe(host);
  });
});

describe('ProfilePicker', () => {
  it('shows the cards in list order with the add card last', () => {
    const accounts = [
      account('1', 'http://one.example:8080/x'),
      account('2', 'bad url', { name: 'Com Foto', profileImage: 'data:image/png;base64,AAAA' }),
    ];
    renderPicker(accounts);
    expect(screen.getByRole('heading', { name: 'Quem está assistindo?' })).toBeTruthy();
    const cards = [...document.querySelectorAll('.profiles-grid > .profile-card')];
    expect(cards.map((card) => card.className)).toEqual([
      'profile-card',
      'profile-card',
      'profile-card add-profile',
    ]);
    expect(cards.map((card) => card.querySelector('.profile-name')?.textContent)).toEqual([
      'Perfil 1',
      'Com Foto',
      'Adicionar Usuário',
    ]);
    expect(cards.map((card) => card.querySelector('.profile-url')?.textContent ?? null)).toEqual([
      'one.example',
      'bad url',
      null,
    ]);
    expect(cards[0].querySelector('.profile-avatar img')).toBeNull();
    expect(cards[0].querySelector('.profile-avatar svg')).not.toBeNull();
    const photo = cards[1].querySelector('.profile-avatar img') as HTMLImageElement;
    expect(photo.getAttribute('src')).toBe('data:image/png;base64,AAAA');
    expect(photo.alt).toBe('Com Foto');
    expect(photo.style.borderRadius).toBe('inherit');
    expect(cards[2].querySelector('.delete-profile')).toBeNull();
    expect(cards[0].querySelector('.delete-profile')?.getAttribute('title')).toBe('Excluir Perfil');
  });

  it('opens a profile from its card, adds from the add card, and hands the badge click over with the id', () => {
    const accounts = [account('1', 'http://one.example'), account('2', 'http://two.example')];
    const openProfile = vi.fn();
    const removeAccount = vi.fn();
    const onAddProfile = vi.fn();
    renderPicker(accounts, { openProfile, removeAccount, onAddProfile });
    fireEvent.click(screen.getByText('Perfil 2'));
    expect(openProfile).toHaveBeenCalledWith(accounts[1]);
    fireEvent.click(screen.getByText('Adicionar Usuário'));
    expect(onAddProfile).toHaveBeenCalledTimes(1);
    fireEvent.click(document.querySelectorAll('.delete-profile')[0]);
    expect(removeAccount).toHaveBeenCalledWith(expect.objectContaining({ type: 'click' }), '1');
  });

  it('skips stored elements that are not account records', () => {
    const accounts = [null, 'odd', account('1', 'http://one.example')] as unknown as Account[];
    renderPicker(accounts);
    expect(document.querySelectorAll('.profile-card')).toHaveLength(2);
  });

  it('shows a damaged record whose name is no text with an empty name', () => {
    const damaged = { ...account('1', 'http://one.example'), name: { a: 1 } } as unknown as Account;
    renderPicker([damaged]);
    expect(document.querySelector('.profile-name')!.textContent).toBe('');
  });

  it.each([
    ['an object', { src: 'data:image/png;base64,AAAA' }],
    ['a list', ['data:image/png;base64,AAAA']],
  ])('shows the placeholder for a damaged photo that is %s', (_label, profileImage) => {
    const damaged = { ...account('1', 'http://one.example'), profileImage } as unknown as Account;
    renderPicker([damaged]);
    expect(document.querySelector('.profile-avatar img')).toBeNull();
    expect(document.querySelector('.profile-avatar svg')).not.toBeNull();
  });

  it('tries the logo under its other name once when it fails to load', () => {
    renderPicker([]);
    const logo = screen.getByAltText('Yarelo TV Player Logo');
    expect(logo.getAttribute('src')).toBe('logo.png');
    fireEvent.error(logo);
    fireEvent.error(logo);
    expect(logo.getAttribute('src')).toBe('./logo.png');
  });
});

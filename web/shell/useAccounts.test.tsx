import type { MouseEvent } from 'react';
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNTS_STORAGE_KEY, accountDataKey } from './accountStorage';
import { setupFakePanel, startGate } from '../../tools/fake-panel/test-support.mjs';
import { isSealed, openSecret, sealSecret } from './secrets';
import type { Account, LoginResult } from './types';
import { OPEN_PROFILE_FAILED, REMOVE_ACCOUNT_QUESTION, useAccounts } from './useAccounts';

const panel = setupFakePanel();

beforeEach(() => {
  // jsdom has no isSecureContext; the page on localhost is one.
  vi.stubGlobal('isSecureContext', true);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function loginCalls() {
  return panel.requests.filter(
    (r) => r.path === '/player_api.php' && !r.params.some(([name]) => name === 'action'),
  );
}

function storedAccounts(): Account[] {
  return JSON.parse(localStorage.getItem(ACCOUNTS_STORAGE_KEY) ?? 'null');
}

async function storeAccounts(list: unknown[]) {
  localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify(list));
}

async function demoAccount(id: string, overrides: Partial<Account> = {}): Promise<Account> {
  return {
    id,
    name: `Perfil ${id}`,
    profileImage: '',
    url: panel.url + '/',
    username: 'demo',
    password: await sealSecret('secret'),
    ...overrides,
  };
}

function clickEvent() {
  const native = { stopImmediatePropagation: vi.fn() };
  const event = { preventDefault: vi.fn(), stopPropagation: vi.fn(), nativeEvent: native };
  return { event: event as unknown as MouseEvent, native, synthetic: event };
}

async function mountWith(list: unknown[] | null) {
  if (list) await storeAccounts(list);
  const hook = renderHook(() => useAccounts(), { reactStrictMode: true });
  return hook;
}

describe('loading the accounts', () => {
  it('reads the stored list once after the first render and writes nothing', async () => {
    const list = [await demoAccount('1'), { id: '2', name: 'clear', password: 'secret' }];
    await storeAccounts(list);
    const before = localStorage.getItem(ACCOUNTS_STORAGE_KEY);
    const { result } = renderHook(() => useAccounts(), { reactStrictMode: true });
    await waitFor(() => expect(result.current.accounts).toEqual(list));
    expect(localStorage.getItem(ACCOUNTS_STORAGE_KEY)).toBe(before);
    expect(localStorage.length).toBe(1);
  });
});

describe('opening a profile', () => {
  it('authenticates, sets the display fields, then reads and rewrites the data in complete form', async () => {
    const account = await demoAccount('1', { name: '', profileImage: 'data:image/png;base64,AAAA' });
    localStorage.setItem(
      accountDataKey('demo'),
      JSON.stringify({
        extra: 1,
        history: { recentMovies: [{ id: 5 }], stray: [] },
        favorites: [{ stream_id: 3 }],
      }),
    );
    const { result } = await mountWith([account]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));

    await act(() => result.current.openProfile(result.current.accounts[0]));

    const client = result.current.client!;
    expect(client.username).toBe('demo');
    expect(client.password).toBe('secret');
    expect(client.profileName).toBe('demo');
    expect(client.profileImage).toBe('data:image/png;base64,AAAA');
    expect(result.current.selectedAccount).toBe(result.current.accounts[0]);
    expect(loginCalls().map((r) => r.params)).toEqual([
      [
        ['username', 'demo'],
        ['password', 'secret'],
      ],
    ]);
    await waitFor(() => expect(result.current.dataLoaded).toBe(true));
    expect(result.current.favorites).toEqual([{ stream_id: 3 }]);
    expect(localStorage.getItem(accountDataKey('demo'))).toBe(
      '{"favorites":[{"stream_id":3}],"history":{"continueWatching":[],"recentChannels":[],' +
        '"recentMovies":[{"id":5}],"recentSeries":[],"watchedEpisodes":[]}}',
    );
  });

  it('uses a password stored as typed that begins like a protected text on a page without Web Crypto', async () => {
    vi.stubGlobal('isSecureContext', false);
    const alerts = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { result } = await mountWith([await demoAccount('1', { password: 'sealed1:typed' })]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    expect(loginCalls().map((r) => r.params)).toEqual([
      [
        ['username', 'demo'],
        ['password', 'sealed1:typed'],
      ],
    ]);
    // The panel refuses that password; the alert is the refusal's, not an unopenable secret's.
    expect(alerts).toHaveBeenCalledTimes(1);
  });

  it('creates the record with empty lists on the first opening, replacing an unreadable one', async () => {
    const errors = vi.spyOn(console, 'error');
    localStorage.setItem(accountDataKey('demo'), '{broken');
    const { result } = await mountWith([await demoAccount('1')]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    await waitFor(() =>
      expect(JSON.parse(localStorage.getItem(accountDataKey('demo'))!)).toEqual({
        favorites: [],
        history: {
          continueWatching: [],
          recentChannels: [],
          recentMovies: [],
          recentSeries: [],
          watchedEpisodes: [],
        },
      }),
    );
    expect(errors.mock.calls.some((call) => call[0] === 'Failed to load user data')).toBe(true);
  });

  it.each([
    ['a wrong password', async () => demoAccount('1', { password: await sealSecret('wrong') })],
    ['a password that cannot be opened', async () => demoAccount('1', { password: 'sealed1:AAAA' })],
    ['an unreachable server', async () => demoAccount('1', { url: 'http://127.0.0.1:9' })],
    ['an HTTP failure', async () => (panel.setFaults([{ action: 'login', status: 500 }]), demoAccount('1'))],
  ])('alerts and changes nothing on %s', async (_label, make) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const account = await make();
    localStorage.setItem(accountDataKey('demo'), '{"favorites":[1]}');
    const { result } = await mountWith([account]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    expect(alert).toHaveBeenCalledWith(OPEN_PROFILE_FAILED);
    expect(result.current.client).toBeNull();
    expect(result.current.selectedAccount).toBeNull();
    expect(localStorage.getItem(accountDataKey('demo'))).toBe('{"favorites":[1]}');
  });

  it('uses a password stored in clear as it is, and seals it at the next write of the list', async () => {
    const clear = {
      id: '1',
      name: 'Clear',
      profileImage: '',
      url: panel.url,
      username: 'demo',
      password: 'secret',
    };
    const other = { id: '2', name: 'Other', profileImage: '', url: panel.url, username: 'x', password: 'p' };
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { result } = await mountWith([clear, other]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(2));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    expect(result.current.client?.password).toBe('secret');
    act(() => result.current.logout());

    await act(() => result.current.removeAccount(undefined, '2'));
    const [stored] = storedAccounts();
    expect(isSealed(stored.password)).toBe(true);
    expect(await openSecret(stored.password)).toBe('secret');
    expect({ ...stored, password: 'secret' }).toEqual(clear);
  });

  it('drops a success that arrives after another account was opened, keeping the lists apart', async () => {
    const gate = await startGate(panel.url);
    try {
      const slow = await demoAccount('1', {
        url: gate.url,
        username: 'spaced',
        password: await sealSecret('p a@s/s+w:rd'),
      });
      const fast = await demoAccount('2');
      localStorage.setItem(accountDataKey('spaced'), '{"favorites":[{"stream_id":"spaced-fav"}]}');
      const { result } = await mountWith([slow, fast]);
      await waitFor(() => expect(result.current.accounts).toHaveLength(2));

      let slowOpening!: Promise<void>;
      act(() => {
        slowOpening = result.current.openProfile(result.current.accounts[0]);
      });
      await waitFor(() => expect(gate.heldCount()).toBe(1));
      await act(() => result.current.openProfile(result.current.accounts[1]));
      await waitFor(() => expect(result.current.dataLoaded).toBe(true));
      act(() => result.current.setFavorites([{ stream_id: 'demo-fav' }]));

      gate.release();
      await act(() => slowOpening);

      expect(result.current.client?.username).toBe('demo');
      expect(result.current.favorites).toEqual([{ stream_id: 'demo-fav' }]);
      expect(localStorage.getItem(accountDataKey('spaced'))).toBe(
        '{"favorites":[{"stream_id":"spaced-fav"}]}',
      );
      expect(JSON.parse(localStorage.getItem(accountDataKey('demo'))!).favorites).toEqual([
        { stream_id: 'demo-fav' },
      ]);
    } finally {
      await gate.close();
    }
  });

  it.each([
    ['fails after the later one opened', 'wrong', false],
    ['fails while the later one still authenticates', 'wrong', true],
    ['succeeds while the later one still authenticates', 'secret', true],
  ])(
    'an opening overtaken by a later one that %s neither opens nor alerts',
    async (_label, firstPassword, laterHeld) => {
      const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
      const firstGate = await startGate(panel.url);
      const laterGate = await startGate(panel.url);
      try {
        const first = await demoAccount('1', {
          url: firstGate.url,
          password: await sealSecret(firstPassword),
        });
        const later = await demoAccount('2', {
          url: laterHeld ? laterGate.url : panel.url,
          username: 'spaced',
          password: await sealSecret('p a@s/s+w:rd'),
        });
        const { result } = await mountWith([first, later]);
        await waitFor(() => expect(result.current.accounts).toHaveLength(2));

        let firstOpening!: Promise<void>;
        let laterOpening!: Promise<void>;
        act(() => {
          firstOpening = result.current.openProfile(result.current.accounts[0]);
        });
        await waitFor(() => expect(firstGate.heldCount()).toBe(1));
        act(() => {
          laterOpening = result.current.openProfile(result.current.accounts[1]);
        });
        if (laterHeld) await waitFor(() => expect(laterGate.heldCount()).toBe(1));
        else await act(() => laterOpening);

        firstGate.release();
        await act(() => firstOpening);
        expect(alert).not.toHaveBeenCalled();
        expect(result.current.client?.username ?? null).toBe(laterHeld ? null : 'spaced');

        laterGate.release();
        await act(() => laterOpening);
        expect(result.current.client?.username).toBe('spaced');
        expect(alert).not.toHaveBeenCalled();
      } finally {
        await Promise.all([firstGate.close(), laterGate.close()]);
      }
    },
  );

  it('never opens a profile removed while it authenticates, and its data stays removed', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    vi.spyOn(window, 'confirm').mockImplementation((() => Promise.resolve(true)) as unknown as () => boolean);
    const gate = await startGate(panel.url);
    try {
      localStorage.setItem(accountDataKey('demo'), '{"favorites":[]}');
      const { result } = await mountWith([await demoAccount('1', { url: gate.url })]);
      await waitFor(() => expect(result.current.accounts).toHaveLength(1));
      let opening!: Promise<void>;
      act(() => {
        opening = result.current.openProfile(result.current.accounts[0]);
      });
      await waitFor(() => expect(gate.heldCount()).toBe(1));
      await act(() => result.current.removeAccount(undefined, '1'));
      expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();

      gate.release();
      await act(() => opening);
      expect(result.current.client).toBeNull();
      expect(result.current.selectedAccount).toBeNull();
      expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();
      expect(alert).not.toHaveBeenCalled();
    } finally {
      await gate.close();
    }
  });

  it('closes an account whose opening ended while its removal was being confirmed', async () => {
    let answer!: (yes: boolean) => void;
    const confirm = vi
      .spyOn(window, 'confirm')
      .mockImplementation(
        (() => new Promise<boolean>((done) => (answer = done))) as unknown as () => boolean,
      );
    const { result } = await mountWith([
      await demoAccount('1'),
      await demoAccount('2', { username: 'other' }),
    ]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(2));
    let removal!: Promise<void>;
    act(() => {
      removal = result.current.removeAccount(undefined, '1');
    });
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    await waitFor(() => expect(localStorage.getItem(accountDataKey('demo'))).not.toBeNull());

    answer(true);
    await act(() => removal);
    expect(result.current.client).toBeNull();
    expect(result.current.accounts.map((a) => a.id)).toEqual(['2']);
    expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();
    act(() => result.current.setFavorites([{ stream_id: 1 }]));
    expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();
  });
});

describe('adding an account', () => {
  const result1: LoginResult = {
    url: '',
    username: 'demo',
    password: 'secret',
    profileName: '',
    profileImage: '',
  };

  it('seals the password, stores the list, opens the account without authenticating again', async () => {
    const { result } = await mountWith(null);
    await act(() =>
      result.current.addAccount({ ...result1, url: panel.url + '/', password: 'sealed1:looks-protected' }),
    );
    const [stored] = storedAccounts();
    expect(Object.keys(stored)).toEqual(['id', 'name', 'profileImage', 'url', 'username', 'password']);
    expect(stored).toMatchObject({ name: 'demo', profileImage: '', url: panel.url + '/', username: 'demo' });
    expect(stored.id).toMatch(/^\d+$/);
    expect(stored.password).not.toBe('sealed1:looks-protected');
    expect(await openSecret(stored.password)).toBe('sealed1:looks-protected');
    expect(result.current.accounts).toEqual([stored]);
    expect(result.current.selectedAccount).toEqual(stored);
    expect(result.current.client?.password).toBe('sealed1:looks-protected');
    expect(result.current.client?.profileName).toBe('demo');
    expect(result.current.client?.profileImage).toBe('');
    expect(result.current.addingProfile).toBe(false);
    expect(loginCalls()).toHaveLength(0);
  });

  it('rejects with memory and storage unchanged when the list cannot be written', async () => {
    const existing = await demoAccount('1');
    const { result } = await mountWith([existing]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    const before = localStorage.getItem(ACCOUNTS_STORAGE_KEY);
    // Larger than the origin's storage quota.
    const photo = 'data:image/jpeg;base64,' + 'A'.repeat(6_000_000);
    await act(async () => {
      await expect(
        result.current.addAccount({ ...result1, url: panel.url, profileImage: photo }),
      ).rejects.toMatchObject({ name: 'QuotaExceededError' });
    });
    expect(localStorage.getItem(ACCOUNTS_STORAGE_KEY)).toBe(before);
    expect(result.current.accounts).toEqual([existing]);
    expect(result.current.client).toBeNull();
  });

  it('applies two changes asked close together to the latest list, in order', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { result } = await mountWith([await demoAccount('1'), await demoAccount('2')]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(2));
    await act(async () => {
      await Promise.all([
        result.current.addAccount({ ...result1, url: panel.url, profileName: 'Nova' }),
        result.current.removeAccount(undefined, '1'),
      ]);
    });
    expect(storedAccounts().map((a) => a.name)).toEqual(['Perfil 2', 'Nova']);
    expect(result.current.accounts.map((a) => a.name)).toEqual(['Perfil 2', 'Nova']);
  });

  it('opened over another account, reads its own data before writing anything', async () => {
    localStorage.setItem(accountDataKey('spaced'), '{"favorites":[{"stream_id":"s"}]}');
    const { result } = await mountWith([await demoAccount('1')]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    await waitFor(() => expect(result.current.dataLoaded).toBe(true));
    act(() => result.current.setFavorites([{ stream_id: 'd' }]));

    await act(() =>
      result.current.addAccount({ ...result1, url: panel.url, username: 'spaced', password: 'p a@s/s+w:rd' }),
    );
    await waitFor(() => expect(result.current.favorites).toEqual([{ stream_id: 's' }]));
    expect(JSON.parse(localStorage.getItem(accountDataKey('spaced'))!).favorites).toEqual([
      { stream_id: 's' },
    ]);
    expect(JSON.parse(localStorage.getItem(accountDataKey('demo'))!).favorites).toEqual([{ stream_id: 'd' }]);
  });
});

describe('removing an account', () => {
  it.each([
    ['declined at once', () => false],
    ['declined through a promise', () => Promise.resolve(false)],
  ])('keeps the profile and its data when %s', async (_label, answer) => {
    const confirm = vi.spyOn(window, 'confirm').mockImplementation(answer as () => boolean);
    const log = vi.spyOn(console, 'log');
    localStorage.setItem(accountDataKey('demo'), '{"favorites":[]}');
    const { result } = await mountWith([await demoAccount('1')]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    const before = localStorage.getItem(ACCOUNTS_STORAGE_KEY);
    const { event, native, synthetic } = clickEvent();
    await act(() => result.current.removeAccount(event, '1'));
    expect(confirm).toHaveBeenCalledWith(REMOVE_ACCOUNT_QUESTION);
    expect(synthetic.preventDefault).toHaveBeenCalled();
    expect(synthetic.stopPropagation).toHaveBeenCalled();
    expect(native.stopImmediatePropagation).toHaveBeenCalled();
    expect(log).toHaveBeenCalledWith('removeAccount called for ID:', '1');
    expect(result.current.accounts).toHaveLength(1);
    expect(localStorage.getItem(ACCOUNTS_STORAGE_KEY)).toBe(before);
    expect(localStorage.getItem(accountDataKey('demo'))).toBe('{"favorites":[]}');
  });

  it('removes the account and its data when confirmed through a promise', async () => {
    vi.spyOn(window, 'confirm').mockImplementation((() => Promise.resolve(true)) as unknown as () => boolean);
    const log = vi.spyOn(console, 'log');
    localStorage.setItem(accountDataKey('demo'), '{"favorites":[]}');
    localStorage.setItem(accountDataKey('other'), '{"favorites":[]}');
    const { result } = await mountWith([
      await demoAccount('1'),
      await demoAccount('2', { username: 'other' }),
    ]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(2));
    await act(() => result.current.removeAccount(undefined, '1'));
    expect(storedAccounts().map((a) => a.id)).toEqual(['2']);
    expect(result.current.accounts.map((a) => a.id)).toEqual(['2']);
    expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();
    expect(localStorage.getItem(accountDataKey('other'))).not.toBeNull();
    expect(log).toHaveBeenCalledWith('Account removed successfully');
  });

  it('keeps the data that a remaining account with the same user name still uses', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    localStorage.setItem(accountDataKey('demo'), '{"favorites":[{"stream_id":1}]}');
    const { result } = await mountWith([
      await demoAccount('1'),
      await demoAccount('2', { url: 'http://127.0.0.2:8080' }),
    ]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(2));
    await act(() => result.current.removeAccount(undefined, '1'));
    expect(storedAccounts().map((a) => a.id)).toEqual(['2']);
    expect(localStorage.getItem(accountDataKey('demo'))).toBe('{"favorites":[{"stream_id":1}]}');

    await act(() => result.current.removeAccount(undefined, '2'));
    expect(storedAccounts()).toEqual([]);
    expect(localStorage.getItem(accountDataKey('demo'))).toBeNull();
  });
});

describe('the account data while open', () => {
  it('writes every change, survives a failed write and writes nothing on logout', async () => {
    const errors = vi.spyOn(console, 'error');
    const { result } = await mountWith([await demoAccount('1')]);
    await waitFor(() => expect(result.current.accounts).toHaveLength(1));
    await act(() => result.current.openProfile(result.current.accounts[0]));
    await waitFor(() => expect(localStorage.getItem(accountDataKey('demo'))).not.toBeNull());

    act(() => result.current.setFavorites([{ stream_id: 1, name: 'x'.repeat(6_000_000) }]));
    expect(errors.mock.calls.some((call) => call[0] === 'Failed to save user data:')).toBe(true);
    expect(JSON.parse(localStorage.getItem(accountDataKey('demo'))!).favorites).toEqual([]);

    act(() => result.current.setFavorites([{ stream_id: 2 }]));
    expect(JSON.parse(localStorage.getItem(accountDataKey('demo'))!).favorites).toEqual([{ stream_id: 2 }]);

    act(() => result.current.logout());
    expect(result.current.client).toBeNull();
    expect(result.current.favorites).toEqual([]);
    expect(result.current.dataLoaded).toBe(false);
    expect(JSON.parse(localStorage.getItem(accountDataKey('demo'))!).favorites).toEqual([{ stream_id: 2 }]);
  });
});

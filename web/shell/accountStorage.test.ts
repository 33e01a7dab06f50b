import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyAccountChange,
  parseStoredAccountData,
  parseStoredAccounts,
  sealAccountPasswords,
  serializeAccountData,
} from './accountStorage';
import { isSealed, openSecret } from './secrets';
import type { Account } from './types';

// jsdom has no isSecureContext; the page on localhost is one.
beforeEach(() => {
  vi.stubGlobal('isSecureContext', true);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

const EMPTY_HISTORY = {
  continueWatching: [],
  recentChannels: [],
  recentMovies: [],
  recentSeries: [],
  watchedEpisodes: [],
};

function account(id: string, password: string, username = 'demo'): Account {
  return { id, name: `Perfil ${id}`, profileImage: '', url: 'http://127.0.0.1:1/', username, password };
}

describe('parseStoredAccounts', () => {
  it.each([
    ['nothing stored', null],
    ['the empty text', ''],
    ['an object', '{"id":"1"}'],
    ['a number', '42'],
    ['JSON null', 'null'],
    ['a text that does not parse', '[{"id":'],
  ])('gives the empty list for %s', (_label, text) => {
    expect(parseStoredAccounts(text)).toEqual([]);
  });

  it('takes a stored list as it is, passwords in clear included', () => {
    const list = [account('1', 'clear'), { odd: true }];
    expect(parseStoredAccounts(JSON.stringify(list))).toEqual(list);
  });
});

describe('parseStoredAccountData', () => {
  it.each([
    ['nothing stored', null],
    ['the empty text', ''],
  ])('gives empty lists without an error for %s', (_label, text) => {
    expect(parseStoredAccountData(text)).toEqual({ data: { favorites: [], history: EMPTY_HISTORY } });
  });

  it.each([
    ['JSON null', 'null'],
    ['a text that does not parse', '{"favorites":['],
  ])('reports %s as unreadable and gives empty lists', (_label, text) => {
    const result = parseStoredAccountData(text);
    expect(result.error).toBeDefined();
    expect(result.data).toEqual({ favorites: [], history: EMPTY_HISTORY });
  });

  it('reports an unreadable text without quoting any of it', () => {
    const result = parseStoredAccountData('{"url":"http://h/movie/demo/secret/1.mp4",#}');
    expect(String((result.error as Error).message)).not.toMatch(/secret|demo|movie/);
  });

  it.each([
    ['no history', { favorites: [{ stream_id: 1 }] }, [{ stream_id: 1 }], EMPTY_HISTORY],
    [
      'no favourites',
      { history: { watchedEpisodes: ['7'] } },
      [],
      { ...EMPTY_HISTORY, watchedEpisodes: ['7'] },
    ],
    [
      'lists that are not arrays',
      {
        favorites: { a: 1 },
        history: { continueWatching: 'x', recentChannels: null, recentMovies: [{ id: 2 }] },
      },
      [],
      { ...EMPTY_HISTORY, recentMovies: [{ id: 2 }] },
    ],
    ['a history that is not an object', { favorites: [], history: 'broken' }, [], EMPTY_HISTORY],
    ['a stored list instead of a record', [1, 2], [], EMPTY_HISTORY],
  ])('starts the missing parts empty with %s', (_label, stored, favorites, history) => {
    const result = parseStoredAccountData(JSON.stringify(stored));
    expect(result.error).toBeUndefined();
    expect(result.data).toEqual({ favorites, history });
  });

  it('drops members other than the known ones, in the stored order of the lists', () => {
    const stored = {
      extra: 'gone',
      history: {
        watchedEpisodes: ['1'],
        recentSeries: [],
        unknownList: [1],
        continueWatching: [{ id: 3, position: 12 }],
      },
      favorites: [{ series_id: 9 }],
    };
    const { data } = parseStoredAccountData(JSON.stringify(stored));
    const text = serializeAccountData(data.favorites, data.history);
    expect(text).toBe(
      '{"favorites":[{"series_id":9}],"history":{"continueWatching":[{"id":3,"position":12}],' +
        '"recentChannels":[],"recentMovies":[],"recentSeries":[],"watchedEpisodes":["1"]}}',
    );
  });
});

describe('applyAccountChange', () => {
  it('appends at the end and drops by id compared as text', () => {
    const list = [account('1', 'a'), { ...account('2', 'b'), id: 2 as unknown as string }, account('3', 'c')];
    expect(applyAccountChange(list, { append: account('4', 'd') }).map((a) => String(a.id))).toEqual([
      '1',
      '2',
      '3',
      '4',
    ]);
    expect(applyAccountChange(list, { removeId: '2' }).map((a) => a.id)).toEqual(['1', '3']);
  });

  it('keeps elements that are not account records when dropping', () => {
    const list = [null, account('1', 'a'), 'odd'] as unknown as Account[];
    expect(applyAccountChange(list, { removeId: '1' })).toEqual([null, 'odd']);
  });
});

describe('sealAccountPasswords', () => {
  it('seals passwords in clear, keeps protected ones and every other field as it is', async () => {
    const protectedOne = account('2', 'sealed1:AAAA');
    const list = [account('1', 'p a@s/s+w:rd'), protectedOne, null] as unknown as Account[];
    const sealed = await sealAccountPasswords(list);
    expect(isSealed(sealed[0].password)).toBe(true);
    expect(Object.keys(sealed[0])).toEqual(['id', 'name', 'profileImage', 'url', 'username', 'password']);
    expect({ ...sealed[0], password: '' }).toEqual({ ...list[0], password: '' });
    expect(await openSecret(sealed[0].password)).toBe('p a@s/s+w:rd');
    expect(sealed[1]).toBe(protectedOne);
    expect(sealed[2]).toBeNull();
    expect(list[0].password).toBe('p a@s/s+w:rd');
  });
});

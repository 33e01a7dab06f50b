// What the page keeps of its accounts in local storage, and the pure rules by which the stored
// texts are read back. Nothing here touches storage or state itself.
import type { AccountData, Favorite, WatchHistory } from '../browser/types';
import { emptyHistory } from '../browser/types';
import { isSealed, sealSecret } from './secrets';
import { textForm } from './textForm';
import type { Account } from './types';

export const ACCOUNTS_STORAGE_KEY = 'yarelotv_accounts';
export const ACCOUNT_DATA_KEY_PREFIX = 'yarelotv_data_';

const HISTORY_LISTS = [
  'continueWatching',
  'recentChannels',
  'recentMovies',
  'recentSeries',
  'watchedEpisodes',
] as const satisfies readonly (keyof WatchHistory)[];

export function accountDataKey(username: string): string {
  return ACCOUNT_DATA_KEY_PREFIX + username;
}

/**
 * The stored account list. Nothing stored, the empty text, a text that does not parse and any
 * JSON value other than an array all give the empty list; an array is taken as it is.
 */
export function parseStoredAccounts(text: string | null): Account[] {
  if (!text) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(parsed) ? (parsed as Account[]) : [];
}

/** True for an element of the stored list that can be shown and changed as an account. */
export function isAccountRecord(value: unknown): value is Account {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The first account record of the list whose id has the same text form as `id`. */
export function findAccount(list: readonly unknown[], id: unknown): Account | undefined {
  const target = textForm(id);
  return list.find((entry): entry is Account => isAccountRecord(entry) && textForm(entry.id) === target);
}

export interface StoredAccountData {
  data: AccountData;
  /** Set when the stored text could not be read; the data is then the empty record. */
  error?: unknown;
}

export function emptyAccountData(): AccountData {
  return { favorites: [], history: emptyHistory() };
}

/**
 * One account's stored favourites and history, in complete form: a missing or unreadable part
 * starts empty and members other than the known ones are dropped.
 */
export function parseStoredAccountData(text: string | null): StoredAccountData {
  if (!text) return { data: emptyAccountData() };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    // The engine's own message quotes the text around the fault, which may hold a password.
    return { data: emptyAccountData(), error: new SyntaxError('The stored account data is not valid JSON') };
  }
  if (parsed === null) {
    return { data: emptyAccountData(), error: new TypeError('The stored account data is null') };
  }
  const record = (typeof parsed === 'object' ? parsed : {}) as Record<string, unknown>;
  const favorites = Array.isArray(record.favorites) ? (record.favorites as Favorite[]) : [];
  const stored = record.history;
  const storedHistory = (typeof stored === 'object' && stored !== null ? stored : {}) as Record<
    string,
    unknown
  >;
  const history = emptyHistory();
  for (const list of HISTORY_LISTS) {
    const value = storedHistory[list];
    if (Array.isArray(value)) (history as unknown as Record<string, unknown[]>)[list] = value;
  }
  return { data: { favorites, history } };
}

export function serializeAccountData(favorites: Favorite[], history: WatchHistory): string {
  return JSON.stringify({ favorites, history });
}

/** A change of the account list: append one account, or drop the accounts with an id. */
export type AccountListChange = { append: Account } | { removeId: string };

export function applyAccountChange(list: Account[], change: AccountListChange): Account[] {
  if ('append' in change) return [...list, change.append];
  const target = textForm(change.removeId);
  return list.filter((account) => textForm((account as Partial<Account> | null)?.id) !== target);
}

/** A copy of the list in which every password still in clear is sealed; all else stays. */
export async function sealAccountPasswords(list: Account[]): Promise<Account[]> {
  return Promise.all(
    list.map(async (account) => {
      if (!isAccountRecord(account)) return account;
      if (typeof account.password !== 'string' || isSealed(account.password)) return account;
      return { ...account, password: await sealSecret(account.password) };
    }),
  );
}

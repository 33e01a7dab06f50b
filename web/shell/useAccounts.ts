// The root's state that outlives a screen, and the account operations that fill and change it:
// the stored account list, the open account with its client, its favourites and history.
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import type { Favorite, PlayRequest, WatchHistory } from '../browser/types';
import { emptyHistory } from '../browser/types';
import { ProviderClient } from '../provider/ProviderClient';
import {
  ACCOUNTS_STORAGE_KEY,
  accountDataKey,
  applyAccountChange,
  findAccount,
  isAccountRecord,
  parseStoredAccountData,
  parseStoredAccounts,
  sealAccountPasswords,
  serializeAccountData,
  type AccountListChange,
} from './accountStorage';
import { openSecret, sealSecret } from './secrets';
import type { Account, LoginResult } from './types';
import { errorMessage } from './errorMessage';
import { textForm } from './textForm';

export const OPEN_PROFILE_FAILED = 'Falha na autenticação deste perfil.';
export const REMOVE_ACCOUNT_QUESTION = 'Deseja realmente excluir este perfil e todos os seus dados?';

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

// A page without Web Crypto keeps passwords as typed, one that begins like a protected text too.
async function openStoredPassword(stored: unknown): Promise<unknown> {
  try {
    return await openSecret(stored);
  } catch (error) {
    if (!globalThis.isSecureContext && typeof stored === 'string') return stored;
    throw error;
  }
}

export function useAccounts() {
  const [accounts, setAccounts] = useState<Account[]>([]);
  const [selectedAccount, setSelectedAccount] = useState<Account | null>(null);
  const [client, setClient] = useState<ProviderClient | null>(null);
  const [currentStream, setCurrentStream] = useState<PlayRequest | null>(null);
  const [addingProfile, setAddingProfile] = useState(false);
  const [favorites, setFavorites] = useState<Favorite[]>([]);
  const [history, setHistory] = useState<WatchHistory>(emptyHistory);
  const [dataLoaded, setDataLoaded] = useState(false);

  // Changes of the list are applied to the latest list, not to the one of the render that asked.
  const accountsRef = useRef<Account[]>([]);
  const saveQueue = useRef<Promise<unknown>>(Promise.resolve());
  const openedRef = useRef<{ client: ProviderClient; account: Account } | null>(null);
  // Counts every opening begun and every closing: only the latest opening may open or alert.
  const latestOpening = useRef(0);
  // Changes with every account opened, so that each opening gets a freshly mounted browser.
  const [accountSession, setAccountSession] = useState(0);

  const username = client?.username;

  const loadAccounts = useCallback(() => {
    const list = parseStoredAccounts(readStorage(ACCOUNTS_STORAGE_KEY));
    accountsRef.current = list;
    setAccounts(list);
  }, []);

  const loadAccountData = useCallback(() => {
    if (!username) return;
    const { data, error } = parseStoredAccountData(readStorage(accountDataKey(username)));
    if (error !== undefined) console.error('Failed to load user data', errorMessage(error));
    setFavorites(data.favorites);
    setHistory(data.history);
    setDataLoaded(true);
  }, [username]);

  const saveAccountData = useCallback(() => {
    if (!username || !dataLoaded) return;
    try {
      localStorage.setItem(accountDataKey(username), serializeAccountData(favorites, history));
    } catch (error) {
      // Most likely the storage quota; the page keeps working with what it has in memory.
      console.error('Failed to save user data:', errorMessage(error));
    }
  }, [favorites, history, username, dataLoaded]);

  useEffect(() => {
    loadAccounts();
  }, [loadAccounts]);

  useEffect(() => {
    loadAccountData();
  }, [loadAccountData]);

  useEffect(() => {
    saveAccountData();
  }, [saveAccountData]);

  const saveAccounts = useCallback((change: AccountListChange): Promise<Account[]> => {
    const run = async () => {
      const list = await sealAccountPasswords(applyAccountChange(accountsRef.current, change));
      localStorage.setItem(ACCOUNTS_STORAGE_KEY, JSON.stringify(list));
      accountsRef.current = list;
      setAccounts(list);
      return list;
    };
    const result = saveQueue.current.then(run, run);
    saveQueue.current = result.catch(() => undefined);
    return result;
  }, []);

  const openAccount = useCallback((next: ProviderClient, account: Account) => {
    const previous = openedRef.current?.client;
    latestOpening.current += 1;
    openedRef.current = { client: next, account };
    if (previous && previous !== next) {
      setCurrentStream(null);
      // Another user name: its lists must be read before anything is written under its key.
      if (previous.username !== next.username) {
        setFavorites([]);
        setHistory(emptyHistory());
        setDataLoaded(false);
      }
    }
    setClient(next);
    setSelectedAccount(account);
    setAddingProfile(false);
    setAccountSession((session) => session + 1);
  }, []);

  const addAccount = useCallback(
    async (result: LoginResult): Promise<void> => {
      const account: Account = {
        id: String(Date.now()),
        name: result.profileName || result.username,
        profileImage: result.profileImage || '',
        url: result.url,
        username: result.username,
        password: await sealSecret(result.password),
      };
      const stored = await saveAccounts({ append: account });
      const next = new ProviderClient(result.url, result.username, result.password);
      next.profileName = result.profileName || result.username;
      next.profileImage = result.profileImage || '';
      const record =
        stored.find((entry) => entry === account) ??
        stored.find((entry) => isAccountRecord(entry) && entry.id === account.id) ??
        account;
      openAccount(next, record);
    },
    [saveAccounts, openAccount],
  );

  const openProfile = useCallback(
    async (account: Account): Promise<void> => {
      const opening = ++latestOpening.current;
      // Overtaken by a later opening or a closing, or removed meanwhile: this one says nothing.
      const stillWanted = () =>
        latestOpening.current === opening && findAccount(accountsRef.current, account.id) !== undefined;
      try {
        const password = await openStoredPassword(account.password);
        const next = new ProviderClient(account.url, account.username, textForm(password));
        await next.authenticate();
        next.profileName = textForm(account.name) || textForm(account.username);
        next.profileImage = textForm(account.profileImage);
        if (!stillWanted()) return;
        openAccount(next, account);
      } catch {
        if (stillWanted()) window.alert(OPEN_PROFILE_FAILED);
      }
    },
    [openAccount],
  );

  const logout = useCallback(() => {
    latestOpening.current += 1;
    openedRef.current = null;
    setClient(null);
    setSelectedAccount(null);
    setCurrentStream(null);
    setDataLoaded(false);
    setFavorites([]);
    setHistory(emptyHistory());
  }, []);

  const removeAccount = useCallback(
    async (event: MouseEvent | null | undefined, id: string): Promise<void> => {
      if (event) {
        event.preventDefault();
        event.stopPropagation();
        event.nativeEvent?.stopImmediatePropagation();
      }
      console.log('removeAccount called for ID:', id);
      // The host's native box answers with a promise, a plain browser's at once.
      const answer: unknown = await window.confirm(REMOVE_ACCOUNT_QUESTION);
      if (answer !== true) return;
      const target = textForm(id);
      const removed = findAccount(accountsRef.current, target);
      let stored: Account[];
      try {
        stored = await saveAccounts({ removeId: target });
      } catch (error) {
        console.error('Failed to remove account:', errorMessage(error));
        return;
      }
      // Its opening may have ended while the box was up: a removed account does not stay open.
      if (openedRef.current && textForm(openedRef.current.account.id) === target) logout();
      if (removed && typeof removed.username === 'string') {
        // Accounts with one user name share their data: keep it while one of them remains.
        const shared = stored.some((entry) => isAccountRecord(entry) && entry.username === removed.username);
        if (!shared) {
          try {
            localStorage.removeItem(accountDataKey(removed.username));
          } catch (error) {
            console.error('Failed to remove account data:', errorMessage(error));
          }
        }
      }
      console.log('Account removed successfully');
    },
    [saveAccounts, logout],
  );

  const selectStream = useCallback((request: PlayRequest) => {
    setCurrentStream(request);
  }, []);

  return {
    accounts,
    selectedAccount,
    client,
    accountSession,
    currentStream,
    setCurrentStream,
    addingProfile,
    setAddingProfile,
    favorites,
    setFavorites,
    history,
    setHistory,
    dataLoaded,
    loadAccounts,
    loadAccountData,
    saveAccountData,
    saveAccounts,
    addAccount,
    openProfile,
    removeAccount,
    logout,
    selectStream,
  };
}

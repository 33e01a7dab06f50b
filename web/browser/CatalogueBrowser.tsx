import { useCallback, useEffect, useState, type Dispatch, type SetStateAction } from 'react';
import { Palette } from 'lucide-react';
import type { ProviderClient } from '../provider/ProviderClient';
import { DEFAULT_THEME, THEMES, THEME_STORAGE_KEY } from '../styles/themes';
import { HomeView } from './HomeView';
import { ListView } from './ListView';
import { SettingsView } from './SettingsView';
import type { Favorite, PlayRequest, ViewId, WatchHistory } from './types';
import { useCatalogue } from './useCatalogue';
import { useWatchHistory } from './useWatchHistory';
import { errorMessage } from '../shell/errorMessage';

export interface CatalogueBrowserProps {
  client: ProviderClient;
  onLogout: () => void;
  onSelectStream: (request: PlayRequest) => void;
  favorites: Favorite[];
  setFavorites: Dispatch<SetStateAction<Favorite[]>>;
  history: WatchHistory;
  setHistory: Dispatch<SetStateAction<WatchHistory>>;
}

function readStoredTheme(): string | null {
  try {
    return localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    return null;
  }
}

export function CatalogueBrowser({
  client,
  onLogout,
  onSelectStream,
  favorites,
  setFavorites,
  history,
  setHistory,
}: CatalogueBrowserProps) {
  const [currentView, setCurrentView] = useState<ViewId>('home');
  const [gridMode, setGridMode] = useState(true);
  // Any stored text is applied as it is, so this is not narrowed to the known themes.
  const [currentTheme, setCurrentTheme] = useState<string>(DEFAULT_THEME);

  const catalogue = useCatalogue({ client, currentView, setCurrentView, favorites });
  const { toggleFavorite, playItem } = useWatchHistory({
    client,
    currentView,
    favorites,
    setFavorites,
    history,
    setHistory,
    onSelectStream,
  });

  const setTheme = useCallback((id: string) => {
    setCurrentTheme(id);
    try {
      localStorage.setItem(THEME_STORAGE_KEY, id);
    } catch (error) {
      // A full storage must not keep the colours from changing.
      console.warn('Theme not stored:', errorMessage(error));
    }
    document.documentElement.setAttribute('data-theme', id);
  }, []);

  // setTheme never changes, so this runs once after each mount.
  useEffect(
    function applyStoredTheme() {
      setTheme(readStoredTheme() || DEFAULT_THEME);
    },
    [setTheme],
  );

  const renderHeader = () => {
    const displayName = client.profileName || client.username || '';
    const letter = Array.from(displayName)[0]?.toUpperCase() ?? '';
    return (
      <div className="dashboard-header">
        <div className="user-info">
          <div className="avatar">
            {client.profileImage ? (
              <img
                src={client.profileImage}
                alt={displayName}
                style={{ width: '100%', height: '100%', objectFit: 'cover', borderRadius: '50%' }}
              />
            ) : (
              letter
            )}
          </div>
          <div style={{ minWidth: 0 }}>
            <div
              style={{
                fontWeight: 600,
                fontSize: '18px',
                whiteSpace: 'nowrap',
                textOverflow: 'ellipsis',
                overflow: 'hidden',
              }}
            >
              {displayName}
            </div>
            <div style={{ fontSize: '12px', color: 'var(--text-secondary)' }}>Ativo</div>
          </div>
        </div>
        <div style={{ display: 'flex', gap: '16px', alignItems: 'center' }}>
          <div className="theme-selector" style={{ display: 'flex', gap: '8px', alignItems: 'center' }}>
            {/* Its dots are filled with the current colour, which a stroke colour would not set. */}
            <Palette size={16} style={{ color: 'var(--text-secondary)' }} />
            <select
              value={currentTheme}
              onChange={(event) => setTheme(event.target.value)}
              style={{
                background: 'var(--bg-secondary)',
                color: 'var(--text-primary)',
                border: '1px solid var(--border-color)',
                borderRadius: '4px',
                padding: '4px',
              }}
            >
              {THEMES.map((theme) => (
                <option key={theme.id} value={theme.id}>
                  {theme.name}
                </option>
              ))}
            </select>
          </div>
          <button
            onClick={onLogout}
            style={{
              background: 'none',
              border: 'none',
              color: 'var(--text-secondary)',
              cursor: 'pointer',
              fontWeight: 500,
            }}
          >
            Sair
          </button>
        </div>
      </div>
    );
  };

  if (currentView === 'home') {
    return (
      <HomeView
        header={renderHeader()}
        history={history}
        catalogue={catalogue}
        setCurrentView={setCurrentView}
        playItem={playItem}
      />
    );
  }
  if (currentView === 'settings') {
    return <SettingsView header={renderHeader()} setCurrentView={setCurrentView} />;
  }
  return (
    <ListView
      currentView={currentView}
      setCurrentView={setCurrentView}
      gridMode={gridMode}
      setGridMode={setGridMode}
      catalogue={catalogue}
      favorites={favorites}
      toggleFavorite={toggleFavorite}
      playItem={playItem}
      client={client}
    />
  );
}

import { CatalogueBrowser } from '../browser/CatalogueBrowser';
import { Player } from '../player/Player';
import { LoginPage } from './LoginPage';
import { ProfilePicker } from './ProfilePicker';
import { useAccounts } from './useAccounts';
import { textForm } from './textForm';

export function App() {
  const {
    accounts,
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
    addAccount,
    openProfile,
    removeAccount,
    logout,
    selectStream,
  } = useAccounts();

  // Made anew at each render, so that they always reach the request being played.
  const closePlayer = () => setCurrentStream(null);
  const forwardProgress = (currentTime: number, duration: number): void => {
    currentStream?.onProgress?.(currentTime, duration);
  };

  if (!client && !addingProfile && accounts.length > 0) {
    return (
      <ProfilePicker
        accounts={accounts}
        openProfile={openProfile}
        removeAccount={removeAccount}
        onAddProfile={() => setAddingProfile(true)}
      />
    );
  }

  return (
    <div className="app-container">
      <div style={{ flex: 1, position: 'relative', overflow: 'hidden' }}>
        {client ? (
          <>
            <div style={{ display: currentStream ? 'none' : 'block', height: '100%', overflow: 'hidden' }}>
              {/* Keyed by the opening: another account never inherits a browser's view, lists or loads. */}
              <CatalogueBrowser
                key={accountSession}
                client={client}
                onLogout={logout}
                onSelectStream={selectStream}
                favorites={favorites}
                setFavorites={setFavorites}
                history={history}
                setHistory={setHistory}
              />
            </div>
            {currentStream && (
              <Player
                streamUrl={currentStream.url}
                title={textForm(currentStream.title)}
                type={currentStream.type}
                initialPosition={currentStream.position || 0}
                onProgress={forwardProgress}
                onClose={closePlayer}
              />
            )}
          </>
        ) : (
          <LoginPage
            showBackButton={accounts.length > 0}
            onBack={() => setAddingProfile(false)}
            onLogin={addAccount}
          />
        )}
      </div>
    </div>
  );
}

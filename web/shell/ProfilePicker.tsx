import type { MouseEvent, SyntheticEvent } from 'react';
import { Plus, Trash2, User } from 'lucide-react';
import { isAccountRecord } from './accountStorage';
import type { Account } from './types';
import { textForm } from './textForm';

interface ProfilePickerProps {
  accounts: Account[];
  openProfile: (account: Account) => void;
  removeAccount: (event: MouseEvent, id: string) => void;
  onAddProfile: () => void;
}

/** The host name of a stored server address, or the text as it is when it is no absolute URL. */
export function profileHost(url: unknown): string {
  try {
    return new URL(textForm(url)).hostname;
  } catch {
    return typeof url === 'string' ? url : '';
  }
}

function retryLogo(event: SyntheticEvent<HTMLImageElement>) {
  const img = event.currentTarget;
  if (img.getAttribute('src') !== './logo.png') img.src = './logo.png';
}

export function ProfilePicker({ accounts, openProfile, removeAccount, onAddProfile }: ProfilePickerProps) {
  return (
    <div className="app-container">
      <div className="profiles-container">
        <img
          src="logo.png"
          alt="Yarelo TV Player Logo"
          style={{ width: '120px', marginBottom: '16px', borderRadius: '24px' }}
          onError={retryLogo}
        />
        <h1 style={{ textAlign: 'center', marginBottom: '40px', fontSize: '32px' }}>Quem está assistindo?</h1>
        <div className="profiles-grid">
          {accounts.filter(isAccountRecord).map((account, index) => (
            <div
              key={textForm(account.id) || `#${index}`}
              className="profile-card"
              onClick={() => openProfile(account)}
            >
              <div className="profile-avatar">
                {textForm(account.profileImage) ? (
                  <img
                    src={textForm(account.profileImage)}
                    alt={textForm(account.name)}
                    style={{ width: '100%', height: '100%', objectFit: 'cover', borderRadius: 'inherit' }}
                  />
                ) : (
                  <User size={48} />
                )}
              </div>
              <div className="profile-name">{textForm(account.name)}</div>
              <div className="profile-url">{profileHost(account.url)}</div>
              <div
                className="delete-profile"
                title="Excluir Perfil"
                onClick={(event) => removeAccount(event, account.id)}
              >
                <Trash2 size={20} />
              </div>
            </div>
          ))}
          <div className="profile-card add-profile" onClick={onAddProfile}>
            <div className="profile-avatar">
              <Plus size={48} />
            </div>
            <div className="profile-name">Adicionar Usuário</div>
          </div>
        </div>
      </div>
    </div>
  );
}

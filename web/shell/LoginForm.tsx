import { useState, type FormEvent, type SyntheticEvent } from 'react';
import { Camera } from 'lucide-react';
import { ProviderClient } from '../provider/ProviderClient';
import { isHost, openFileDialog, readHostFile } from './hostBridge';
import type { LoginResult } from './types';
import { InputGroup } from './InputGroup';
import { bytesToBase64 } from './base64';
import { ERROR_COLOR } from '../styles/themes';

export const PHOTO_FILE_FILTER = {
  multiple: false,
  filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }],
};
export const PHOTO_DATA_URL_PREFIX = 'data:image/jpeg;base64,';
export const LOGIN_FAILED_FALLBACK = 'Failed to authenticate. Check your credentials.';
export const PHOTO_ERROR = 'Erro ao selecionar foto. Tente novamente.';

function messageOf(error: unknown): string {
  const message = error && typeof error === 'object' ? (error as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message !== '' ? message : LOGIN_FAILED_FALLBACK;
}

// Swaps to the other spelling of the logo's path once; a second failure is left alone.
function retryLogo(event: SyntheticEvent<HTMLImageElement>, fallback: string) {
  const img = event.currentTarget;
  if (img.getAttribute('src') !== fallback) img.src = fallback;
}

// The size and shape both photo buttons share; each sets its own colours around it.
const SMALL_BUTTON_STYLE = {
  padding: '8px 12px',
  borderRadius: '8px',
  fontSize: '12px',
  cursor: 'pointer',
};

const PHOTO_BUTTON_STYLE = {
  background: 'var(--bg-secondary)',
  border: '1px solid var(--border-color)',
  ...SMALL_BUTTON_STYLE,
};

const REMOVE_BUTTON_STYLE = {
  background: 'rgba(255,0,0,0.1)',
  border: '1px solid rgba(255,0,0,0.2)',
  ...SMALL_BUTTON_STYLE,
  color: '#ff4d4d',
};

interface LoginFormProps {
  onLogin: (result: LoginResult) => unknown;
}

export function LoginForm({ onLogin }: LoginFormProps) {
  const [url, setUrl] = useState('');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [profileName, setProfileName] = useState('');
  const [profileImage, setProfileImage] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);

  const pickPhoto = async () => {
    if (isHost()) {
      try {
        const path = await openFileDialog(PHOTO_FILE_FILTER);
        if (!path) return;
        const bytes = await readHostFile(path);
        setProfileImage(PHOTO_DATA_URL_PREFIX + bytesToBase64(bytes));
      } catch (failure) {
        console.error('Error selecting photo:', failure instanceof Error ? failure.message : failure);
        setError(PHOTO_ERROR);
      }
      return;
    }
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/*';
    input.onchange = () => {
      const file = input.files?.[0];
      if (!file) return;
      const reader = new FileReader();
      reader.onload = () => {
        if (typeof reader.result === 'string') setProfileImage(reader.result);
      };
      reader.readAsDataURL(file);
    };
    input.click();
  };

  const submitLogin = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setError(null);
    setLoading(true);
    try {
      const check = new ProviderClient(url, username, password);
      await check.authenticate();
      await onLogin({
        url,
        username,
        password,
        profileName: profileName || username,
        profileImage: profileImage || '',
      });
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setLoading(false);
    }
  };

  return (
    <div className="login-container">
      <div className="login-card">
        <div className="login-header" style={{ marginBottom: '20px' }}>
          <img
            src="./logo.png"
            alt="Yarelo TV Player Logo"
            style={{ width: '90px', marginBottom: '8px', borderRadius: '32px' }}
            onError={(event) => retryLogo(event, 'logo.png')}
          />
          <h1>Yarelo TV Player</h1>
          <p style={{ fontSize: '13px' }}>Login with Xtream Codes API</p>
        </div>

        {error && (
          <div style={{ color: ERROR_COLOR, marginBottom: '12px', fontSize: '14px', textAlign: 'center' }}>
            {error}
          </div>
        )}

        <form onSubmit={submitLogin}>
          <div
            style={{
              display: 'flex',
              gap: '16px',
              marginBottom: '20px',
              alignItems: 'center',
              background: 'rgba(255,255,255,0.03)',
              padding: '12px',
              borderRadius: '16px',
              border: '1px solid var(--border-color)',
            }}
          >
            <div
              onClick={pickPhoto}
              style={{
                width: '70px',
                height: '70px',
                borderRadius: '20px',
                background: 'rgba(0,0,0,0.3)',
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
                cursor: 'pointer',
                overflow: 'hidden',
                border: '2px dashed var(--border-color)',
                position: 'relative',
              }}
            >
              {profileImage ? (
                <img
                  src={profileImage}
                  alt="Preview"
                  style={{ width: '100%', height: '100%', objectFit: 'cover' }}
                />
              ) : (
                <Camera size={32} color="var(--text-secondary)" />
              )}
            </div>
            <div style={{ flex: 1 }}>
              <label
                style={{
                  display: 'block',
                  fontSize: '13px',
                  color: 'var(--text-secondary)',
                  marginBottom: '8px',
                }}
              >
                Foto do Perfil
              </label>
              <div style={{ display: 'flex', gap: '10px' }}>
                <button type="button" onClick={pickPhoto} style={PHOTO_BUTTON_STYLE}>
                  {profileImage ? 'Alterar Foto' : 'Selecionar Foto'}
                </button>
                {profileImage && (
                  <button type="button" onClick={() => setProfileImage('')} style={REMOVE_BUTTON_STYLE}>
                    Remover
                  </button>
                )}
              </div>
            </div>
          </div>

          <InputGroup
            label="Nome do Perfil (Opcional)"
            type="text"
            placeholder="O seu nome ou apelido"
            value={profileName}
            onChange={setProfileName}
          />
          <InputGroup
            label="Server URL"
            type="url"
            placeholder="http://example.com:8080"
            value={url}
            onChange={setUrl}
            required
          />
          <InputGroup
            label="Username"
            type="text"
            placeholder="Username"
            value={username}
            onChange={setUsername}
            required
          />
          <InputGroup
            label="Password"
            type="password"
            placeholder="Password"
            value={password}
            onChange={setPassword}
            required
          />

          <button type="submit" className="btn-primary" disabled={loading}>
            {loading ? 'Connecting...' : 'Login'}
          </button>
        </form>
      </div>
    </div>
  );
}

import { LogOut } from 'lucide-react';
import { LoginForm } from './LoginForm';
import type { LoginResult } from './types';

interface LoginPageProps {
  /** The back button to the profile picker shows only while an account exists. */
  showBackButton: boolean;
  onBack: () => void;
  onLogin: (result: LoginResult) => Promise<void>;
}

export function LoginPage({ showBackButton, onBack, onLogin }: LoginPageProps) {
  return (
    <div style={{ height: '100%', position: 'relative' }}>
      {showBackButton && (
        <button
          onClick={onBack}
          style={{
            position: 'absolute',
            top: '20px',
            left: '20px',
            zIndex: 10,
            background: 'none',
            border: 'none',
            color: 'var(--text-primary)',
            cursor: 'pointer',
            display: 'flex',
            alignItems: 'center',
            gap: '8px',
          }}
        >
          <LogOut size={16} /> Voltar para Perfis
        </button>
      )}
      <LoginForm onLogin={onLogin} />
    </div>
  );
}

import type { Dispatch, ReactNode, SetStateAction } from 'react';
import { ArrowLeft, Download, RefreshCcw } from 'lucide-react';
import type { ViewId } from './types';

export const UPDATE_NOTICE =
  'A funcionalidade de Auto-Update requer uma chave de segurança digital (Ed25519) para ser ativada. Por enquanto, baixe as novas versões manualmente no site oficial!';
export const REFRESH_NOTICE = 'Lista atualizada com sucesso!';

export function showUpdateNotice(): void {
  alert(UPDATE_NOTICE);
}

export interface SettingsViewProps {
  header: ReactNode;
  setCurrentView: Dispatch<SetStateAction<ViewId>>;
}

const buttonBase = {
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  gap: '8px',
  padding: '16px',
  borderRadius: '12px',
  cursor: 'pointer',
  fontSize: '16px',
} as const;

export function SettingsView({ header, setCurrentView }: SettingsViewProps) {
  return (
    <div className="dashboard-container">
      {header}
      <div className="dashboard-content">
        <div style={{ display: 'flex', alignItems: 'center', gap: '16px', marginBottom: '24px' }}>
          <ArrowLeft size={24} style={{ cursor: 'pointer' }} onClick={() => setCurrentView('home')} />
          <h2 style={{ margin: 0 }}>Configurações</h2>
        </div>
        <div style={{ display: 'flex', justifyContent: 'center', alignItems: 'center', paddingTop: '40px' }}>
          <div
            style={{
              background: 'var(--bg-card)',
              padding: '32px',
              borderRadius: '16px',
              border: '1px solid var(--border-color)',
              maxWidth: '600px',
              width: '100%',
              textAlign: 'center',
            }}
          >
            <div style={{ marginBottom: '32px' }}>
              <h1
                style={{
                  fontSize: '48px',
                  color: 'var(--accent-color)',
                  marginBottom: '8px',
                  fontWeight: 800,
                }}
              >
                Yarelo TV Player
              </h1>
              <p style={{ color: 'var(--text-secondary)', fontSize: '18px' }}>
                Versão: Yarelo TV Player v1.8.4
              </p>
            </div>
            <div style={{ display: 'flex', flexDirection: 'column', gap: '16px' }}>
              <button
                style={{
                  ...buttonBase,
                  background: 'var(--bg-secondary)',
                  color: 'var(--text-primary)',
                  border: '1px solid var(--border-color)',
                }}
                onClick={() => alert(REFRESH_NOTICE)}
              >
                <RefreshCcw size={20} />
                {' Atualizar Lista'}
              </button>
              <button
                style={{
                  ...buttonBase,
                  background: 'linear-gradient(135deg, var(--accent-color), #bf1e60)',
                  color: '#fff',
                  border: 'none',
                  fontWeight: 600,
                }}
                onClick={showUpdateNotice}
              >
                <Download size={20} />
                Atualizar Aplicativo
              </button>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}

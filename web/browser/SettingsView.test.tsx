import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SettingsView } from './SettingsView';

const UPDATE_TEXT =
  'A funcionalidade de Auto-Update requer uma chave de segurança digital (Ed25519) para ser ativada. Por enquanto, baixe as novas versões manualmente no site oficial!';

function setup() {
  const setCurrentView = vi.fn();
  const alertBox = vi.spyOn(window, 'alert').mockImplementation(() => {});
  const view = render(
    <SettingsView header={<div className="dashboard-header" />} setCurrentView={setCurrentView} />,
  );
  return { setCurrentView, alertBox, ...view };
}

describe('SettingsView', () => {
  it('shows the title row, the product name, the version and the two buttons in order', () => {
    const { container } = setup();
    expect(
      container.querySelector('.dashboard-container > .dashboard-header + .dashboard-content'),
    ).not.toBeNull();
    expect(screen.getByRole('heading', { level: 2, name: 'Configurações' })).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1, name: 'Yarelo TV Player' })).toBeTruthy();
    expect(screen.getByText('Versão: Yarelo TV Player v1.8.4').tagName).toBe('P');
    const buttons = screen.getAllByRole('button');
    expect(buttons.map((button) => button.textContent)).toEqual([' Atualizar Lista', 'Atualizar Aplicativo']);
    buttons.forEach((button) => expect(button.querySelector('svg')?.getAttribute('width')).toBe('20'));
  });

  it.each([
    [' Atualizar Lista', 'Lista atualizada com sucesso!'],
    ['Atualizar Aplicativo', UPDATE_TEXT],
  ])('the button "%s" only shows its alert', (label, text) => {
    const { setCurrentView, alertBox } = setup();
    const button = screen.getAllByRole('button').find((b) => b.textContent === label)!;
    fireEvent.click(button);
    expect(alertBox.mock.calls).toEqual([[text]]);
    expect(setCurrentView).not.toHaveBeenCalled();
  });

  it('the back arrow returns home', () => {
    const { container, setCurrentView, alertBox } = setup();
    fireEvent.click(container.querySelector('.dashboard-content svg') as Element);
    expect(setCurrentView.mock.calls).toEqual([['home']]);
    expect(alertBox).not.toHaveBeenCalled();
  });
});

export type ThemeId = 'dark-pink' | 'dark-blue' | 'light';

export interface Theme {
  id: ThemeId;
  name: string;
}

/** In the order of the header's selector. */
export const THEMES: readonly Theme[] = [
  { id: 'dark-pink', name: 'Dark Pink' },
  { id: 'dark-blue', name: 'Dark Blue' },
  { id: 'light', name: 'Light' },
];

export const DEFAULT_THEME: ThemeId = 'dark-pink';

/** Holds the bare identifier, not JSON; one value for the whole page. */
export const THEME_STORAGE_KEY = 'yarelotv_theme';

/** Failures are shown in this colour whatever the theme. */
export const ERROR_COLOR = '#ff2a85';

// Records as the provider sends them. Identifiers may arrive as numbers or text and
// members the page does not read pass through untouched.

export type ProviderId = string | number;

export interface AuthResponse {
  user_info?: { status?: string; [key: string]: unknown } | null;
  [key: string]: unknown;
}

export interface Category {
  category_id?: ProviderId;
  category_name?: string;
  id?: ProviderId;
  name?: string;
  [key: string]: unknown;
}

export interface CatalogueEntry {
  stream_id?: ProviderId;
  series_id?: ProviderId;
  id?: ProviderId;
  name?: string;
  title?: string;
  stream_icon?: string;
  cover?: string;
  category_id?: ProviderId;
  container_extension?: string;
  [key: string]: unknown;
}

export interface Episode {
  id?: ProviderId;
  title?: string;
  season?: ProviderId;
  episode_num?: ProviderId;
  container_extension?: string;
  info?: { movie_image?: string; [key: string]: unknown } | null;
  [key: string]: unknown;
}

export interface SeriesInfo {
  info?: { cover?: string; [key: string]: unknown } | null;
  episodes?: Record<string, Episode[]> | Episode[][] | null;
  [key: string]: unknown;
}

// The page's only way to reach a provider: one instance per account, holding the server
// address and the credentials. It keeps no login state, cache or connection; every request
// carries the credentials again.
import axios, { type AxiosResponse } from 'axios';
import { isHost } from '../shell/hostBridge';
import type { AuthResponse, CatalogueEntry, Category, ProviderId, SeriesInfo } from './types';
import { errorMessage } from '../shell/errorMessage';
import { textForm } from '../shell/textForm';

export const DIRECT_MODE_HOSTNAMES: readonly string[] = ['localhost', '127.0.0.1'];
export const API_PATH = 'player_api.php';
export const RELAY_PATH = 'proxy.php';
export const LIVE_STREAM_EXTENSION = 'm3u8';
export const DEFAULT_CONTAINER_EXTENSION = 'mp4';

export type ApiParams = Record<string, ProviderId | null | undefined>;

/** Direct requests inside the host and on a page served from the local machine; else the relay. */
export function isDirectMode(): boolean {
  return isHost() || DIRECT_MODE_HOSTNAMES.includes(window.location.hostname);
}

export class ProviderClient {
  baseUrl: string;
  username: string;
  password: string;
  profileName?: string;
  profileImage?: string;

  constructor(baseUrl: string, username: string, password: string) {
    this.baseUrl = baseUrl.replace(/\/$/, '');
    this.username = username;
    this.password = password;
  }

  async getApi(params: ApiParams = {}): Promise<AxiosResponse> {
    if (isDirectMode()) {
      return axios.get(`${this.baseUrl}/${API_PATH}`, { params });
    }
    // btoa throws on a character beyond U+00FF: the call rejects before anything is sent.
    const target = btoa(`${this.baseUrl}/${API_PATH}`);
    return axios.get(RELAY_PATH, { params: { target, ...params } });
  }

  async authenticate(): Promise<AuthResponse> {
    try {
      const response = await this.getApi({ username: this.username, password: this.password });
      const body = response.data as AuthResponse | null | undefined;
      if (body && body.user_info) {
        if (body.user_info.status !== 'Active') {
          throw new Error('Account is not active.');
        }
        return body;
      }
      throw new Error('Invalid credentials or server URL.');
    } catch (error) {
      // The message only: the library's error carries the request and its password.
      console.error('Auth Error:', errorMessage(error));
      throw error;
    }
  }

  private async action<T>(action: string, extra: ApiParams = {}): Promise<T> {
    const response = await this.getApi({
      username: this.username,
      password: this.password,
      action,
      ...extra,
    });
    return response.data as T;
  }

  getLiveCategories(): Promise<Category[]> {
    return this.action('get_live_categories');
  }

  getLiveStreams(categoryId: ProviderId | null = null): Promise<CatalogueEntry[]> {
    return this.action('get_live_streams', categoryId ? { category_id: categoryId } : {});
  }

  getVodCategories(): Promise<Category[]> {
    return this.action('get_vod_categories');
  }

  getVodStreams(categoryId: ProviderId | null = null): Promise<CatalogueEntry[]> {
    return this.action('get_vod_streams', categoryId ? { category_id: categoryId } : {});
  }

  getSeriesCategories(): Promise<Category[]> {
    return this.action('get_series_categories');
  }

  getSeries(categoryId: ProviderId | null = null): Promise<CatalogueEntry[]> {
    return this.action('get_series', categoryId ? { category_id: categoryId } : {});
  }

  getSeriesInfo(seriesId: ProviderId | null | undefined): Promise<SeriesInfo> {
    return this.action('get_series_info', { series_id: seriesId });
  }

  // The identifier and the extension come from the provider's records, which may hold anything:
  // they are put in by their text form.
  getLiveStreamUrl(streamId: ProviderId): string {
    return `${this.baseUrl}/live/${this.username}/${this.password}/${textForm(streamId)}.${LIVE_STREAM_EXTENSION}`;
  }

  getVodStreamUrl(streamId: ProviderId, extension: string = DEFAULT_CONTAINER_EXTENSION): string {
    return `${this.baseUrl}/movie/${this.username}/${this.password}/${textForm(streamId)}.${textForm(extension)}`;
  }

  getSeriesStreamUrl(streamId: ProviderId, extension: string = DEFAULT_CONTAINER_EXTENSION): string {
    return `${this.baseUrl}/series/${this.username}/${this.password}/${textForm(streamId)}.${textForm(extension)}`;
  }
}

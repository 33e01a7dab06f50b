import type { Dispatch, ReactNode, SetStateAction } from 'react';
import { CirclePlay, Film, History, Settings, Star, Tv } from 'lucide-react';
import type { ProviderId } from '../provider/types';
import { Carousel } from './Carousel';
import { firstSet, isRecord, isSet, itemId, positionSeconds } from './historyRules';
import { POSTER_PLACEHOLDER } from './listRules';
import type {
  ContinueWatchingRecord,
  PlayableItem,
  RecentRecord,
  SectionId,
  ViewId,
  WatchHistory,
} from './types';
import { textForm } from '../shell/textForm';

/** What the dashboard needs of the catalogue state. */
export interface HomeCatalogue {
  enterSection: (section: SectionId) => void;
  openFavorites: () => void;
  openSeries: (seriesId: ProviderId, seriesName: unknown, cover: unknown) => unknown;
}

export interface HomeViewProps {
  header: ReactNode;
  history: WatchHistory;
  catalogue: HomeCatalogue;
  setCurrentView: Dispatch<SetStateAction<ViewId>>;
  playItem: (item: PlayableItem) => unknown;
}

type StoredRecord = PlayableItem & { [key: string]: unknown };

// Stored history is read back unchecked: show text and numbers, nothing else.
function firstImage(...values: unknown[]): string | undefined {
  return values.find((value): value is string => typeof value === 'string' && value !== '');
}

/** Records that are not objects cannot be shown or played; they stay in storage untouched. */
function records<T>(list: readonly T[]): T[] {
  return list.filter((record) => isRecord(record));
}

function recentKey(record: StoredRecord, fallback: 'stream_id' | 'series_id'): string {
  return textForm(firstSet(record.id, record[fallback]));
}

function progressWidth(record: ContinueWatchingRecord): string {
  const position = positionSeconds(record.position);
  const duration = positionSeconds(record.duration) || 1;
  return `${(position / duration) * 100}%`;
}

export function HomeView({ header, history, catalogue, setCurrentView, playItem }: HomeViewProps) {
  const continueWatching = records(history.continueWatching);
  const recentChannels = records(history.recentChannels);
  const recentMovies = records(history.recentMovies);
  const recentSeries = records(history.recentSeries);

  const cards = [
    { icon: <Tv size={48} />, label: 'TV ao Vivo', onClick: () => catalogue.enterSection('live') },
    { icon: <Film size={48} />, label: 'Filmes', onClick: () => catalogue.enterSection('vod') },
    { icon: <CirclePlay size={48} />, label: 'Séries', onClick: () => catalogue.enterSection('series') },
    { icon: <Star size={48} />, label: 'Favoritos', onClick: () => catalogue.openFavorites() },
    { icon: <Settings size={48} />, label: 'Configurações', onClick: () => setCurrentView('settings') },
  ];

  const card = (
    key: string,
    image: string,
    alt: string,
    title: string,
    onClick: () => void,
    extra?: { subtitle: string; width: string },
  ) => (
    <div key={key} className="mini-card" onClick={onClick}>
      <img src={image} alt={alt} />
      <div className="card-overlay">
        <div className="card-title">{title}</div>
        {extra && <div className="card-subtitle">{extra.subtitle}</div>}
      </div>
      {extra && <div className="progress-bar" style={{ width: extra.width }} />}
    </div>
  );

  const recentSection = (icon: ReactNode, heading: string, body: ReactNode[]) => (
    <div className="home-section">
      <div className="section-header">
        {icon}
        <h3>{heading}</h3>
      </div>
      <Carousel small>{body}</Carousel>
    </div>
  );

  return (
    <div className="dashboard-container">
      {header}
      <div className="dashboard-content">
        <h2 style={{ textAlign: 'center', fontSize: '32px', fontWeight: 700, marginBottom: '32px' }}>
          Painel
        </h2>
        <div className="categories-grid">
          {cards.map(({ icon, label, onClick }) => (
            <div key={label} className="category-card" onClick={onClick}>
              {icon}
              <h3>{label}</h3>
            </div>
          ))}
        </div>

        {continueWatching.length > 0 && (
          <div className="home-section full-width" style={{ marginTop: '40px' }}>
            <div className="section-header">
              <History size={20} color="var(--accent-color)" />
              <h3>Continuar Assistindo</h3>
            </div>
            <Carousel>
              {continueWatching.map((record) => {
                const title = textForm(record.title);
                const seriesName = isSet(record.series_name) ? textForm(record.series_name) : '';
                return card(
                  itemId(record),
                  firstImage(record.cover, record.series_cover) ?? POSTER_PLACEHOLDER(title),
                  title,
                  seriesName || title,
                  () => void playItem(record),
                  { subtitle: seriesName ? title : 'Filme', width: progressWidth(record) },
                );
              })}
            </Carousel>
          </div>
        )}

        <div className="sections-row">
          {recentChannels.length > 0 &&
            recentSection(
              <Tv size={18} color="var(--accent-color)" />,
              'Canais',
              recentChannels.map((record: RecentRecord) => {
                const title = textForm(record.title);
                return card(
                  recentKey(record, 'stream_id'),
                  firstImage(record.icon, record.cover) ?? POSTER_PLACEHOLDER(title),
                  title,
                  title,
                  () => void playItem(record),
                );
              }),
            )}
          {recentMovies.length > 0 &&
            recentSection(
              <Film size={18} color="var(--accent-color)" />,
              'Filmes',
              recentMovies.map((record: RecentRecord) => {
                const title = textForm(record.title);
                return card(
                  recentKey(record, 'stream_id'),
                  firstImage(record.cover) ?? POSTER_PLACEHOLDER(title),
                  title,
                  title,
                  () => void playItem(record),
                );
              }),
            )}
          {recentSeries.length > 0 &&
            recentSection(
              <CirclePlay size={18} color="var(--accent-color)" />,
              'Séries',
              recentSeries.map((record: RecentRecord) => {
                const title = textForm(record.title);
                return card(
                  recentKey(record, 'series_id'),
                  firstImage(record.cover) ?? POSTER_PLACEHOLDER(title),
                  title,
                  title,
                  () =>
                    void catalogue.openSeries(
                      firstSet(record.id, record.series_id) as ProviderId,
                      title,
                      record.cover,
                    ),
                );
              }),
            )}
        </div>
      </div>
    </div>
  );
}

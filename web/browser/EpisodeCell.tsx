import { memo, useState } from 'react';
import type { Episode } from '../provider/types';
import { firstText, isRecord } from './historyRules';
import { textForm } from '../shell/textForm';

/** The episode's title, else "S<season> E<episode_num>". */
export function episodeTitleOf(episode: Episode): string {
  return firstText(episode.title) || `S${textForm(episode.season)} E${textForm(episode.episode_num)}`;
}

export function episodeImageOf(episode: Episode): string | undefined {
  return (isRecord(episode.info) && firstText(episode.info.movie_image)) || undefined;
}

export interface EpisodeCellProps {
  episode: Episode;
  gridMode: boolean;
  onOpen: (episode: Episode) => void;
}

/** One episode of the opened series. */
export const EpisodeCell = memo(function EpisodeCell({ episode, gridMode, onOpen }: EpisodeCellProps) {
  const [imageFailed, setImageFailed] = useState(false);
  const image = gridMode ? episodeImageOf(episode) : undefined;
  return (
    <div className={gridMode ? 'grid-item' : 'list-item'} onClick={() => onOpen(episode)}>
      {image !== undefined && (
        <img
          className="cover"
          src={image}
          alt="cover"
          style={imageFailed ? { display: 'none' } : undefined}
          onError={() => setImageFailed(true)}
        />
      )}
      <div className="details">{episodeTitleOf(episode)}</div>
    </div>
  );
});

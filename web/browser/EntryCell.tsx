import { memo, startTransition, useState, type MouseEvent } from 'react';
import { Star } from 'lucide-react';
import type { CatalogueEntry } from '../provider/types';
import {
  ICON_PLACEHOLDER,
  POSTER_ERROR_PLACEHOLDER,
  POSTER_PLACEHOLDER,
  entryImageOf,
  entryLabelOf,
} from './listRules';

export interface EntryCellProps {
  entry: CatalogueEntry;
  gridMode: boolean;
  marked: boolean;
  onOpen: (entry: CatalogueEntry) => void;
  onToggleFavorite: (event: MouseEvent, entry: CatalogueEntry) => void;
}

/** One entry of a section or of the favourites, as a poster or a list row. */
export const EntryCell = memo(function EntryCell({
  entry,
  gridMode,
  marked,
  onOpen,
  onToggleFavorite,
}: EntryCellProps) {
  // Cells are reused for whatever entry comes to their place, so a failure belongs to the
  // address that failed, not to the cell.
  const [failedCover, setFailedCover] = useState<string | null>(null);
  const label = entryLabelOf(entry);
  const image = entryImageOf(entry);
  const star = <Star size={18} fill={marked ? 'currentColor' : 'none'} />;
  const favClass = marked ? 'fav-btn active' : 'fav-btn';

  if (gridMode) {
    const cover = image ?? POSTER_PLACEHOLDER(label);
    return (
      <div className="grid-item" onClick={() => onOpen(entry)}>
        {/* A new picture gets a new element: a reused one would show the old poster until it loads. */}
        <img
          key={cover}
          className="cover"
          src={failedCover === cover ? POSTER_ERROR_PLACEHOLDER : cover}
          alt={label}
          // Many covers fail together just after a list shows (every one without an image
          // asks the placeholder service): their cells render again in slices, not in one task.
          onError={() => startTransition(() => setFailedCover(cover))}
        />
        <div className="title-overlay">{label}</div>
        <button
          className={favClass}
          onClick={(event) => onToggleFavorite(event, entry)}
          style={{
            position: 'absolute',
            top: '10px',
            right: '10px',
            background: 'rgba(0,0,0,0.5)',
            border: 'none',
            color: marked ? 'var(--accent-color)' : '#fff',
            borderRadius: '50%',
            width: '32px',
            height: '32px',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            cursor: 'pointer',
            backdropFilter: 'blur(4px)',
          }}
        >
          {star}
        </button>
      </div>
    );
  }
  const logo = image ?? ICON_PLACEHOLDER;
  return (
    <div className="list-item" onClick={() => onOpen(entry)}>
      <img key={logo} className="logo" src={logo} alt="" />
      <span style={{ flex: 1 }}>{label}</span>
      <button
        className={favClass}
        onClick={(event) => onToggleFavorite(event, entry)}
        style={{
          background: 'none',
          border: 'none',
          color: marked ? 'var(--accent-color)' : 'var(--text-secondary)',
          cursor: 'pointer',
          padding: '8px',
        }}
      >
        {star}
      </button>
    </div>
  );
});

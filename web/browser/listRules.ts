// Rules of the section lists: answers made lists, category membership, labels, images,
// placeholders and the filter of the visible entries.
import type { CatalogueEntry, Category } from '../provider/types';
import { firstText, isRecord, isSet } from './historyRules';
import { textForm } from '../shell/textForm';
import type { ViewId } from './types';

export const SEARCH_DEBOUNCE_MS = 400;
export const VISIBLE_ITEMS_CAP = 300;
export const LOAD_ERROR_TEXT = 'Erro ao carregar biblioteca. Verifique sua conexão ou servidor.';
export const EMPTY_CATEGORY_TEXT = 'Nenhum item encontrado nesta categoria.';

const PLACEHOLDER_SERVICE = 'https://placehold.co';

/** A 300 × 450 poster showing `text`. */
export function POSTER_PLACEHOLDER(text: unknown): string {
  return `${PLACEHOLDER_SERVICE}/300x450.png?text=${encodeURIComponent(textForm(text))}`;
}

/** The poster shown once a cover has failed to load. */
export const POSTER_ERROR_PLACEHOLDER = `${PLACEHOLDER_SERVICE}/300x450.png?text=No+Cover`;

export const ICON_PLACEHOLDER = `${PLACEHOLDER_SERVICE}/50x50.png?text=None`;

/** A list as it is, an object's property values in enumeration order, anything else empty. */
export function normalizeList<T = unknown>(answer: unknown): T[] {
  if (Array.isArray(answer)) return answer as T[];
  if (typeof answer === 'object' && answer !== null) return Object.values(answer) as T[];
  return [];
}

/** Fails on the first element that is not a record. */
export function requireRecords(list: readonly unknown[], what: string): void {
  for (let i = 0; i < list.length; i++) {
    if (!isRecord(list[i])) throw new Error(`Unexpected ${what} at position ${i} of the provider's answer`);
  }
}

export function categoryIdOf(category: Category): string {
  return textForm(isSet(category.category_id) ? category.category_id : category.id);
}

/** The category's label: `category_name`, else `name`; empty text when neither has text. */
export function categoryLabelOf(category: Category): string {
  return firstText(category.category_name, category.name);
}

/** Text form of an entry's category; an entry without `category_id` falls back to its `id`. */
export function entryCategoryOf(entry: CatalogueEntry): string {
  const category = isSet(entry.category_id) ? entry.category_id : entry.id;
  return typeof category === 'string' ? category : textForm(category);
}

/** The entry's label: `name`, else `title`; empty text when neither has text. */
export function entryLabelOf(entry: CatalogueEntry): string {
  return typeof entry.name === 'string' && entry.name !== ''
    ? entry.name
    : firstText(entry.name, entry.title);
}

/** The entry's own image address, `stream_icon` else `cover`, or undefined when neither has text. */
export function entryImageOf(entry: CatalogueEntry): string | undefined {
  return firstText(entry.stream_icon, entry.cover) || undefined;
}

/**
 * The entries of one category in their order, in one pass. Also fails on an element that
 * is not a record, so a section answer is checked while it is filtered.
 */
export function entriesOfCategory(entries: readonly CatalogueEntry[], categoryId: string): CatalogueEntry[] {
  const found: CatalogueEntry[] = [];
  // Numbers are compared as numbers when the identifier is a number's own text form, so
  // that no text is made per entry.
  const asNumber = Number(categoryId);
  const numeric = categoryId !== '' && String(asNumber) === categoryId;
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    if (!isRecord(entry)) throw new Error(`Unexpected entry at position ${i} of the provider's answer`);
    const category = isSet(entry.category_id) ? entry.category_id : entry.id;
    const matches =
      typeof category === 'string'
        ? category === categoryId
        : typeof category === 'number'
          ? numeric && category === asNumber
          : textForm(category) === categoryId;
    if (matches) found.push(entry);
  }
  return found;
}

// The lower-case labels of a list, joined into texts of `LABEL_CHUNK_SIZE` labels each, one
// label per line, with the place where each label starts: a search is then a few `indexOf`
// scans instead of a test per entry. A chunk is made when a search first reaches it, so a
// section costs no time or memory for this until it is searched, and a search that finds its
// 300 entries early makes only the chunks it has read.
export const LABEL_CHUNK_SIZE = 8192;

interface LabelChunk {
  text: string;
  /** starts[i] is where the chunk's label i begins; starts[count] is the end of the text plus one. */
  starts: Int32Array;
}

const LABEL_SEPARATOR = '\n';
const labelChunksCache = new WeakMap<readonly CatalogueEntry[], LabelChunk[]>();

function lowerLabelOf(entry: unknown): string {
  return isRecord(entry) ? entryLabelOf(entry).toLowerCase() : '';
}

function labelChunkOf(entries: readonly CatalogueEntry[], chunks: LabelChunk[], index: number): LabelChunk {
  let chunk = chunks[index];
  if (!chunk) {
    const first = index * LABEL_CHUNK_SIZE;
    const labels = entries.slice(first, first + LABEL_CHUNK_SIZE).map(lowerLabelOf);
    const starts = new Int32Array(labels.length + 1);
    let offset = 0;
    for (let i = 0; i < labels.length; i++) {
      starts[i] = offset;
      offset += labels[i].length + 1;
    }
    starts[labels.length] = offset;
    chunk = { text: labels.join(LABEL_SEPARATOR), starts };
    chunks[index] = chunk;
  }
  return chunk;
}

/** The first `cap` entries whose lower-case label contains `search` in lower case. */
export function searchEntries(
  entries: readonly CatalogueEntry[],
  search: string,
  cap = VISIBLE_ITEMS_CAP,
): CatalogueEntry[] {
  if (search === '') return entries.length <= cap ? (entries as CatalogueEntry[]) : entries.slice(0, cap);
  const term = search.toLowerCase();
  const found: CatalogueEntry[] = [];
  if (term.includes(LABEL_SEPARATOR)) {
    // Such a term could span two lines of a joined text: test each label instead.
    for (const entry of entries) {
      if (lowerLabelOf(entry).includes(term)) {
        found.push(entry);
        if (found.length === cap) break;
      }
    }
    return found;
  }
  let chunks = labelChunksCache.get(entries);
  if (!chunks) {
    chunks = [];
    labelChunksCache.set(entries, chunks);
  }
  // Without the separator in the term, a match lies inside one label.
  for (let index = 0; index * LABEL_CHUNK_SIZE < entries.length && found.length < cap; index++) {
    const first = index * LABEL_CHUNK_SIZE;
    const { text, starts } = labelChunkOf(entries, chunks, index);
    const last = starts.length - 2;
    let label = 0;
    let from = 0;
    while (found.length < cap) {
      const at = text.indexOf(term, from);
      if (at < 0) break;
      // The last label that starts at or before the match.
      let high = last;
      while (label < high) {
        const middle = (label + high + 1) >> 1;
        if (starts[middle] <= at) label = middle;
        else high = middle - 1;
      }
      found.push(entries[first + label]);
      from = starts[label + 1];
      label++;
    }
  }
  return found;
}

export interface VisibleSources {
  currentView: ViewId;
  favorites: readonly unknown[];
  debouncedSearch: string;
  allItems: readonly CatalogueEntry[];
  categoryItems: readonly CatalogueEntry[];
}

/** The entries to show: favourites, the whole section while searching, else the category. */
export function selectVisibleItems({
  currentView,
  favorites,
  debouncedSearch,
  allItems,
  categoryItems,
}: VisibleSources): CatalogueEntry[] {
  if (currentView === 'favorites') {
    // A damaged stored favourite is kept in storage but not shown.
    const shown = favorites.filter(isRecord) as CatalogueEntry[];
    const term = debouncedSearch.toLowerCase();
    const found: CatalogueEntry[] = [];
    for (const entry of shown) {
      if (entryLabelOf(entry).toLowerCase().includes(term)) {
        found.push(entry);
        if (found.length === VISIBLE_ITEMS_CAP) break;
      }
    }
    return found;
  }
  return searchEntries(debouncedSearch !== '' ? allItems : categoryItems, debouncedSearch);
}

/** What an empty list says, by view and search. */
export function emptyListText(currentView: ViewId, debouncedSearch: string): string {
  if (debouncedSearch === '') return EMPTY_CATEGORY_TEXT;
  switch (currentView) {
    case 'vod':
      return 'o titulo não é um filme';
    case 'series':
      return 'o titulo não é uma série';
    case 'live':
      return 'o titulo não é um canal';
    default:
      return EMPTY_CATEGORY_TEXT;
  }
}

export const SECTION_TITLES: Partial<Record<ViewId, string>> = {
  live: 'TV ao Vivo',
  vod: 'Filmes',
  series: 'Séries',
  favorites: 'Favoritos',
};

import { describe, expect, it } from 'vitest';
import type { CatalogueEntry, Category } from '../provider/types';
import { HOSTILE_VALUES } from '../test-hostile-values';
import {
  ICON_PLACEHOLDER,
  POSTER_ERROR_PLACEHOLDER,
  POSTER_PLACEHOLDER,
  LABEL_CHUNK_SIZE,
  VISIBLE_ITEMS_CAP,
  categoryIdOf,
  categoryLabelOf,
  emptyListText,
  entriesOfCategory,
  entryImageOf,
  entryLabelOf,
  normalizeList,
  searchEntries,
  selectVisibleItems,
} from './listRules';
import type { ViewId } from './types';

describe('normalizeList', () => {
  const list = [{ a: 1 }];
  it.each<[string, unknown, unknown[]]>([
    ['a list as it is', list, list],
    ['an object by its values', { b: { n: 2 }, a: { n: 1 } }, [{ n: 2 }, { n: 1 }]],
    ['index keys first, ascending', { x: 'x', 10: 'ten', 2: 'two' }, ['two', 'ten', 'x']],
    ['null', null, []],
    ['a text', 'oops', []],
    ['a number', 42, []],
    ['undefined', undefined, []],
  ])('takes %s', (_, answer, expected) => {
    expect(normalizeList(answer)).toStrictEqual(expected);
  });

  it('returns the very list it was given', () => {
    expect(normalizeList(list)).toBe(list);
  });
});

describe('category membership', () => {
  it.each([
    [{ category_id: 3, category_name: 'A' }, '3'],
    [{ category_id: '3' }, '3'],
    [{ category_id: 0, id: 9 }, '9'],
    [{ id: 'x' }, 'x'],
  ])('category %j has identifier %j', (category, expected) => {
    expect(categoryIdOf(category)).toBe(expected);
  });

  it('matches numbers and text forms and falls back to the entry id', () => {
    const entries: CatalogueEntry[] = [
      { stream_id: 1, category_id: '2' },
      { stream_id: 2, category_id: 2 },
      { stream_id: 3, category_id: 1 },
      { stream_id: 4, id: 2 },
      { stream_id: 5, category_id: '', id: '2' },
    ];
    expect(entriesOfCategory(entries, '2').map((e) => e.stream_id)).toStrictEqual([1, 2, 4, 5]);
  });

  it.each<[unknown, string, boolean]>([
    [12, '12', true],
    [12, '012', false],
    [12, '12.0', false],
    [1.5, '1.5', true],
    ['012', '012', true],
    ['012', '12', false],
    [true, 'true', true],
  ])('category %j against the selection %j: %s', (category, selected, expected) => {
    const entry = { stream_id: 1, category_id: category } as CatalogueEntry;
    expect(entriesOfCategory([entry], selected)).toStrictEqual(expected ? [entry] : []);
  });

  it.each([null, 'text', 5, ['nested']])('fails on an element %j that is not a record', (element) => {
    expect(() =>
      entriesOfCategory([{ category_id: 1 }, element as unknown as CatalogueEntry], '1'),
    ).toThrow();
  });
});

describe('labels and images', () => {
  it.each([
    [{ name: 'N', title: 'T' }, 'N'],
    [{ name: '', title: 'T' }, 'T'],
    [{ title: 'T' }, 'T'],
    [{ name: 123 as unknown as string }, '123'],
    [{}, ''],
  ])('entry %j has label %j', (entry, expected) => {
    expect(entryLabelOf(entry)).toBe(expected);
  });

  it.each([
    [{ stream_icon: 'a.png', cover: 'b.png' }, 'a.png'],
    [{ stream_icon: '', cover: 'b.png' }, 'b.png'],
    [{ stream_icon: '' }, undefined],
  ])('entry %j has image %j', (entry, expected) => {
    expect(entryImageOf(entry)).toBe(expected);
  });

  it('builds the placeholders from the service address', () => {
    expect(POSTER_PLACEHOLDER('Ação & Cia')).toMatch(/\/300x450\.png\?text=A%C3%A7%C3%A3o%20%26%20Cia$/);
    expect(POSTER_ERROR_PLACEHOLDER).toMatch(/\/300x450\.png\?text=No\+Cover$/);
    expect(ICON_PLACEHOLDER).toMatch(/\/50x50\.png\?text=None$/);
    expect(new URL(ICON_PLACEHOLDER).origin).toBe(new URL(POSTER_ERROR_PLACEHOLDER).origin);
  });
});

describe('fields that hold no text', () => {
  const orElse = (text: string, fallback: string) => (text === '' ? fallback : text);

  it.each(HOSTILE_VALUES)('%s: labels and images show its text, else the next field', (_, value, text) => {
    expect(entryLabelOf({ name: value } as CatalogueEntry)).toBe(text);
    expect(entryLabelOf({ title: value } as CatalogueEntry)).toBe(text);
    expect(entryLabelOf({ name: value, title: 'Título' } as CatalogueEntry)).toBe(orElse(text, 'Título'));
    expect(categoryLabelOf({ category_name: value, name: 'Extras' } as Category)).toBe(
      orElse(text, 'Extras'),
    );
    expect(entryImageOf({ stream_icon: value, cover: 'c.png' } as CatalogueEntry)).toBe(
      orElse(text, 'c.png'),
    );
    expect(entryImageOf({ cover: value } as CatalogueEntry)).toBe(text || undefined);
    expect(POSTER_PLACEHOLDER(value)).toBe(POSTER_PLACEHOLDER(text));
  });

  it.each(HOSTILE_VALUES)('%s: categories, search and favourites go by its text', (_, value, text) => {
    expect(categoryIdOf({ category_id: value } as Category)).toBe(text);
    const odd = { stream_id: 1, category_id: value, name: value, title: 'Odd' } as CatalogueEntry;
    const plain: CatalogueEntry = { stream_id: 2, category_id: 1, name: 'Plain' };
    const entries = [odd, plain];
    expect(entriesOfCategory(entries, '1')).toStrictEqual([plain]);
    expect(entriesOfCategory(entries, text)).toStrictEqual([odd]);
    const term = orElse(text, 'Odd').toUpperCase();
    // Twice: once making the search's label texts, once reading them.
    expect(searchEntries(entries, term)).toStrictEqual([odd]);
    expect(searchEntries(entries, term)).toStrictEqual([odd]);
    const favorites = {
      currentView: 'favorites' as ViewId,
      favorites: entries,
      allItems: [],
      categoryItems: [],
    };
    expect(selectVisibleItems({ ...favorites, debouncedSearch: term })).toStrictEqual([odd]);
    expect(selectVisibleItems({ ...favorites, debouncedSearch: '' })).toStrictEqual(entries);
  });
});

function section(count: number, categories: number): CatalogueEntry[] {
  return Array.from({ length: count }, (_, i) => ({
    stream_id: i + 1,
    name: i % 3 === 0 ? `Ação ${i}` : `Acao Film ${i}`,
    category_id: (i % categories) + 1,
  }));
}

describe('visible items', () => {
  const all = section(1200, 4);
  const firstCategory = entriesOfCategory(all, '1');
  const base = { currentView: 'vod' as ViewId, favorites: [], debouncedSearch: '', allItems: all };

  it('shows the first 300 of a category of 450, in order', () => {
    const big = section(450, 1);
    const shown = selectVisibleItems({ ...base, allItems: big, categoryItems: big });
    expect(shown).toHaveLength(VISIBLE_ITEMS_CAP);
    expect(shown[0]).toBe(big[0]);
    expect(shown[299]).toBe(big[299]);
  });

  it('searches the whole section, in any letter case, while a search is active', () => {
    const shown = selectVisibleItems({ ...base, categoryItems: firstCategory, debouncedSearch: 'FILM 1' });
    const expected = all.filter((e) => String(e.name).toLowerCase().includes('film 1')).slice(0, 300);
    expect(shown).toStrictEqual(expected);
    expect(new Set(shown.map((e) => e.category_id)).size).toBe(4);
  });

  it.each([
    ['acao', (e: CatalogueEntry) => String(e.name).startsWith('Acao')],
    ['ação', (e: CatalogueEntry) => String(e.name).startsWith('Ação')],
    ['AÇÃO', (e: CatalogueEntry) => String(e.name).startsWith('Ação')],
  ])('does not fold accents: %s', (term, matches) => {
    const shown = selectVisibleItems({ ...base, categoryItems: [], debouncedSearch: term });
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.every(matches)).toBe(true);
  });

  it.each(['a', 'ab', 'b\nc', 'c', 'x', 'lo w', 'é', 'É', ' ', 'abc\n', 'zz'])(
    'finds for %j exactly what a test of every label finds',
    (term) => {
      const labels = ['ab', 'b', 'c', 'ab\ncd', '', 'É tudo', 'lo w', 'abc', 'xab', 'c', 'ABC'];
      const entries: CatalogueEntry[] = labels.map((name, i) => ({ stream_id: i, name }));
      entries.push({ stream_id: 99 }, { stream_id: 100, title: 'Cx' });
      const expected = entries.filter((e) => entryLabelOf(e).toLowerCase().includes(term.toLowerCase()));
      expect(searchEntries(entries, term)).toStrictEqual(expected);
      expect(searchEntries(entries, term, 2)).toStrictEqual(expected.slice(0, 2));
    },
  );

  it('finds across a section of several label chunks what a test of every label finds', () => {
    const size = LABEL_CHUNK_SIZE * 2 + 17;
    const entries: CatalogueEntry[] = Array.from({ length: size }, (_, i) =>
      i % 11 === 5 ? { stream_id: i } : { stream_id: i, name: `Canal ${i}${i % 3 ? ' Açúcar' : ''}` },
    );
    // Labels on both sides of each chunk's edge.
    const edge = LABEL_CHUNK_SIZE;
    for (const term of [
      'canal',
      `canal ${edge - 1}`,
      `canal ${edge}`,
      `${edge * 2}`,
      'AÇÚCAR',
      '9 a',
      'zz',
    ]) {
      const expected = entries.filter((e) => entryLabelOf(e).toLowerCase().includes(term.toLowerCase()));
      for (const cap of [VISIBLE_ITEMS_CAP, size]) {
        // Twice: the first search makes the chunks it reads, the second reuses them.
        expect(searchEntries(entries, term, cap)).toStrictEqual(expected.slice(0, cap));
        expect(searchEntries(entries, term, cap)).toStrictEqual(expected.slice(0, cap));
      }
    }
  });

  it('counts spaces in the search', () => {
    expect(searchEntries([{ name: 'Ab c' }, { name: 'Abc' }], 'b c')).toStrictEqual([{ name: 'Ab c' }]);
  });

  it('shows the favourites in their order in the favourites view, filtered and without damaged ones', () => {
    const favorites = [{ stream_id: 9, name: 'Zeta' }, null, { series_id: 3, name: 'Alpha zeta' }, { id: 1 }];
    const view = { ...base, currentView: 'favorites' as ViewId, categoryItems: firstCategory, favorites };
    expect(selectVisibleItems(view)).toStrictEqual([favorites[0], favorites[2], favorites[3]]);
    expect(selectVisibleItems({ ...view, debouncedSearch: 'ZETA' })).toStrictEqual([
      favorites[0],
      favorites[2],
    ]);
  });

  it.each<[ViewId, string, string]>([
    ['vod', '', 'Nenhum item encontrado nesta categoria.'],
    ['vod', 'x', 'o titulo não é um filme'],
    ['series', 'x', 'o titulo não é uma série'],
    ['live', 'x', 'o titulo não é um canal'],
    ['favorites', 'x', 'Nenhum item encontrado nesta categoria.'],
    ['favorites', '', 'Nenhum item encontrado nesta categoria.'],
  ])('the empty text of %s with search %j is %j', (view, search, text) => {
    expect(emptyListText(view, search)).toBe(text);
  });
});

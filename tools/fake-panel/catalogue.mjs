// Accounts and the deterministic catalogue of the fake panel. Every answer body is
// built once per panel and kept as bytes, so even a section of a few hundred thousand
// entries answers at the speed of a socket write.

export const ACCOUNTS = [
  { username: 'demo', password: 'secret', status: 'Active' },
  { username: 'expired', password: 'secret', status: 'Expired' },
  { username: 'spaced', password: 'p a@s/s+w:rd', status: 'Active' },
];

export const DEFAULT_SIZES = { live: 12, vod: 15, series: 6 };

// Few words, so a search for one of them finds a known share of a big section; some
// carry accents, so a search typed without them finds nothing.
const WORDS = [
  'Amor',
  'Guerra',
  'Noite',
  'Cidade',
  'Mar',
  'Fogo',
  'Estrela',
  'Sombra',
  'Rio',
  'Sol',
  'Lua',
  'Tempo',
  'Vida',
  'Ouro',
  'Caminho',
  'Segredo',
  'Ação',
  'Coração',
  'Lenda',
  'Vento',
  'Montanha',
  'Inverno',
  'Verão',
  'Destino',
];

const GENRES = {
  live: ['Notícias', 'Esportes', 'Filmes 24h', 'Infantil', 'Música', 'Documentários'],
  vod: ['Ação', 'Comédia', 'Drama', 'Terror', 'Ficção Científica', 'Romance'],
  series: ['Drama', 'Comédia', 'Documentários', 'Animação', 'Policial', 'Suspense'],
};

const ID_BASE = { live: 10_000, vod: 1_000_000, series: 5_000_000 };
const EPISODE_ID_BASE = 70_000_000;

export const NOT_FOUND_IMAGE = '/images/missing.png';

/** `{ live, vod, series }` entry counts from the `catalogueSize` option. */
export function resolveSizes(catalogueSize) {
  if (catalogueSize === undefined || catalogueSize === null) return { ...DEFAULT_SIZES };
  const check = (value, name) => {
    if (!Number.isInteger(value) || value < 0)
      throw new TypeError(`catalogueSize ${name} must be a whole number`);
    return value;
  };
  if (typeof catalogueSize === 'number') {
    const n = check(catalogueSize, 'size');
    return { live: n, vod: n, series: n };
  }
  if (typeof catalogueSize !== 'object') throw new TypeError('catalogueSize must be a number or an object');
  const sizes = { ...DEFAULT_SIZES };
  for (const section of Object.keys(DEFAULT_SIZES)) {
    if (catalogueSize[section] !== undefined) sizes[section] = check(catalogueSize[section], section);
  }
  return sizes;
}

function categoryCount(size) {
  if (size <= 20) return Math.min(4, Math.max(1, size));
  if (size <= 1000) return 12;
  return 36;
}

function categoryName(section, k) {
  const genres = GENRES[section];
  const round = Math.floor(k / genres.length);
  return round === 0 ? genres[k % genres.length] : `${genres[k % genres.length]} ${round + 1}`;
}

function entryName(i) {
  return `${WORDS[i % WORDS.length]} ${WORDS[(i * 7 + 3) % WORDS.length]} ${i + 1}`;
}

// Category identifiers come as numbers in the live section (entries name them as text),
// as text in the films section (entries name them as numbers) and as text on both sides
// in the series section, as real panels mix them.
function categoryIdForms(section, k) {
  const n = k + 1;
  if (section === 'live') return { own: n, inEntry: String(n) };
  if (section === 'vod') return { own: String(n), inEntry: n };
  return { own: String(n), inEntry: String(n) };
}

function imageFor(base, section, i, id) {
  if (i % 5 === 4) return ''; // no image
  if (i === 2) return base + NOT_FOUND_IMAGE; // an image that fails to load
  return `${base}/images/${section}/${id}.png`;
}

function buildCategories(section, size) {
  const count = categoryCount(size);
  const list = [];
  for (let k = 0; k < count; k++) {
    list.push({
      category_id: categoryIdForms(section, k).own,
      category_name: categoryName(section, k),
      parent_id: 0,
    });
  }
  return list;
}

function buildEntries(section, size, base) {
  const count = categoryCount(size);
  const list = new Array(size);
  const added = 1_700_000_000;
  for (let i = 0; i < size; i++) {
    const id = ID_BASE[section] + i + 1;
    const category_id = categoryIdForms(section, i % count).inEntry;
    const name = entryName(i);
    if (section === 'live') {
      list[i] = {
        num: i + 1,
        name,
        stream_type: 'live',
        stream_id: id,
        stream_icon: imageFor(base, section, i, id),
        category_id,
        added: String(added + i),
      };
    } else if (section === 'vod') {
      const container_extension = i % 7 === 6 ? 'mkv' : 'mp4';
      list[i] = {
        num: i + 1,
        name,
        stream_type: 'movie',
        stream_id: id,
        stream_icon: imageFor(base, section, i, id),
        rating: String((i % 10) + 0.5),
        category_id,
        container_extension,
        added: String(added + i),
      };
    } else {
      list[i] = {
        num: i + 1,
        name,
        series_id: id,
        cover: imageFor(base, section, i, id),
        plot: `Uma história de ${name}.`,
        category_id,
        rating: String(i % 10),
      };
    }
  }
  // One film without a category: it names its category through its own `id`.
  if (section === 'vod' && size > 1) {
    const last = list[size - 1];
    delete last.category_id;
    last.id = count > 1 ? 2 : 1;
  }
  return list;
}

function seasonPlan(index) {
  // The first series has seasons 1, 2 and 10, keyed out of order as some panels send them.
  if (index === 0)
    return [
      [10, 1],
      [2, 2],
      [1, 3],
    ];
  const seasons = (index % 3) + 1;
  const plan = [];
  for (let s = seasons; s >= 1; s--) plan.push([s, 2 + (index % 2)]);
  return plan;
}

function episode(base, seriesIndex, seriesName, season, num) {
  const id = String(EPISODE_ID_BASE + seriesIndex * 1000 + season * 50 + num);
  const untitled = seriesIndex === 0 && season === 1 && num === 3;
  const withImage = num % 2 === 1;
  return {
    id,
    episode_num: num,
    title: untitled
      ? ''
      : `${seriesName} - S${String(season).padStart(2, '0')}E${String(num).padStart(2, '0')}`,
    container_extension: seriesIndex === 0 && season === 2 && num === 2 ? 'mkv' : 'mp4',
    info: withImage
      ? { movie_image: `${base}/images/episode/${id}.png`, duration_secs: 30, duration: '00:00:30' }
      : { duration_secs: 30, duration: '00:00:30' },
    season,
  };
}

/** The JSON text of `get_series_info`, with its season keys in the order of the plan. */
export function seriesInfoBody(catalogue, seriesId) {
  const index = /^\d{1,12}$/.test(seriesId ?? '') ? Number(seriesId) - ID_BASE.series - 1 : -1;
  const entry = index >= 0 ? catalogue.series.entries[index] : undefined;
  if (!entry) {
    return JSON.stringify({ seasons: [], info: [], episodes: [] });
  }
  const plan = seasonPlan(index);
  const seasons = plan
    .map(([season, count]) => ({ season_number: season, name: `Temporada ${season}`, episode_count: count }))
    .sort((a, b) => a.season_number - b.season_number);
  const info = {
    name: entry.name,
    cover: entry.cover,
    plot: entry.plot,
    category_id: entry.category_id,
    rating: entry.rating,
  };
  // Written by hand: an object with integer-like keys would be re-ordered by JSON.stringify.
  const episodes = plan
    .map(([season, count]) => {
      const list = [];
      for (let n = 1; n <= count; n++) list.push(episode(catalogue.base, index, entry.name, season, n));
      return `${JSON.stringify(String(season))}:${JSON.stringify(list)}`;
    })
    .join(',');
  return `{"seasons":${JSON.stringify(seasons)},"info":${JSON.stringify(info)},"episodes":{${episodes}}}`;
}

/** Builds the catalogue of a panel whose address is `base`. */
export function buildCatalogue(base, sizes) {
  const catalogue = { base, sizes };
  for (const section of ['live', 'vod', 'series']) {
    const categories = buildCategories(section, sizes[section]);
    const entries = buildEntries(section, sizes[section], base);
    catalogue[section] = {
      categories,
      entries,
      categoriesBody: Buffer.from(JSON.stringify(categories)),
      entriesBody: Buffer.from(JSON.stringify(entries)),
      byCategory: new Map(), // category id text -> body bytes, filled on demand
    };
  }
  return catalogue;
}

/** The body of one section's entries, all or those of one category (text comparison). */
export function entriesBody(sectionData, categoryId) {
  if (categoryId === undefined) return sectionData.entriesBody;
  let body = sectionData.byCategory.get(categoryId);
  if (!body) {
    body = Buffer.from(
      JSON.stringify(
        sectionData.entries.filter(
          (e) => e.category_id !== undefined && String(e.category_id) === categoryId,
        ),
      ),
    );
    if (sectionData.byCategory.size < 200) sectionData.byCategory.set(categoryId, body);
  }
  return body;
}

export function findAccount(username, password) {
  return ACCOUNTS.find((a) => a.username === username && a.password === password);
}

/** The login answer for the given credentials. */
export function loginBody(username, password, { host, port }) {
  const account = findAccount(username, password);
  if (!account) return JSON.stringify({ user_info: { auth: 0 } });
  const now = 1_765_000_000;
  return JSON.stringify({
    user_info: {
      username: account.username,
      message: 'Welcome to the fake panel',
      auth: 1,
      status: account.status,
      exp_date: String(account.status === 'Active' ? now + 365 * 86_400 : now - 86_400),
      is_trial: '0',
      active_cons: '0',
      created_at: String(now - 30 * 86_400),
      max_connections: '1',
      allowed_output_formats: ['m3u8', 'ts'],
    },
    server_info: {
      url: host,
      port: String(port),
      server_protocol: 'http',
      timezone: 'UTC',
      timestamp_now: now,
      time_now: '2025-12-06 05:46:40',
    },
  });
}

// The reference of the page benchmarks: the live or films section of the page written by hand,
// without React. The same two requests through axios's default instance, the same category
// filter, the same 300 cells in the same markup and stylesheet, the same debounced search as a
// plain `toLowerCase().includes` test of every label, and a click on a cell that records the
// play as the page records every play (the address sealed with the page's own code, the console
// line, the entry at the front of its recent list, the account's data written to local storage),
// hides the section and plays the entry in the same player markup, with hls.js and its defaults
// for a channel and the video element alone for a film. A channel whose start WebKitGTK leaves
// unfinished is mended as the page mends it, with the page's own stall watch.
//
// The page opens on a home of one card, after the page's login call. With `start=login` it
// opens, as the page does, on the page's login form: a submit logs in as the page does (the
// login call, the password sealed, the account list written) and shows the page's dashboard,
// whose card of the section opens it.
import axios from './axios.js';
import Hls from './hls.js';
import { sealSecret } from './secrets.js';
import { STALL_SEEKS, watchForStalls } from './stallWatch.js';

const DEBOUNCE_MS = 400;
const CAP = 300;
const POSTER_ERROR = 'https://placehold.co/300x450.png?text=No+Cover';

const query = new URLSearchParams(location.search);
const section = query.get('section') === 'vod' ? 'vod' : 'live';
let panel = query.get('panel');
let api = `${panel}/player_api.php`;
const credentials = { username: query.get('username'), password: query.get('password') };
const SECTION_NAME = { live: 'TV ao Vivo', vod: 'Filmes' }[section];
const RECENT_CAP = 10;
const RECENT_LIST = { live: 'recentChannels', vod: 'recentMovies' }[section];
const RECORDED_KIND = { live: 'channel', vod: 'movie' }[section];
const ACCOUNTS_KEY = 'yarelotv_accounts';
const history = {
  continueWatching: [],
  recentChannels: [],
  recentMovies: [],
  recentSeries: [],
  watchedEpisodes: [],
};

// The templates' indentation would give the cells and the player text nodes that the page's
// have not.
for (const template of document.querySelectorAll('template')) {
  const walker = document.createTreeWalker(template.content, NodeFilter.SHOW_TEXT);
  const blanks = [];
  while (walker.nextNode()) if (walker.currentNode.data.trim() === '') blanks.push(walker.currentNode);
  for (const blank of blanks) blank.remove();
}

const cloneOf = (id) => document.getElementById(id).content.firstElementChild.cloneNode(true);
const frame = document.getElementById('frame');
let home = document.getElementById('home');
const cellTemplate = document.getElementById('cell').content.firstElementChild;
const playerTemplate = document.getElementById('player').content.firstElementChild;

let entries = [];
let categoryEntries = [];
let shown = [];
let view = null;
let searchTimer;

const isSet = (value) =>
  value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
const labelOf = (entry) => {
  const label = isSet(entry.name) ? entry.name : entry.title;
  return typeof label === 'string' ? label : isSet(label) ? String(label) : '';
};
const asList = (answer) =>
  Array.isArray(answer) ? answer : answer && typeof answer === 'object' ? Object.values(answer) : [];

function cellOf(entry) {
  const cell = cellTemplate.cloneNode(true);
  const label = labelOf(entry);
  const image = cell.firstElementChild;
  image.alt = label;
  image.src = isSet(entry.stream_icon)
    ? entry.stream_icon
    : `https://placehold.co/300x450.png?text=${encodeURIComponent(label)}`;
  image.addEventListener('error', () => (image.src = POSTER_ERROR), { once: true });
  cell.children[1].textContent = label;
  return cell;
}

function show(list) {
  shown = list;
  const cells = [];
  for (let i = 0; i < list.length && i < CAP; i++) cells.push(cellOf(list[i]));
  view.querySelector('.items-grid').replaceChildren(...cells);
}

function search(text) {
  if (text === '') return show(categoryEntries);
  const term = text.toLowerCase();
  const found = [];
  for (const entry of entries) {
    if (labelOf(entry).toLowerCase().includes(term)) {
      found.push(entry);
      if (found.length === CAP) break;
    }
  }
  show(found);
}

function streamOf(entry) {
  const id = isSet(entry.stream_id) ? entry.stream_id : entry.id;
  const path = `${credentials.username}/${credentials.password}/${id}`;
  if (section === 'live') return `${panel}/live/${path}.m3u8`;
  return `${panel}/movie/${path}.${isSet(entry.container_extension) ? entry.container_extension : 'mp4'}`;
}

const idOf = (entry) => String(isSet(entry.stream_id) ? entry.stream_id : entry.id);

async function play(entry) {
  const src = streamOf(entry);
  const sealed = await sealSecret(src);
  const label = labelOf(entry);
  console.log(`[HISTORY] Recording ${RECORDED_KIND}: ${label}`);
  const record = { ...entry, url: sealed, title: label, name: label, last_played: Date.now() };
  history[RECENT_LIST] = [record, ...history[RECENT_LIST].filter((r) => idOf(r) !== idOf(entry))].slice(
    0,
    RECENT_CAP,
  );
  showPlayer(entry, src);
  localStorage.setItem(`yarelotv_data_${credentials.username}`, JSON.stringify({ favorites: [], history }));
}

function showPlayer(entry, src) {
  const player = playerTemplate.cloneNode(true);
  player.querySelector('span').textContent = labelOf(entry);
  const video = player.querySelector('video');
  frame.style.display = 'none';
  frame.after(player);
  let hls = null;
  let stopStallWatch = () => {};
  if (src.toLowerCase().includes('.m3u8') && Hls.isSupported()) {
    hls = new Hls();
    stopStallWatch = watchForStalls(video, (position, stallsInARow) => {
      if (stallsInARow <= STALL_SEEKS) video.currentTime = position;
      else hls.recoverMediaError();
    });
    hls.loadSource(src);
    hls.attachMedia(video);
    hls.on(Hls.Events.MANIFEST_PARSED, () => video.play().catch(() => {}));
  } else {
    video.src = src;
    video.onloadedmetadata = () => video.play().catch(() => {});
  }
  player.querySelector('svg').addEventListener('click', () => {
    stopStallWatch();
    hls?.destroy();
    player.remove();
    frame.style.display = 'block';
  });
}

async function enter() {
  entries = [];
  categoryEntries = [];
  if (!view) {
    view = cloneOf('section');
    view.querySelector('.sidebar-header svg').addEventListener('click', leave);
    view.querySelector('.section-name').textContent = SECTION_NAME;
    view.querySelector('.items-grid').addEventListener('click', (event) => {
      const cell = event.target.closest('.grid-item');
      if (cell) play(shown[Array.prototype.indexOf.call(cell.parentNode.children, cell)]);
    });
    view.querySelector('input').addEventListener('input', (event) => {
      clearTimeout(searchTimer);
      searchTimer = setTimeout(() => search(event.target.value), DEBOUNCE_MS);
    });
  }
  view.querySelector('.sidebar .list-container').replaceChildren();
  view.querySelector('input').value = '';
  view
    .querySelector('.items-grid')
    .replaceChildren(document.getElementById('spinner').content.cloneNode(true));
  home.remove();
  frame.append(view);

  const categories = asList(
    (await axios.get(api, { params: { ...credentials, action: `get_${section}_categories` } })).data,
  );
  entries = asList(
    (await axios.get(api, { params: { ...credentials, action: `get_${section}_streams` } })).data,
  );
  const first = categories.length
    ? String(isSet(categories[0].category_id) ? categories[0].category_id : categories[0].id)
    : null;
  categoryEntries = [];
  for (const entry of entries) {
    const category = isSet(entry.category_id) ? entry.category_id : entry.id;
    if ((typeof category === 'string' ? category : String(category)) === first) categoryEntries.push(entry);
  }
  view.querySelector('.sidebar .list-container').replaceChildren(
    ...categories.map((category, index) => {
      const item = document.createElement('div');
      item.className = index === 0 ? 'list-item active' : 'list-item';
      item.textContent = isSet(category.category_name) ? category.category_name : category.name;
      return item;
    }),
  );
  show(categoryEntries);
}

// Back to the dashboard: the section's lists stay until the next entry, as in the page.
function leave() {
  view.remove();
  frame.append(home);
}

// The login call and the password sealed as the page stores it, which makes the page key.
async function logIn() {
  await axios.get(api, { params: credentials });
  return sealSecret(credentials.password);
}

/** The page's dashboard of the account `name`, its card of the section opening the section. */
function dashboard(name) {
  const view = cloneOf('dashboard');
  view.querySelector('.avatar').textContent = Array.from(name)[0]?.toUpperCase() ?? '';
  view.querySelector('.user-info > div:last-child > div').textContent = name;
  const cards = Array.from(view.querySelectorAll('.category-card'));
  cards
    .find((card) => card.querySelector('h3').textContent === SECTION_NAME)
    .addEventListener('click', enter);
  return view;
}

if (query.get('start') === 'login') {
  const login = cloneOf('login');
  frame.replaceWith(login);
  const form = login.querySelector('form');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const [name, url, username, password] = Array.from(
      form.querySelectorAll('input'),
      (input) => input.value,
    );
    panel = url;
    api = `${panel}/player_api.php`;
    Object.assign(credentials, { username, password });
    const sealed = await logIn();
    const account = { id: String(Date.now()), name, profileImage: '', url, username, password: sealed };
    localStorage.setItem(ACCOUNTS_KEY, JSON.stringify([account]));
    home = dashboard(name || username);
    frame.replaceChildren(home);
    login.replaceWith(frame);
  });
} else {
  // Logged in as the page is before its first load: the same call has warmed the connection
  // and the library's code.
  await logIn();
  home.querySelector('.category-card h3').textContent = SECTION_NAME;
  home.querySelector('.category-card').addEventListener('click', enter);
}
document.body.dataset.ready = 'true';

// The reference of the catalogue benchmark: the live section of the page written by hand,
// without React. The same two requests through axios's default instance, the same category
// filter, the same 300 cells in the same markup and stylesheet, and the same debounced search
// over the same index of lower-case labels.
import axios from './axios.js';

const DEBOUNCE_MS = 400;
const CAP = 300;
const POSTER_ERROR = 'https://placehold.co/300x450.png?text=No+Cover';

const query = new URLSearchParams(location.search);
const api = `${query.get('panel')}/player_api.php`;
const credentials = { username: query.get('username'), password: query.get('password') };

const frame = document.getElementById('frame');
const home = document.getElementById('home');
const cellTemplate = document.getElementById('cell').content.firstElementChild;

let entries = [];
let categoryEntries = [];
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
  const cells = [];
  for (let i = 0; i < list.length && i < CAP; i++) cells.push(cellOf(list[i]));
  view.querySelector('.items-grid').replaceChildren(...cells);
}

// The same search as the page's: the lower-case labels joined into texts of 8192 labels, one
// a line, made when a search first reaches them, each scanned with `indexOf`.
const CHUNK = 8192;
let chunks = [];

function chunkOf(index) {
  let chunk = chunks[index];
  if (!chunk) {
    const labels = entries.slice(index * CHUNK, (index + 1) * CHUNK).map((e) => labelOf(e).toLowerCase());
    const starts = new Int32Array(labels.length + 1);
    let offset = 0;
    for (let i = 0; i < labels.length; i++) {
      starts[i] = offset;
      offset += labels[i].length + 1;
    }
    starts[labels.length] = offset;
    chunk = { text: labels.join('\n'), starts };
    chunks[index] = chunk;
  }
  return chunk;
}

function search(text) {
  if (text === '') return show(categoryEntries);
  const term = text.toLowerCase();
  const found = [];
  for (let index = 0; index * CHUNK < entries.length && found.length < CAP; index++) {
    const { text: joined, starts } = chunkOf(index);
    let label = 0;
    let from = 0;
    while (found.length < CAP) {
      const at = joined.indexOf(term, from);
      if (at < 0) break;
      let high = starts.length - 2;
      while (label < high) {
        const middle = (label + high + 1) >> 1;
        if (starts[middle] <= at) label = middle;
        else high = middle - 1;
      }
      found.push(entries[index * CHUNK + label]);
      from = starts[label + 1];
      label++;
    }
  }
  show(found);
}

async function enter() {
  entries = [];
  chunks = [];
  categoryEntries = [];
  if (!view) {
    view = document.getElementById('section').content.firstElementChild.cloneNode(true);
    view.querySelector('.sidebar-header svg').addEventListener('click', leave);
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
    (await axios.get(api, { params: { ...credentials, action: 'get_live_categories' } })).data,
  );
  entries = asList((await axios.get(api, { params: { ...credentials, action: 'get_live_streams' } })).data);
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

// Logged in as the page is before its first load: the same call has warmed the connection and
// the library's code.
await axios.get(api, { params: credentials });
home.querySelector('.category-card').addEventListener('click', enter);
document.body.dataset.ready = 'true';

// The reference of the catalogue benchmark: the live section of the page written by hand,
// without React. The same two requests through axios's default instance, the same category
// filter, the same 300 cells in the same markup and stylesheet, and the same debounced search
// as a plain `toLowerCase().includes` test of every label.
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

async function enter() {
  entries = [];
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

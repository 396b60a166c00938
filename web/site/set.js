// A set of images, fitted as `palvex fit -o DIR FILE...` fits them: one after another, each its
// own request; with "One palette for the whole set", the palette `--shared-palette` chooses
// first. A newer set (or a single image) makes the older one's answers unwanted. Its outputs
// and report go into one ZIP.
import { $, setLink, setState, showError } from './dom.js';
import { currentOptions, fieldProblem, inputWords, markFields, optionStatus, optionWords, showCommand } from './options.js';
import { clearResult } from './result.js';
import { dropAlternatives } from './alternatives.js';
import { replaceUrl, state } from './state.js';

// The command line's names of the outputs of a set, by format.
const SET_EXTENSIONS = { cmd: 'cmd', hex: 'hex', dec: 'dec', c: 'c' };
const SET_REPORT_NAME = 'report.json';

function setItem(name) {
  return [...$('set').children].find((item) => item.dataset.name === name);
}

function showSetItem(item, result) {
  item.dataset.state = result.state;
  const picture = item.querySelector('img');
  const caption = item.querySelector('.set-caption');
  if (result.state === 'done') {
    picture.src = result.url;
    picture.hidden = false;
    const figures = result.figures;
    caption.textContent = `${result.name}: ${figures.width} x ${figures.height}, ${figures.colors} ${figures.colors === 1 ? 'color' : 'colors'}, ${figures.bytes} of ${figures.budget} bytes`;
  } else if (result.state === 'error') {
    picture.hidden = true;
    caption.textContent = `${result.name}: ${result.error.trim()}`;
  } else {
    picture.hidden = true;
    caption.textContent = `${result.name}: fitting…`;
  }
}

export function clearSet() {
  ++state.tickets.set;
  for (const result of state.set ? state.set.results : []) if (result.url) URL.revokeObjectURL(result.url);
  state.set = null;
  $('set').replaceChildren();
  $('set-view').hidden = true;
  replaceUrl('zip', null);
  setLink($('download-zip'), null);
}

export function takeSet(files) {
  // The set is fitted with the options as they are now: a change still waiting adds nothing.
  clearTimeout(state.timers.options);
  state.workers.fit.cancel();
  clearSet();
  clearResult();
  dropAlternatives();
  state.input = null;
  ++state.tickets.fit;
  ++state.tickets.file;
  showError($('error'), '');
  $('input-view').hidden = true;
  $('input-caption').textContent = 'Input';
  $('file-name').textContent = `${files.length} images`;
  state.set = {
    files: files.map((file) => {
      const name = file.name || 'pasted image';
      return { id: ++state.inputCount, file, name, base: name.replace(/\.[^.]*$/, '') || 'image' };
    }),
    results: [],
  };
  $('set').replaceChildren(...state.set.files.map((file) => {
    const item = document.createElement('li');
    item.dataset.name = file.name;
    item.dataset.state = 'busy';
    const picture = document.createElement('img');
    picture.alt = `${file.name}, fitted`;
    picture.hidden = true;
    const caption = document.createElement('span');
    caption.className = 'set-caption';
    item.append(picture, caption);
    return item;
  }));
  $('set-view').hidden = false;
  fitSet();
}

export async function fitSet() {
  if (!state.set) return;
  const current = state.set;
  const ticket = ++state.tickets.set;
  for (const result of current.results) if (result.url) URL.revokeObjectURL(result.url);
  current.results = current.files.map((file) => ({ name: file.name, state: 'busy' }));
  current.results.forEach((result) => showSetItem(setItem(result.name), result));
  replaceUrl('zip', null);
  setLink($('download-zip'), null);
  const options = currentOptions();
  // The set's command line names every input; each file's own names its output as the set's
  // names it, so that the page's files are the command line's.
  const names = current.files.map((file) => file.name);
  const words = ['fit', ...optionWords(options), ...(names.some((name) => inputWords(name).length > 1) ? ['--'] : []), ...names];
  const outputs = current.files.map((file) => `${file.base}.${SET_EXTENSIONS[options.format]}`);
  const fileWords = current.files.map((file, index) => ['fit', ...optionWords(options), '-o', outputs[index], ...inputWords(file.name)]);
  setState('busy');
  $('status').textContent = options.shared
    ? `Choosing one palette for ${current.files.length} images…`
    : `Fitting ${current.files.length} images…`;
  const answer = await state.workers.fit.run({
    kind: 'set', words, fileWords, size: options.size,
    files: current.files.map((file) => ({ inputId: `set-${file.id}`, name: file.name, file: file.file })),
  }, [], (index, fitted) => {
    if (ticket !== state.tickets.set) return;
    const result = current.results[index];
    const file = current.files[index];
    if (fitted.ok) {
      const written = JSON.parse(fitted.json).files[0].result;
      Object.assign(result, {
        state: 'done', text: fitted.text, output: outputs[index], figures: { ...written },
        url: URL.createObjectURL(new Blob([fitted.png], { type: 'image/png' })),
      });
    } else {
      Object.assign(result, { state: 'error', error: fitted.pageError || fitted.error });
    }
    showSetItem(setItem(file.name), result);
    $('status').textContent = `Fitted ${index + 1} of ${current.files.length} images…`;
  });
  if (answer.stale || ticket !== state.tickets.set) return;
  showCommand(words);
  if (!answer.ok) {
    const refused = fieldProblem(answer);
    markFields(refused ? { [refused[0]]: refused[1] } : {});
    const error = refused ? refused[1] : (answer.pageError || answer.error).trim();
    for (const result of current.results) {
      if (result.state !== 'busy') continue;
      Object.assign(result, { state: 'error', error: refused ? 'not fitted, see the options' : error });
      showSetItem(setItem(result.name), result);
    }
    $('status').textContent = refused ? optionStatus('the set', ...refused) : `No result for the set: ${error}`;
    setState('error');
    return;
  }
  markFields({});
  const written = current.results.filter((result) => result.state === 'done').length;
  // PalvexZip: stored-zip.js, a classic script that the tests also require under Node.
  const zip = PalvexZip.storedZip(setZipFiles(current, answer.json));
  setLink($('download-zip'), replaceUrl('zip', new Blob([zip], { type: 'application/zip' })), 'palvex-set.zip');
  $('status').textContent = `Fitted ${written} of ${current.files.length} images${written < current.files.length ? `, ${current.files.length - written} failed` : ''}.`;
  setState(written ? 'done' : 'error');
}

// The files of the set's ZIP: each output named as the command line names it, the report for
// programs as `palvex fit --json` writes it for the set (the engine's), and which palvex and
// libraries made them.
function setZipFiles(current, report) {
  const files = current.results.filter((result) => result.state === 'done')
    .map((result) => ({ name: result.output, bytes: result.text }));
  files.push({ name: SET_REPORT_NAME, bytes: report });
  files.push({ name: 'made-by.txt', bytes: `${$('about').textContent}\n` });
  return files;
}

// A set of images, fitted as `palvex fit -o DIR FILE...` fits them: one after another, each its
// own request; with "One palette for the whole set", the palette `--shared-palette` chooses
// first. A newer set (or a single image) makes the older one's answers unwanted. Its outputs
// and report go into one ZIP.
import { $, setLink, setState, showError } from './dom.js';
import { FIELDS, currentOptions, markFields, optionProblems, optionStatus } from './options.js';
import { clearResult } from './result.js';
import { dropAlternatives } from './alternatives.js';
import { setReport } from './set-report.js';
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
    const facts = result.facts;
    caption.textContent = `${result.name}: ${facts.result_width} x ${facts.result_height}, ${facts.result_colors} ${facts.result_colors === '1' ? 'color' : 'colors'}, ${facts.bytes} of ${facts.budget} bytes`;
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
  options.output = '';
  const problems = optionProblems(options);
  markFields(problems);
  const wrong = FIELDS.find((name) => problems[name]);
  if (wrong) {
    state.workers.fit.cancel();
    // No file is fitted with options the command line refuses: none stays "fitting".
    current.results = current.files.map((file) => ({ name: file.name, state: 'error', error: 'not fitted, see the options' }));
    current.results.forEach((result) => showSetItem(setItem(result.name), result));
    $('status').textContent = optionStatus('the set', wrong, problems[wrong]);
    setState('error');
    return;
  }
  setState('busy');
  const shared = $('shared-palette').checked;
  current.palette = null;
  if (shared) {
    $('status').textContent = `Choosing one palette for ${current.files.length} images…`;
    const answer = await state.workers.fit.run({
      kind: 'shared', options,
      files: current.files.map((file) => ({ inputId: `shared-${file.id}`, name: file.name, file: file.file })),
    });
    if (answer.stale || ticket !== state.tickets.set) return;
    if (!answer.ok) {
      const error = answer.pageError || answer.error;
      current.results = current.files.map((file) => ({ name: file.name, state: 'error', error, facts: answer.facts || {} }));
      current.results.forEach((result) => showSetItem(setItem(result.name), result));
      $('status').textContent = `No palette for the set: ${error.trim()}`;
      setState('error');
      return;
    }
    current.palette = answer.text;
  }
  for (const [index, file] of current.files.entries()) {
    $('status').textContent = `Fitting ${file.name} (${index + 1} of ${current.files.length})…`;
    const request = {
      kind: 'fit', inputId: `set-${file.id}`, name: file.name, file: file.file,
      options: {
        ...options,
        output: `${file.base}.${SET_EXTENSIONS[options.format]}`,
        'shared-palette': current.palette || '',
      },
    };
    const answer = await state.workers.fit.run(request);
    if (answer.stale || ticket !== state.tickets.set) return;
    const result = current.results[index];
    result.facts = answer.facts || {};
    if (answer.ok) {
      Object.assign(result, {
        state: 'done', text: answer.text, output: request.options.output,
        url: URL.createObjectURL(new Blob([answer.png], { type: 'image/png' })),
      });
    } else {
      Object.assign(result, { state: 'error', error: answer.pageError || answer.error });
    }
    showSetItem(setItem(file.name), result);
  }
  const written = current.results.filter((result) => result.state === 'done').length;
  // PalvexZip: stored-zip.js, a classic script that the tests also require under Node.
  const zip = PalvexZip.storedZip(setZipFiles(current, options));
  setLink($('download-zip'), replaceUrl('zip', new Blob([zip], { type: 'application/zip' })), 'palvex-set.zip');
  $('status').textContent = `Fitted ${written} of ${current.files.length} images${written < current.files.length ? `, ${current.files.length - written} failed` : ''}.`;
  setState(written ? 'done' : 'error');
}

// The files of the set's ZIP: each output named as the command line names it, the report for
// programs as `palvex fit --json` writes it, and which palvex and libraries made them.
function setZipFiles(current, options) {
  const files = current.results.filter((result) => result.state === 'done')
    .map((result) => ({ name: result.output, bytes: result.text }));
  files.push({ name: SET_REPORT_NAME, bytes: setReport(current, options) });
  files.push({ name: 'made-by.txt', bytes: `${$('about').textContent}\n` });
  return files;
}

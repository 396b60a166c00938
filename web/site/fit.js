// Fitting the image given: one request to the engine with the options as they are, its answer
// shown unless a newer request was made meanwhile; and fitting again as the options change.
import { $, setState, showError, setLink } from './dom.js';
import { currentOptions, fieldProblem, fitWords, markField, markFields, optionStatus, showCommand } from './options.js';
import { COMMAND_BYTES, clearResult, paletteOf, resultFigures, scalePreview, showInput, showSummary } from './result.js';
import { showAlternatives } from './alternatives.js';
import { fitSet } from './set.js';
import { replaceUrl, state } from './state.js';

export async function fit() {
  if (!state.input) return;
  const current = state.input;
  const ticket = ++state.tickets.fit;
  const options = currentOptions();
  const words = fitWords(options, current.name);
  setState('busy');
  $('status').textContent = `Fitting ${current.name}…`;
  const request = { kind: 'fit', inputId: current.id, name: current.name, words, size: options.size };
  if (current.rgba) Object.assign(request, { rgba: current.rgba, width: current.width, height: current.height });
  else request.file = current.file;
  const answer = await state.workers.fit.run(request);
  if (answer.stale || ticket !== state.tickets.fit || current !== state.input) return;
  if (answer.input) showInput(current, answer.input);
  if (!answer.ok) {
    clearResult();
    showCommand(words);
    const refused = fieldProblem(answer);
    markFields(refused ? { [refused[0]]: refused[1] } : {});
    if (refused) {
      showError($('error'), '');
      $('status').textContent = optionStatus(current.name, ...refused);
    } else {
      showError($('error'), answer.pageError || answer.error);
      $('status').textContent = `No result for ${current.name}.`;
    }
    setState('error');
    return;
  }
  markFields({});
  showCommand(words);
  showError($('error'), '');
  $('output').textContent = answer.text;
  $('report').textContent = answer.warnings + answer.report;
  const pngUrl = replaceUrl('result', new Blob([answer.png], { type: 'image/png' }));
  for (const id of ['preview', 'preview-actual']) {
    $(id).src = pngUrl;
    $(id).hidden = false;
  }
  await $('preview').decode().catch(() => {});
  if (ticket !== state.tickets.fit) return;
  scalePreview();
  setLink($('download-png'), pngUrl, `${current.base}_fitted.png`);
  setLink($('download-text'), replaceUrl('text', new Blob([answer.text], { type: 'text/plain' })),
    options.output);
  $('copy').disabled = false;
  const figures = resultFigures(answer.json);
  showSummary(figures, paletteOf(answer.png));
  showAlternatives(current, options, answer, takeAlternative);
  const over = figures && figures.used > COMMAND_BYTES;
  if (over) document.body.dataset.over = 'true';
  $('status').textContent = over
    ? `${current.name}: made within the budget, but ${figures.used} bytes are more than the ${COMMAND_BYTES} one command carries.`
    : `Fitted ${current.name}.`;
  window.palvexTimings.shown = performance.now();
  window.palvexTimings.engineMs = answer.engineMs;
  setState('done');
}

// Takes a candidate: its size and colors into their fields, and the fit made anew with them,
// so that the output is what `palvex fit --size WxH --colors N` writes.
function takeAlternative(alternative) {
  $('size').value = `${alternative.width}x${alternative.height}`;
  $('colors').value = String(alternative.colors);
  markField('size', '');
  markField('colors', '');
  clearTimeout(state.timers.options);
  fit();
}

// Options change the result as they are typed; a burst of keystrokes makes one fit.
export function optionsChanged() {
  clearTimeout(state.timers.options);
  state.timers.options = setTimeout(() => (state.set ? fitSet() : fit()), 150);
}

// The sizes the automatic choice considered, as thumbnails under the result: each a button
// that takes that size and those colors.
import { $ } from './dom.js';
import { state } from './state.js';

// A thumbnail's longest side in CSS pixels: enlarged the most whole times within it.
const THUMBNAIL_SIDE = 64;

// What the candidates depend on: the input and the options but size, colors and format.
function alternativesKey(current, options) {
  const { size, colors, format, output, ...rest } = options;
  return JSON.stringify([current.id, rest]);
}

function alternativeLabel(a) {
  return `${a.width}x${a.height}, ${a.colorsUsed} color${a.colorsUsed === 1 ? '' : 's'}`
    + `${a.colorsUsed === a.colors ? '' : ` (${a.colors} allowed)`}, ${a.bytes} bytes${a.linesCut ? ', lines cut, not scaled' : ''}`;
}

export function dropAlternatives() {
  for (const url of state.alternatives ? state.alternatives.urls : []) URL.revokeObjectURL(url);
  state.alternatives = null;
  $('alternatives').replaceChildren();
  $('alternatives-view').hidden = true;
}

// Shows the thumbnails after a fit: the answer's own candidates, or, after a fit whose size
// and colors were given, those of the last automatic choice with the same input and other
// options. The one the fields now ask for is pressed; a click on one calls `take` with it.
export function showAlternatives(current, options, answer, take) {
  const key = alternativesKey(current, options);
  if (answer.alternatives && answer.alternatives.length) {
    dropAlternatives();
    state.alternatives = { key, list: answer.alternatives, urls: [] };
    $('alternatives').replaceChildren(...answer.alternatives.map((alternative) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.size = `${alternative.width}x${alternative.height}`;
      button.dataset.colors = String(alternative.colors);
      button.dataset.chosen = String(alternative.chosen);
      const url = URL.createObjectURL(new Blob([alternative.png], { type: 'image/png' }));
      state.alternatives.urls.push(url);
      const times = Math.max(1, Math.floor(THUMBNAIL_SIDE / Math.max(alternative.width, alternative.height)));
      const picture = document.createElement('img');
      picture.src = url;
      picture.alt = '';
      picture.width = alternative.width * times;
      picture.height = alternative.height * times;
      const frame = document.createElement('span');
      frame.className = 'thumb';
      frame.append(picture);
      const caption = document.createElement('span');
      caption.textContent = alternativeLabel(alternative);
      button.append(frame, caption);
      if (alternative.chosen) {
        const mark = document.createElement('span');
        mark.className = 'mark';
        mark.textContent = "palvex's choice";
        button.append(mark);
      }
      button.title = `--size ${button.dataset.size} --colors ${alternative.colors}, shown ${times}x`;
      button.addEventListener('click', () => take(alternative));
      return button;
    }));
  } else if (!state.alternatives || state.alternatives.key !== key) {
    dropAlternatives();
  }
  if (!state.alternatives || state.alternatives.list.length < 2) {
    $('alternatives-view').hidden = true;
    return;
  }
  for (const button of $('alternatives').children) {
    const asked = options.size === button.dataset.size && options.colors === button.dataset.colors;
    const automatic = !options.size && !options.colors && button.dataset.chosen === 'true';
    button.setAttribute('aria-pressed', String(asked || automatic));
  }
  $('alternatives-view').hidden = false;
}


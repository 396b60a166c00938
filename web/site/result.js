// The fit's result on the page: the input's picture, the result enlarged and at its size, its
// summary and palette; and clearing them for the next.
import { $, setLink } from './dom.js';
import { replaceUrl } from './state.js';

// What one device command carries (im0/layout.h, kCommandBudget).
export const COMMAND_BYTES = 85;

export function clearResult() {
  $('output').textContent = '';
  $('command').textContent = '';
  $('report').textContent = '';
  $('fit-summary').hidden = true;
  $('preview-caption').textContent = 'Result';
  delete document.body.dataset.over;
  for (const id of ['preview', 'preview-actual']) {
    $(id).hidden = true;
    $(id).removeAttribute('src');
  }
  replaceUrl('result', null);
  replaceUrl('text', null);
  setLink($('download-text'), null);
  setLink($('download-png'), null);
  $('copy').disabled = true;
  $('alternatives-view').hidden = true;
}

// The figures of the fitted result, from the engine's report for programs.
export function resultFigures(json) {
  const result = json ? JSON.parse(json).files[0].result : null;
  if (!result) return null;
  return { width: result.width, height: result.height, colors: result.colors, bits: result.bits_per_index,
    used: result.bytes, budget: result.budget };
}

// The fitted image's palette from its PNG's PLTE chunk, as #rrggbb.
export function paletteOf(png) {
  for (let at = 8; at + 8 <= png.length;) {
    const length = ((png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]) >>> 0;
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    if (type === 'PLTE') {
      const colors = [];
      for (let i = 0; i + 3 <= length; i += 3) {
        colors.push(`#${Array.from(png.subarray(at + 8 + i, at + 11 + i), (v) => v.toString(16).padStart(2, '0')).join('')}`);
      }
      return colors;
    }
    at += 12 + length;
  }
  return [];
}

export function showSummary(figures, palette) {
  const summary = $('fit-summary');
  if (!figures) {
    summary.hidden = true;
    return;
  }
  const over = figures.used > COMMAND_BYTES;
  $('summary-size').textContent = `${figures.width} x ${figures.height} pixels, ${figures.colors} ${figures.colors === 1 ? 'color' : 'colors'}, ${figures.bits} ${figures.bits === 1 ? 'bit' : 'bits'} per pixel`;
  $('summary-bytes').textContent = `${figures.used} bytes of the ${figures.budget}-byte budget; one command carries ${COMMAND_BYTES}`
    + (over ? `: ${figures.used - COMMAND_BYTES} bytes too many for one command.` : '.');
  const swatches = $('summary-palette');
  swatches.replaceChildren(...palette.map((color) => {
    const item = document.createElement('li');
    const chip = document.createElement('span');
    chip.className = 'swatch';
    chip.style.background = color;
    item.append(chip, color);
    return item;
  }));
  summary.hidden = false;
}

// The result enlarged by a whole number of times, said in its caption, so that each of its
// pixels shows as a square of the same size.
export function scalePreview() {
  const preview = $('preview');
  const [width, height] = [preview.naturalWidth, preview.naturalHeight];
  if (!width || !height || preview.hidden) return;
  const room = preview.parentElement.clientWidth - 2;
  const times = Math.max(1, Math.floor(room / Math.max(width, height)));
  preview.style.width = `${width * times}px`;
  preview.style.height = `${height * times}px`;
  $('preview-caption').textContent = times > 1 ? `Result, ${times} times enlarged; at its real size:` : 'Result; at its real size:';
}

// The input's picture: the file itself when the browser draws it cheaply, the worker's reduced
// picture of a large one, nothing for a large PNG (which the engine reads row by row).
export function showInput(current, seen) {
  const view = $('input-view');
  const size = seen.width && seen.height ? `${seen.width} x ${seen.height}` : '';
  let url = null;
  if (current.svg || (!seen.picture && (!seen.width || (seen.width <= 4096 && seen.height <= 4096)))) {
    url = replaceUrl('input', current.file);
  } else if (seen.picture) {
    url = replaceUrl('input', seen.picture);
  } else {
    replaceUrl('input', null);
  }
  const decoded = seen.decodedWidth && (seen.decodedWidth !== seen.width || seen.decodedHeight !== seen.height)
    ? `, decoded at ${seen.decodedWidth} x ${seen.decodedHeight}` : '';
  $('input-caption').textContent = `Input: ${current.name}${size ? ` (${size}${decoded})` : ''}${url ? '' : ', too large to draw here'}`;
  if (view.dataset.inputId === String(current.id)) return;
  view.dataset.inputId = String(current.id);
  view.hidden = true;
  if (url) {
    view.onload = () => { view.hidden = false; };
    view.onerror = () => { view.hidden = true; };
    view.src = url;
  } else {
    view.removeAttribute('src');
  }
}

// Taking an image: a file chosen, dropped or pasted becomes the input, read no further than its
// start here (the worker reads and decodes it), but for an SVG, which only the page can draw.
import { $, setState, showError } from './dom.js';
import { fit } from './fit.js';
import { clearSet } from './set.js';
import { clearResult } from './result.js';
import { state } from './state.js';

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

export function isPng(bytes) {
  return PNG_SIGNATURE.every((value, i) => bytes[i] === value);
}

function looksLikeSvg(file, start) {
  if (file.type === 'image/svg+xml' || /\.svgz?$/i.test(file.name)) return true;
  return /<svg[\s>]/i.test(new TextDecoder().decode(start));
}

// A refusal in the page's words, shown as it is.
export class PageError extends Error {}

// An SVG, drawn by the browser on a canvas with its longer side at the size the page states:
// its RGBA pixels. The only kind decoded here: a worker has no SVG renderer.
async function drawSvg(file, name) {
  const image = new Image();
  image.src = URL.createObjectURL(file.type === 'image/svg+xml' ? file : new Blob([file], { type: 'image/svg+xml' }));
  try {
    await image.decode();
  } catch {
    throw new PageError(`${name} is not an SVG picture this browser can draw: it may be damaged.`);
  } finally {
    URL.revokeObjectURL(image.src);
  }
  const side = Math.max(1, Math.min(4096, Number($('svg-size').value) || 64));
  const natural = [image.naturalWidth || side, image.naturalHeight || side];
  const scale = side / Math.max(...natural);
  const [width, height] = natural.map((length) => Math.max(1, Math.round(length * scale)));
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(image, 0, 0, width, height);
  let data;
  try {
    data = context.getImageData(0, 0, width, height).data;
  } catch {
    // A drawing with <foreignObject> (web content inside the SVG) taints the canvas.
    throw new PageError(`${name} holds web content (<foreignObject>), whose pixels browsers keep from pages. Save the drawing as PNG and choose that file.`);
  }
  return { rgba: new Uint8Array(data.buffer, data.byteOffset, data.byteLength), width, height };
}

export async function takeFile(file) {
  if (!file) return;
  clearSet();
  // An option refit still waiting would fit this file a second time, with the same options.
  clearTimeout(state.timers.options);
  const ticket = ++state.tickets.file;
  window.palvexTimings = { received: performance.now(), shown: 0 };
  setState('busy');
  clearResult();
  showError($('error'), '');
  const name = file.name || 'pasted image';
  $('file-name').textContent = name;
  $('status').textContent = `Reading ${name}…`;
  const base = name.replace(/\.[^.]*$/, '') || 'image';
  let start;
  try {
    start = new Uint8Array(await file.slice(0, 512).arrayBuffer());
  } catch {
    start = null;  // moved or removed since it was chosen
  }
  if (ticket !== state.tickets.file) return;
  if (!start) {
    state.workers.fit.cancel();
    state.input = null;
    showError($('error'), `${name} cannot be read: it may have been moved or removed since it was chosen.`);
    $('status').textContent = `No result for ${name}.`;
    setState('error');
    return;
  }
  state.input = null;
  ++state.tickets.fit;  // an answer for the file before is no longer wanted
  const view = $('input-view');
  view.hidden = true;
  delete view.dataset.inputId;
  $('input-caption').textContent = `Input: ${name}`;
  const next = { id: ++state.inputCount, file, name, base, svg: false };
  if (!isPng(start) && looksLikeSvg(file, start)) {
    try {
      Object.assign(next, { svg: true }, await drawSvg(file, name));
    } catch (error) {
      if (ticket !== state.tickets.file) return;
      state.workers.fit.cancel();
      showError($('error'), error instanceof PageError ? error.message : String(error));
      $('status').textContent = `No result for ${name}.`;
      setState('error');
      return;
    }
    if (ticket !== state.tickets.file) return;
  }
  state.input = next;
  await fit();
}

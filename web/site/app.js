// The page: takes an image (picked, dropped or pasted) and the options, hands them to the
// engine in a worker, and shows what `palvex fit` makes of them; a second view shows IM0 text
// as `palvex view` does.
'use strict';

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const $ = (id) => document.getElementById(id);

// One worker that runs one request at a time. A request made while another runs stops the
// older one (the worker is ended and made anew), so that the page follows the latest input
// at once and a long fit can never hold it up. Only the worker in use is heard: a message or
// an error of one already stopped belongs to no request.
class EngineWorker {
  constructor() {
    this.worker = null;
    this.waiting = null;  // { id, resolve }
    this.nextId = 1;
  }

  start() {
    const worker = new Worker('worker.js');
    this.worker = worker;
    worker.onmessage = (event) => {
      if (worker === this.worker) this.settle(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker !== this.worker) return;
      this.stop();
      this.settle({ ok: false, pageError: `The page's engine stopped (${event.message || 'no reason given'}). Try again; reload the page if it happens again.` }, true);
    };
  }

  stop() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
  }

  settle(answer, any = false) {
    const waiting = this.waiting;
    if (!waiting || (!any && answer.id !== waiting.id)) return;
    this.waiting = null;
    // The next request gets a fresh module after a trap, and after a large image, whose
    // memory the module would otherwise hold for good.
    if (answer.fatal || answer.heapBytes > KEEP_HEAP_BYTES) this.stop();
    waiting.resolve(answer);
  }

  // Stops the request running, if any: its answer is no longer wanted.
  cancel() {
    if (this.waiting) {
      this.stop();
      this.settle({ stale: true }, true);
    }
  }

  run(request, transfer = []) {
    this.cancel();
    if (!this.worker) this.start();
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting = { id, resolve };
      this.worker.postMessage({ ...request, id }, transfer);
    });
  }
}

// A module grown past this after a request is replaced by a fresh one.
const KEEP_HEAP_BYTES = 128 * 1024 * 1024;
// What one device command carries (im0/layout.h, kCommandBudget).
const COMMAND_BYTES = 85;

const fitWorker = new EngineWorker();
const im0Worker = new EngineWorker();
// { id, name, base, file, svg, rgba, width, height }: the file itself goes to the worker,
// which reads and decodes it; an SVG comes as the RGBA pixels the page drew.
let input = null;
let inputCount = 0;
let fileTicket = 0;  // the newest file given: an older one still being read is dropped
let fitTicket = 0;   // the newest fit asked for: an older answer is dropped
const urls = { result: null, text: null, im0: null, input: null, zip: null };
window.palvexTimings = { received: 0, shown: 0 };

function setState(state) {
  document.body.dataset.state = state;
}

function showError(element, message) {
  element.textContent = message.trim();
  element.hidden = !message;
}

function replaceUrl(key, blob) {
  if (urls[key]) URL.revokeObjectURL(urls[key]);
  urls[key] = blob ? URL.createObjectURL(blob) : null;
  return urls[key];
}

function setLink(link, url, name) {
  if (url) {
    link.href = url;
    link.download = name;
    link.removeAttribute('aria-disabled');
  } else {
    link.removeAttribute('href');
    link.setAttribute('aria-disabled', 'true');
  }
}

function clearResult() {
  $('output').textContent = '';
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

// The name of the text file for each format, as the command line's examples name them.
const EXTENSIONS = { cmd: 'cmd', hex: 'hex', dec: 'txt', c: 'c' };

function currentOptions() {
  const format = $('format').value;
  return {
    format,
    budget: $('budget').value.trim(),
    size: $('size').value.trim(),
    colors: $('colors').value.trim(),
    palette: $('palette').value.trim(),
    background: $('background').value.trim(),
    dither: $('dither').value,
    trim: $('trim').checked ? '1' : '',
    invert: $('invert').checked ? '1' : '',
    rotate: $('rotate').value,
    flip: $('flip').value,
    output: input ? `${input.base}.${EXTENSIONS[format]}` : '',
  };
}

// --- the options' messages, in the page's words, beside their fields ----------------------

const FIELDS = ['budget', 'size', 'colors', 'palette', 'background'];

// What is wrong with one field's value as the command line would take it, or ''.
function fieldProblem(name, value) {
  if (value === '') return '';
  const whole = /^\d+$/.test(value) ? Number(value) : null;
  if (name === 'budget') {
    if (whole === null) return 'Write the budget as a whole number of bytes, from 13 to 255.';
    if (whole < 13) return 'A budget under 13 bytes holds no image: the IM0 data of one pixel takes 13.';
    if (whole > 255) return 'IM0 data states its size in one byte: the budget is at most 255.';
  } else if (name === 'size') {
    const match = /^(\d+)[xX](\d+)$/.exec(value);
    if (!match) {
      return /^\d+\s*[xX×*]\s*\d+$/.test(value)
        ? `Write the size without spaces: ${value.replace(/\s*[xX×*]\s*/, 'x')}.`
        : 'Write the size as width x height in pixels, such as 16x16, or leave it empty.';
    }
    if (Number(match[1]) < 1 || Number(match[2]) < 1) return 'Each side is at least 1 pixel.';
    if (Number(match[1]) > 255 || Number(match[2]) > 255) return 'IM0 images are at most 255 x 255 pixels.';
  } else if (name === 'colors') {
    if (whole === null || whole < 1 || whole > 256) return 'Write the number of colors as a whole number from 1 to 256, or leave it empty.';
  } else if (name === 'palette') {
    return paletteProblem(value);
  }
  return '';
}

// The command line's checks of a list of colors (fit_request/palette_option.cpp), in the same
// order. A value that is no list names a PNG file there; here a PNG's colors come through
// "Colors from an image…" instead.
function paletteProblem(value) {
  if (!value.startsWith('#')) {
    return 'Write the colors as #rrggbb joined by commas, such as #000000,#ffffff,#ff0000, or take them from an image.';
  }
  const compact = value.replace(/\s+/g, '');
  if (compact !== value && !paletteProblem(compact)) return `Write the colors without spaces: ${compact}.`;
  const seen = new Set();
  for (const entry of value.split(',')) {
    if (entry === '') return 'One entry is empty: join the colors with single commas, with none at either end.';
    if (!/^#[0-9a-f]{6}$/i.test(entry)) return `"${entry}" is not a color: write each as # and six hex digits, such as #ff0000.`;
    const color = entry.toLowerCase();
    // Each index means one color to the device: a repeat is a mistake, not merged.
    if (seen.has(color)) return `${color} is given twice: give each color once.`;
    seen.add(color);
    if (seen.size > 256) return 'More than 256 colors: IM0 indexes at most 256.';
  }
  return '';
}

// Every field's problem, the one that concerns two options included: given colors are
// already one palette for every image, so the command line refuses them with
// --shared-palette, whatever the number of images.
function optionProblems(options) {
  const problems = {};
  for (const name of FIELDS) problems[name] = fieldProblem(name, options[name]);
  if (!problems.palette && options.palette && $('shared-palette').checked) {
    problems.palette = 'Given colors and "One palette for the whole set" do not go together: the colors given are already one palette for every image. Clear the colors or the box.';
  }
  return problems;
}

// The engine's refusal of an option (the command line's line) in the page's words, with the
// field it concerns; null when it concerns no one field.
function engineFieldProblem(error) {
  const line = error.split('\n')[0].replace(/^Error\.\.\. /, '');
  const larger = /^--size (\d+)x(\d+) is larger than the input \((\d+)x(\d+)\)/.exec(line);
  if (larger) {
    return ['size', `The image is ${larger[3]} x ${larger[4]} pixels: the size cannot be larger (${larger[1]} x ${larger[2]} asked). Leave it empty to let palvex choose.`];
  }
  if (/^--background /.test(line)) {
    return ['background', 'Write the background as #rrggbb (such as #ffffff), a color name (black, grey, white...) or auto.'];
  }
  const palette = /^--palette \S+?:? (.*)$/.exec(line);
  if (palette) return ['palette', `Not taken: ${palette[1]}.`];
  const named = /^--(budget|size|colors) \S* ?(.*)$/.exec(line);
  if (named) return [named[1], `Not taken: ${named[2].replace(/\s*\(see --help\)/, '')}.`.replace(/\.\.$/, '.')];
  return null;
}

function markField(name, problem) {
  const note = $(`${name}-problem`);
  note.textContent = problem;
  note.hidden = !problem;
  if (problem) $(name).setAttribute('aria-invalid', 'true');
  else $(name).removeAttribute('aria-invalid');
}

function markFields(problems) {
  for (const name of FIELDS) markField(name, problems[name] || '');
}

// The status line names the field and its message too: on a phone the field is further down.
function optionStatus(name, field, problem) {
  const label = $(field).labels[0].textContent.replace(/ \(.*$/, '');
  return `No result for ${name}: ${label}: ${problem}`;
}

// --- the fit ---------------------------------------------------------------------------------

// The figures of the report's "Result:" line.
function resultFigures(report) {
  const match = /^Result: (\d+)x(\d+), (\d+) colors?, (\d+) bits? per pixel, (\d+) of (\d+) bytes/m.exec(report);
  if (!match) return null;
  const [width, height, colors, bits, used, budget] = match.slice(1).map(Number);
  return { width, height, colors, bits, used, budget };
}

// The fitted image's palette from its PNG's PLTE chunk, as #rrggbb.
function paletteOf(png) {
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

function showSummary(figures, palette) {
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

async function fit() {
  if (!input) return;
  const current = input;
  const ticket = ++fitTicket;
  const options = currentOptions();
  const problems = optionProblems(options);
  markFields(problems);
  const wrong = FIELDS.find((name) => problems[name]);
  if (wrong) {
    fitWorker.cancel();  // a fit of the old options is of no use
    clearResult();
    showError($('error'), '');
    $('status').textContent = optionStatus(current.name, wrong, problems[wrong]);
    setState('error');
    return;
  }
  setState('busy');
  $('status').textContent = `Fitting ${current.name}…`;
  const request = { kind: 'fit', inputId: current.id, name: current.name, options };
  if (current.rgba) Object.assign(request, { rgba: current.rgba, width: current.width, height: current.height });
  else request.file = current.file;
  const answer = await fitWorker.run(request);
  if (answer.stale || ticket !== fitTicket || current !== input) return;
  if (answer.input) showInput(current, answer.input);
  if (!answer.ok) {
    clearResult();
    const fieldProblemFound = answer.error ? engineFieldProblem(answer.error) : null;
    if (fieldProblemFound) {
      markFields({ [fieldProblemFound[0]]: fieldProblemFound[1] });
      showError($('error'), '');
      $('status').textContent = optionStatus(current.name, ...fieldProblemFound);
    } else {
      showError($('error'), answer.pageError || answer.error);
      $('status').textContent = `No result for ${current.name}.`;
    }
    setState('error');
    return;
  }
  showError($('error'), '');
  $('output').textContent = answer.text;
  $('report').textContent = answer.warnings + answer.report;
  const pngUrl = replaceUrl('result', new Blob([answer.png], { type: 'image/png' }));
  for (const id of ['preview', 'preview-actual']) {
    $(id).src = pngUrl;
    $(id).hidden = false;
  }
  await $('preview').decode().catch(() => {});
  if (ticket !== fitTicket) return;
  scalePreview();
  setLink($('download-png'), pngUrl, `${current.base}_fitted.png`);
  setLink($('download-text'), replaceUrl('text', new Blob([answer.text], { type: 'text/plain' })),
    options.output);
  $('copy').disabled = false;
  const figures = resultFigures(answer.report);
  showSummary(figures, paletteOf(answer.png));
  showAlternatives(current, options, answer);
  const over = figures && figures.used > COMMAND_BYTES;
  if (over) document.body.dataset.over = 'true';
  $('status').textContent = over
    ? `${current.name}: made within the budget, but ${figures.used} bytes are more than the ${COMMAND_BYTES} one command carries.`
    : `Fitted ${current.name}.`;
  window.palvexTimings.shown = performance.now();
  window.palvexTimings.engineMs = answer.engineMs;
  setState('done');
}

// --- the sizes the automatic choice considered --------------------------------------------

// The last automatic choice's candidates, { key, list, urls }: still offered while only the
// size and colors change, so that taking one leaves the others to take.
let alternatives = null;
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

function dropAlternatives() {
  for (const url of alternatives ? alternatives.urls : []) URL.revokeObjectURL(url);
  alternatives = null;
  $('alternatives').replaceChildren();
  $('alternatives-view').hidden = true;
}

// Shows the thumbnails after a fit: the answer's own candidates, or, after a fit whose size
// and colors were given, those of the last automatic choice with the same input and other
// options. The one the fields now ask for is pressed.
function showAlternatives(current, options, answer) {
  const key = alternativesKey(current, options);
  if (answer.alternatives && answer.alternatives.length) {
    dropAlternatives();
    alternatives = { key, list: answer.alternatives, urls: [] };
    $('alternatives').replaceChildren(...answer.alternatives.map((alternative) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.size = `${alternative.width}x${alternative.height}`;
      button.dataset.colors = String(alternative.colors);
      button.dataset.chosen = String(alternative.chosen);
      const url = URL.createObjectURL(new Blob([alternative.png], { type: 'image/png' }));
      alternatives.urls.push(url);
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
      button.addEventListener('click', () => takeAlternative(alternative));
      return button;
    }));
  } else if (!alternatives || alternatives.key !== key) {
    dropAlternatives();
  }
  if (!alternatives || alternatives.list.length < 2) {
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

// Takes a candidate: its size and colors into their fields, and the fit made anew with them,
// so that the output is what `palvex fit --size WxH --colors N` writes.
function takeAlternative(alternative) {
  $('size').value = `${alternative.width}x${alternative.height}`;
  $('colors').value = String(alternative.colors);
  markField('size', '');
  markField('colors', '');
  clearTimeout(optionTimer);
  fit();
}

// The result enlarged by a whole number of times, said in its caption, so that each of its
// pixels shows as a square of the same size.
function scalePreview() {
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
function showInput(current, seen) {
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

function isPng(bytes) {
  return PNG_SIGNATURE.every((value, i) => bytes[i] === value);
}

function looksLikeSvg(file, start) {
  if (file.type === 'image/svg+xml' || /\.svgz?$/i.test(file.name)) return true;
  return /<svg[\s>]/i.test(new TextDecoder().decode(start));
}

class PageError extends Error {}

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

async function takeFile(file) {
  if (!file) return;
  clearSet();
  // An option refit still waiting would fit this file a second time, with the same options.
  clearTimeout(optionTimer);
  const ticket = ++fileTicket;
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
  if (ticket !== fileTicket) return;
  if (!start) {
    fitWorker.cancel();
    input = null;
    showError($('error'), `${name} cannot be read: it may have been moved or removed since it was chosen.`);
    $('status').textContent = `No result for ${name}.`;
    setState('error');
    return;
  }
  input = null;
  ++fitTicket;  // an answer for the file before is no longer wanted
  const view = $('input-view');
  view.hidden = true;
  delete view.dataset.inputId;
  $('input-caption').textContent = `Input: ${name}`;
  const next = { id: ++inputCount, file, name, base, svg: false };
  if (!isPng(start) && looksLikeSvg(file, start)) {
    try {
      Object.assign(next, { svg: true }, await drawSvg(file, name));
    } catch (error) {
      if (ticket !== fileTicket) return;
      fitWorker.cancel();
      showError($('error'), error instanceof PageError ? error.message : String(error));
      $('status').textContent = `No result for ${name}.`;
      setState('error');
      return;
    }
    if (ticket !== fileTicket) return;
  }
  input = next;
  await fit();
}

// --- given colors from an image ------------------------------------------------------------

// Larger images are no swatches; the page decodes this one itself, whole.
const PALETTE_IMAGE_PIXELS = 65536;

// The distinct colors of a small PNG in the order its rows first show them (top to bottom,
// left to right), as the command line takes a PNG file for --palette: fully transparent
// pixels left out, partly transparent ones refused, as is a 257th color, whichever shows
// first.
async function paletteFromImage(file, name) {
  const start = new Uint8Array(await file.slice(0, 24).arrayBuffer());
  if (start.length < 24 || !isPng(start) || String.fromCharCode(...start.subarray(12, 16)) !== 'IHDR') {
    throw new PageError(`${name} is not a PNG image: colors are taken from PNG images only.`);
  }
  const header = new DataView(start.buffer);
  const [width, height] = [header.getUint32(16), header.getUint32(20)];
  if (width * height > PALETTE_IMAGE_PIXELS) {
    throw new PageError(`${name} is ${width} x ${height} pixels: colors are taken from images of at most ${PALETTE_IMAGE_PIXELS.toLocaleString('en')} pixels, such as a strip of swatches.`);
  }
  let bitmap;
  try {
    // The file's own values: no color management, no premultiplied alpha.
    bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  } catch {
    throw new PageError(`${name} cannot be decoded: it may be damaged.`);
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  const colors = [];
  const seen = new Set();
  for (let at = 0; at < pixels.length; at += 4) {
    if (pixels[at + 3] === 0) continue;
    if (pixels[at + 3] !== 255) {
      throw new PageError(`${name} has partly transparent pixels: the colors of a palette are opaque.`);
    }
    const color = `#${Array.from(pixels.subarray(at, at + 3), (v) => v.toString(16).padStart(2, '0')).join('')}`;
    if (seen.has(color)) continue;
    seen.add(color);
    colors.push(color);
    if (colors.length > 256) throw new PageError(`${name} has more than 256 colors: IM0 indexes at most 256.`);
  }
  if (!colors.length) throw new PageError(`${name} has no opaque pixel, so no colors.`);
  return colors;
}

// What the button last did: the image the colors came from, or why it gave none.
function showPaletteNote(message, problem = false) {
  const note = $('palette-file-note');
  note.textContent = message;
  note.className = problem ? 'problem' : 'hint';
}

let paletteTicket = 0;
async function takePaletteImage(file) {
  const ticket = ++paletteTicket;
  const name = file.name || 'The image';
  let colors;
  try {
    colors = await paletteFromImage(file, name);
  } catch (error) {
    if (ticket !== paletteTicket) return;
    showPaletteNote(error instanceof PageError ? error.message : `${name} cannot be read: ${error}`, true);
    return;
  }
  if (ticket !== paletteTicket) return;
  $('palette').value = colors.join(',');
  showPaletteNote(`${colors.length} ${colors.length === 1 ? 'color' : 'colors'} from ${name}.`);
  if (!optionProblems(currentOptions()).palette) markField('palette', '');
  optionsChanged();
}

// Options change the result as they are typed; a burst of keystrokes makes one fit.
let optionTimer = 0;
function optionsChanged() {
  clearTimeout(optionTimer);
  optionTimer = setTimeout(() => (set ? fitSet() : fit()), 150);
}

function syncPicker() {
  const value = $('background').value.trim();
  if (/^#[0-9a-f]{6}$/i.test(value)) $('background-picker').value = value.toLowerCase();
}

// --- a set of images ------------------------------------------------------------------------

// Several files fitted as `palvex fit -o DIR FILE...` fits them: one after another, each its
// own request; with "One palette for the whole set", the palette `--shared-palette` chooses
// first. A newer set (or a single image) makes the older one's answers unwanted.
let set = null;  // { files: [{ id, name, base, file }], results: [...] }
let setTicket = 0;
// The command line's names of the outputs of a set, by format.
const SET_EXTENSIONS = { cmd: 'cmd', hex: 'hex', dec: 'dec', c: 'c' };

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

function clearSet() {
  ++setTicket;
  for (const result of set ? set.results : []) if (result.url) URL.revokeObjectURL(result.url);
  set = null;
  $('set').replaceChildren();
  $('set-view').hidden = true;
  replaceUrl('zip', null);
  setLink($('download-zip'), null);
}

function takeSet(files) {
  // The set is fitted with the options as they are now: a change still waiting adds nothing.
  clearTimeout(optionTimer);
  fitWorker.cancel();
  clearSet();
  clearResult();
  dropAlternatives();
  input = null;
  ++fitTicket;
  ++fileTicket;
  showError($('error'), '');
  $('input-view').hidden = true;
  $('input-caption').textContent = 'Input';
  $('file-name').textContent = `${files.length} images`;
  set = {
    files: files.map((file) => {
      const name = file.name || 'pasted image';
      return { id: ++inputCount, file, name, base: name.replace(/\.[^.]*$/, '') || 'image' };
    }),
    results: [],
  };
  $('set').replaceChildren(...set.files.map((file) => {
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

async function fitSet() {
  if (!set) return;
  const current = set;
  const ticket = ++setTicket;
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
    fitWorker.cancel();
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
    const answer = await fitWorker.run({
      kind: 'shared', options,
      files: current.files.map((file) => ({ inputId: `shared-${file.id}`, name: file.name, file: file.file })),
    });
    if (answer.stale || ticket !== setTicket) return;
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
    const answer = await fitWorker.run(request);
    if (answer.stale || ticket !== setTicket) return;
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

const SET_REPORT_NAME = 'report.json';

// A string as the report for programs writes it: its escapes are JSON's, with \u00XX for
// every control character but \n, \r and \t.
function jsonString(text) {
  return JSON.stringify(text).replace(/\\([bf])/g, (whole, letter, at, all) => {
    // An escaped backslash before the letter is not an escape of it.
    let slashes = 0;
    for (let i = at - 1; i >= 0 && all[i] === '\\'; --i) ++slashes;
    if (slashes % 2) return whole;
    return letter === 'b' ? '\\u0008' : '\\u000c';
  });
}

// A figure written as it is (the engine gives the report's fixed decimals).
class JsonNumber {
  constructor(text) { this.text = text; }
}

// Writes a value as the report for programs is indented: two spaces a level, one field a line.
function jsonText(value, depth = 0) {
  const indent = (level) => `\n${'  '.repeat(level)}`;
  if (value === null) return 'null';
  if (value instanceof JsonNumber) return value.text;
  if (typeof value === 'string') return jsonString(value);
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) {
    if (!value.length) return '[]';
    return `[${value.map((item) => indent(depth + 1) + jsonText(item, depth + 1)).join(',')}${indent(depth)}]`;
  }
  const keys = Object.keys(value);
  if (!keys.length) return '{}';
  return `{${keys.map((key) => `${indent(depth + 1)}${jsonString(key)}: ${jsonText(value[key], depth + 1)}`).join(',')}${indent(depth)}}`;
}

const COLOR_TYPES = { 0: 'grey', 2: 'rgb', 3: 'palette', 4: 'grey_alpha', 6: 'rgba' };

// The report `palvex fit --json` writes for the same files and options (doc/icon-sets.md):
// the options as the engine read them, then each file's facts.
function setReport(current, options) {
  const known = current.results.find((result) => result.facts && result.facts.budget) || { facts: {} };
  const o = known.facts;
  const size = /^(\d+)x(\d+)$/.exec(o.size || '');
  const report = {
    palvex: (/^palvex (\S+?),/.exec($('about').textContent) || ['', ''])[1],
    options: {
      format: options.format,
      budget: Number(o.budget || options.budget || 85),
      size: size ? { width: Number(size[1]), height: Number(size[2]) } : null,
      colors: o.colors ? Number(o.colors) : null,
      background: o.background || options.background,
      dither: o.dither || options.dither,
      palette: o.palette && o.palette !== 'none' ? o.palette.split(',') : null,
      // As the command line writes it: only when the margin is cut.
      ...(o.trim === '1' ? { trim: true } : {}),
      invert: o.invert === '1',
      rotate: Number(o.rotate || 0),
      flip: o.flip || 'none',
      shared_palette: $('shared-palette').checked,
      recursive: false,
    },
    files: current.results.map((result) => {
      const f = result.facts || {};
      const fitted = f.result_width !== undefined;
      const written = result.state === 'done';
      return {
        path: result.name,
        status: written ? 'written' : 'failed',
        input: f.input ? {
          width: Number(f.width), height: Number(f.height),
          color_type: COLOR_TYPES[f.color_type] || 'unknown', bit_depth: Number(f.bit_depth),
          interlaced: f.interlaced === '1', transparent: f.transparent === '1',
        } : null,
        background: f.background_color ? { color: f.background_color, reason: f.background_reason || null } : null,
        result: fitted ? {
          width: Number(f.result_width), height: Number(f.result_height), colors: Number(f.result_colors),
          bits_per_index: Number(f.bits_per_index), bytes: Number(f.bytes), budget: Number(o.budget || f.budget),
        } : null,
        quality: fitted ? { oklab_error: new JsonNumber(f.oklab_error), luma_ssim: new JsonNumber(f.luma_ssim) } : null,
        choice: fitted ? f.choice : null,
        output: written ? result.output : null,
        preview: null,
        error: written ? null : (result.error || '').split('\n').filter((line, i, all) => i < all.length - 1 || line)
          .map((line) => line.replace(/^Error\.\.\. /, '')).join('\n').replace(/\n+$/, ''),
      };
    }),
  };
  const written = report.files.filter((file) => file.status === 'written').length;
  report.summary = { files: report.files.length, written, failed: report.files.length - written };
  return `${jsonText(report)}\n`;
}

// --- IM0 text ------------------------------------------------------------------------------

// What the IM0 view reads: the bytes of the file last opened or dropped, as they are, until
// the text is edited; then the text box's text as UTF-8. The engine reads either as
// `palvex view` reads a file, and calls it by the file's name or "text box"; "Read as"
// (#im0-format) other than auto reads it strictly as the form chosen.
let im0File = null;  // { name, bytes }
const TEXT_BOX_NAME = 'text box';
// The longest IM0 text: 255 bytes of data (the most IM0 data states) as a command file, the
// longest form: "CMDS", six date fields and "DLD" (43 characters), then each byte as two
// quoted hexadecimal digits with their commas (10 characters).
const LONGEST_IM0_TEXT = 43 + 255 * 10;
// Text beyond this is no IM0 text, however it is spaced: it is not read.
const IM0_TEXT_LIMIT = 8 * LONGEST_IM0_TEXT;
let im0Ticket = 0;

function im0TooLong(length, what) {
  return `${what} is ${length.toLocaleString('en')} characters long: IM0 text is at most ${LONGEST_IM0_TEXT.toLocaleString('en')} (255 bytes of data as a command file), so it is not read. Paste only the IM0 text.`;
}

function showIm0Problem(message) {
  $('im0-preview').hidden = true;
  setLink($('im0-download'), replaceUrl('im0', null));
  $('im0-over').hidden = true;
  showError($('im0-error'), message);
  $('im0-status').textContent = '';
  setState('error');
}

async function drawIm0() {
  const ticket = ++im0Ticket;
  const text = $('im0-text').value;
  const preview = $('im0-preview');
  if (!im0File && !text.trim()) {
    im0Worker.cancel();
    preview.hidden = true;
    $('im0-over').hidden = true;
    showError($('im0-error'), '');
    $('im0-status').textContent = '';
    setState('idle');
    return;
  }
  if (!im0File && text.length > IM0_TEXT_LIMIT) {
    im0Worker.cancel();
    showIm0Problem(im0TooLong(text.length, 'The text'));
    return;
  }
  const fromFile = im0File !== null;
  const { name, bytes } = im0File || { name: TEXT_BOX_NAME, bytes: new TextEncoder().encode(text) };
  setState('busy');
  const answer = await im0Worker.run({ kind: 'im0', bytes, name, format: $('im0-format').value });
  if (answer.stale || ticket !== im0Ticket) return;
  if (!answer.ok) {
    showIm0Problem(answer.pageError || answer.error);
    return;
  }
  showError($('im0-error'), '');
  const url = replaceUrl('im0', new Blob([answer.png], { type: 'image/png' }));
  preview.src = url;
  await preview.decode().catch(() => {});
  if (ticket !== im0Ticket) return;
  preview.hidden = false;
  const base = fromFile ? name.replace(/\.[^.]*$/, '') : '';
  setLink($('im0-download'), url, `${base || 'im0'}.png`);
  $('im0-status').textContent = answer.warnings + answer.report;
  // palvex view's description states the size beside what a command carries; more is said
  // plainly, the picture still shown.
  const size = /^Image: .*?(\d+) bytes(?: \(a command carries (\d+)\)|, more than the (\d+) a command carries)/m.exec(answer.report);
  const carried = size ? Number(size[2] || size[3]) : COMMAND_BYTES;
  const over = size && Number(size[1]) > carried;
  $('im0-over').textContent = over
    ? `This data is ${size[1]} bytes: more than the ${carried} bytes one command carries, so it does not go to the device in one command.`
    : '';
  $('im0-over').hidden = !over;
  setState('done');
}

// Typed text is read once typing pauses.
let im0Timer = 0;
function im0Changed() {
  im0File = null;
  $('im0-file-name').textContent = 'or type or paste the text above';
  clearTimeout(im0Timer);
  im0Timer = setTimeout(drawIm0, 300);
}

// Another "Read as" reads the same text again: a file's bytes stay the file's.
function im0FormatChanged() {
  clearTimeout(im0Timer);
  drawIm0();
}

// A file for the IM0 view: its text is shown and its bytes read. A PNG goes to the other
// view, which fits it.
async function takeIm0File(file) {
  // Only the start is read of a file too long to be IM0 text (a PNG's signature is there).
  const bytes = new Uint8Array(await (file.size > IM0_TEXT_LIMIT ? file.slice(0, 8) : file).arrayBuffer());
  if (file.size > IM0_TEXT_LIMIT && !isPng(bytes)) {
    clearTimeout(im0Timer);
    im0File = null;
    $('im0-text').value = '';
    showIm0Problem(im0TooLong(file.size, file.name || 'The file'));
    return;
  }
  if (isPng(bytes)) {
    showView('fit');
    takeFile(file);
    return;
  }
  clearTimeout(im0Timer);
  $('im0-text').value = new TextDecoder().decode(bytes);
  im0File = { name: file.name || TEXT_BOX_NAME, bytes };
  drawIm0();
}

// --- wiring --------------------------------------------------------------------------------

function showView(name) {
  const fitShown = name === 'fit';
  $('fit-view').hidden = !fitShown;
  $('im0-view').hidden = fitShown;
  $('show-fit').setAttribute('aria-pressed', String(fitShown));
  $('show-im0').setAttribute('aria-pressed', String(!fitShown));
}

function firstImageFile(transfer) {
  if (!transfer) return null;
  for (const file of transfer.files || []) return file;
  for (const item of transfer.items || []) {
    if (item.kind === 'file') return item.getAsFile();
  }
  return null;
}

document.addEventListener('DOMContentLoaded', () => {
  fitWorker.start();  // the engine loads while the user picks a file
  new ResizeObserver(scalePreview).observe($('preview').parentElement);
  // Which palvex and libraries made the report, as the build recorded them.
  $('report-build').textContent = `Made by ${$('about').textContent.replace(/\.$/, '')}.`;
  $('file').addEventListener('change', () => {
    const files = [...$('file').files];
    $('file').value = '';  // so that choosing the same file again reads it again
    if (files.length > 1) takeSet(files);
    else takeFile(files[0]);
  });
  for (const id of FIELDS) {
    $(id).addEventListener('input', optionsChanged);
  }
  for (const id of ['dither', 'format', 'trim', 'invert', 'rotate', 'flip', 'shared-palette']) {
    $(id).addEventListener('change', optionsChanged);
  }
  $('svg-size').addEventListener('change', () => {
    if (input && input.svg) takeFile(input.file);
  });
  // A field being corrected is told at once when it is right again.
  for (const name of FIELDS) {
    $(name).addEventListener('input', () => {
      if (!optionProblems(currentOptions())[name]) markField(name, '');
    });
  }
  // The note of the image the colors came from no longer holds once they are edited.
  $('palette').addEventListener('input', () => showPaletteNote(''));
  $('palette-file').addEventListener('change', () => {
    const file = $('palette-file').files[0];
    $('palette-file').value = '';  // so that choosing the same file again reads it again
    if (file) takePaletteImage(file);
  });
  $('background').addEventListener('input', syncPicker);
  $('background-picker').addEventListener('input', () => {
    $('background').value = $('background-picker').value;
    optionsChanged();
  });
  $('options').addEventListener('submit', (event) => event.preventDefault());
  $('copy').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText($('output').textContent);
      $('status').textContent = 'Copied the output.';
    } catch {
      const range = document.createRange();
      range.selectNodeContents($('output'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      $('status').textContent = 'Copying is not allowed here: the output is selected instead.';
    }
  });
  $('show-fit').addEventListener('click', () => showView('fit'));
  $('show-im0').addEventListener('click', () => showView('im0'));
  $('im0-text').addEventListener('input', im0Changed);
  // Pasted text far longer than any IM0 text never enters the box, where it would be slow.
  $('im0-text').addEventListener('paste', (event) => {
    const pasted = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (pasted.length > IM0_TEXT_LIMIT) {
      event.preventDefault();
      clearTimeout(im0Timer);
      im0Worker.cancel();
      showIm0Problem(im0TooLong(pasted.length, 'The pasted text'));
    }
  });
  $('im0-format').addEventListener('change', im0FormatChanged);
  $('im0-file').addEventListener('change', () => {
    const file = $('im0-file').files[0];
    $('im0-file').value = '';  // so that choosing the same file again reads it again
    if (file) $('im0-file-name').textContent = file.name;
    if (file) takeIm0File(file);
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop-zone').classList.add('dragging');
  });
  document.addEventListener('dragleave', () => $('drop-zone').classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop-zone').classList.remove('dragging');
    const file = firstImageFile(event.dataTransfer);
    if (!$('im0-view').hidden) {
      if (file) {
        takeIm0File(file);
      } else {
        const dropped = event.dataTransfer.getData('text/plain');
        if (dropped.length > IM0_TEXT_LIMIT) {
          showIm0Problem(im0TooLong(dropped.length, 'The dropped text'));
        } else {
          $('im0-text').value = dropped;
          im0Changed();
        }
      }
    } else if (event.dataTransfer.files && event.dataTransfer.files.length > 1) {
      takeSet([...event.dataTransfer.files]);
    } else if (file) {
      takeFile(file);
    }
  });
  document.addEventListener('paste', (event) => {
    const file = firstImageFile(event.clipboardData);
    if (file && !$('fit-view').hidden) {
      event.preventDefault();
      takeFile(file);
    }
  });
});

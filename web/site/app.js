// The page: takes an image (picked, dropped or pasted) and the options, hands them to the
// engine in a worker, and shows what `palvex fit` makes of them; a second view shows IM0 text
// as `palvex view` does.
'use strict';

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const MAX_PIXELS = 2 ** 28;  // the engine's bound (image/image_limits.h)
const $ = (id) => document.getElementById(id);

// One worker that runs one request at a time. A request made while another runs stops the
// older one (the worker is ended and made anew), so that the page follows the latest input
// at once and a long fit can never hold it up.
class EngineWorker {
  constructor() {
    this.worker = null;
    this.waiting = null;  // { id, resolve }
    this.nextId = 1;
  }

  start() {
    this.worker = new Worker('worker.js');
    this.worker.onmessage = (event) => this.settle(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.stop();
      this.settle({ ok: false, error: `Error... The engine could not run: ${event.message || 'unknown error'}` }, true);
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
    if (answer.fatal) this.stop();  // the next request gets a fresh module
    waiting.resolve(answer);
  }

  run(request, transfer = []) {
    if (this.waiting) {
      this.stop();
      this.settle({ stale: true }, true);
    }
    if (!this.worker) this.start();
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting = { id, resolve };
      this.worker.postMessage({ ...request, id }, transfer);
    });
  }
}

const fitWorker = new EngineWorker();
const im0Worker = new EngineWorker();
let input = null;  // { name, base, url, kind: 'png' | 'rgba', bytes | rgba, width, height }
const urls = { result: null, text: null, im0: null };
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
  for (const id of ['preview', 'preview-actual']) {
    $(id).hidden = true;
    $(id).removeAttribute('src');
  }
  replaceUrl('result', null);
  replaceUrl('text', null);
  setLink($('download-text'), null);
  setLink($('download-png'), null);
  $('copy').disabled = true;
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
    background: $('background').value.trim(),
    dither: $('dither').value,
    invert: $('invert').checked ? '1' : '',
    rotate: $('rotate').value,
    flip: $('flip').value,
    output: input ? `${input.base}.${EXTENSIONS[format]}` : '',
  };
}

async function fit() {
  if (!input) return;
  const options = currentOptions();
  setState('busy');
  $('status').textContent = `Fitting ${input.name}…`;
  const request = input.kind === 'png'
    ? { kind: 'png', bytes: input.bytes, name: input.name, options }
    : { kind: 'rgba', rgba: input.rgba, width: input.width, height: input.height, name: input.name, options };
  const answer = await fitWorker.run(request);
  if (answer.stale) return;
  if (!answer.ok) {
    clearResult();
    showError($('error'), answer.error);
    $('status').textContent = `No result for ${input.name}.`;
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
  setLink($('download-png'), pngUrl, `${input.base}_fitted.png`);
  setLink($('download-text'), replaceUrl('text', new Blob([answer.text], { type: 'text/plain' })),
    options.output);
  $('copy').disabled = false;
  $('status').textContent = `Fitted ${input.name}.`;
  window.palvexTimings.shown = performance.now();
  window.palvexTimings.engineMs = answer.engineMs;
  setState('done');
}

function isPng(bytes) {
  return PNG_SIGNATURE.every((value, i) => bytes[i] === value);
}

function looksLikeSvg(file, bytes) {
  if (file.type === 'image/svg+xml' || /\.svgz?$/i.test(file.name)) return true;
  const start = new TextDecoder().decode(bytes.subarray(0, 512));
  return /<svg[\s>]/i.test(start);
}

// Another kind of image, decoded by the browser and drawn on a canvas: its RGBA pixels.
// An SVG is drawn with its longer side at the size the page states.
async function decodeWithBrowser(file, bytes) {
  const svg = looksLikeSvg(file, bytes);
  let source;
  let width;
  let height;
  try {
    if (svg) {
      const image = new Image();
      image.src = URL.createObjectURL(new Blob([bytes], { type: 'image/svg+xml' }));
      try {
        await image.decode();
      } finally {
        URL.revokeObjectURL(image.src);
      }
      const side = Math.max(1, Math.min(4096, Number($('svg-size').value) || 64));
      const natural = [image.naturalWidth || side, image.naturalHeight || side];
      const scale = side / Math.max(...natural);
      [width, height] = natural.map((length) => Math.max(1, Math.round(length * scale)));
      source = image;
    } else {
      source = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      [width, height] = [source.width, source.height];
    }
  } catch {
    throw new Error(`Error... File ${file.name} is not an image this browser can read (PNG, JPEG, GIF, WebP or SVG)`);
  }
  if (width * height > MAX_PIXELS) {
    throw new Error(`Error... Image size ${width}x${height} is larger than ${MAX_PIXELS} pixels`);
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(source, 0, 0, width, height);
  if (source.close) source.close();
  const data = context.getImageData(0, 0, width, height).data;
  return { rgba: new Uint8Array(data.buffer, data.byteOffset, data.byteLength), width, height };
}

async function browserCanDecode(bytes) {
  try {
    (await createImageBitmap(new Blob([bytes]))).close();
    return true;
  } catch {
    return false;
  }
}

async function takeFile(file) {
  if (!file) return;
  window.palvexTimings = { received: performance.now(), shown: 0 };
  setState('busy');
  clearResult();
  showError($('error'), '');
  const name = file.name || 'pasted image';
  $('status').textContent = `Reading ${name}…`;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const base = name.replace(/\.[^.]*$/, '') || 'image';
  const url = URL.createObjectURL(new Blob([bytes], { type: file.type || 'application/octet-stream' }));
  if (input && input.url) URL.revokeObjectURL(input.url);
  input = null;
  const view = $('input-view');
  view.hidden = true;
  $('input-caption').textContent = `Input: ${name}`;
  // A file that says it is a PNG goes to the engine even without the signature: its error
  // line is then the command line's.
  const claimsPng = file.type === 'image/png' || /\.png$/i.test(name);
  if (isPng(bytes) || (claimsPng && !(await browserCanDecode(bytes)))) {
    input = { kind: 'png', file, name, base, url, bytes };
  } else {
    try {
      const decoded = await decodeWithBrowser(file, bytes);
      input = { kind: 'rgba', file, name, base, url, svg: looksLikeSvg(file, bytes), ...decoded };
    } catch (error) {
      URL.revokeObjectURL(url);
      showError($('error'), error.message);
      $('status').textContent = `No result for ${name}.`;
      setState('error');
      return;
    }
  }
  view.onload = () => { view.hidden = false; };
  view.onerror = () => { view.hidden = true; };
  view.src = url;
  await fit();
}

// Options change the result as they are typed; a burst of keystrokes makes one fit.
let optionTimer = 0;
function optionsChanged() {
  clearTimeout(optionTimer);
  optionTimer = setTimeout(fit, 150);
}

function syncPicker() {
  const value = $('background').value.trim();
  if (/^#[0-9a-f]{6}$/i.test(value)) $('background-picker').value = value.toLowerCase();
}

// --- IM0 text ------------------------------------------------------------------------------

// What the IM0 view reads: the bytes of the file last opened or dropped, as they are, until
// the text is edited; then the text box's text as UTF-8. The engine reads either as
// `palvex view` reads a file, and calls it by the file's name or "text box"; "Read as"
// (#im0-format) other than auto reads it strictly as the form chosen.
let im0File = null;  // { name, bytes }
const TEXT_BOX_NAME = 'text box';

async function drawIm0() {
  const text = $('im0-text').value;
  const preview = $('im0-preview');
  if (!im0File && !text.trim()) {
    preview.hidden = true;
    showError($('im0-error'), '');
    $('im0-status').textContent = '';
    setState('idle');
    return;
  }
  const fromFile = im0File !== null;
  const { name, bytes } = im0File || { name: TEXT_BOX_NAME, bytes: new TextEncoder().encode(text) };
  setState('busy');
  const answer = await im0Worker.run({ kind: 'im0', bytes, name, format: $('im0-format').value });
  if (answer.stale) return;
  if (!answer.ok) {
    preview.hidden = true;
    setLink($('im0-download'), replaceUrl('im0', null));
    showError($('im0-error'), answer.error);
    $('im0-status').textContent = '';
    setState('error');
    return;
  }
  showError($('im0-error'), '');
  const url = replaceUrl('im0', new Blob([answer.png], { type: 'image/png' }));
  preview.src = url;
  await preview.decode().catch(() => {});
  preview.hidden = false;
  const base = fromFile ? name.replace(/\.[^.]*$/, '') : '';
  setLink($('im0-download'), url, `${base || 'im0'}.png`);
  $('im0-status').textContent = answer.warnings + answer.report;
  setState('done');
}

let im0Timer = 0;
function im0Changed() {
  im0File = null;
  clearTimeout(im0Timer);
  im0Timer = setTimeout(drawIm0, 150);
}

// Another "Read as" reads the same text again: a file's bytes stay the file's.
function im0FormatChanged() {
  clearTimeout(im0Timer);
  drawIm0();
}

// A file for the IM0 view: its text is shown and its bytes read. A PNG goes to the other
// view, which fits it.
async function takeIm0File(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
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
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    $('file').value = '';  // so that choosing the same file again reads it again
    takeFile(file);
  });
  for (const id of ['budget', 'size', 'colors', 'background']) {
    $(id).addEventListener('input', optionsChanged);
  }
  for (const id of ['dither', 'format', 'invert', 'rotate', 'flip']) {
    $(id).addEventListener('change', optionsChanged);
  }
  $('svg-size').addEventListener('change', () => {
    if (input && input.svg) takeFile(input.file);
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
  $('im0-format').addEventListener('change', im0FormatChanged);
  $('im0-file').addEventListener('change', () => {
    const file = $('im0-file').files[0];
    $('im0-file').value = '';  // so that choosing the same file again reads it again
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
        $('im0-text').value = event.dataTransfer.getData('text/plain');
        im0Changed();
      }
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

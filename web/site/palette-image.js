// Given colors taken from an image ("Colors from an image…"): the distinct colors of a small
// PNG, as the command line takes a PNG file for --palette.
import { $ } from './dom.js';
import { optionsChanged } from './fit.js';
import { PageError, isPng } from './inputs.js';
import { state } from './state.js';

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
export function showPaletteNote(message, problem = false) {
  const note = $('palette-file-note');
  note.textContent = message;
  note.className = problem ? 'problem' : 'hint';
}

export async function takePaletteImage(file) {
  const ticket = ++state.tickets.palette;
  const name = file.name || 'The image';
  let colors;
  try {
    colors = await paletteFromImage(file, name);
  } catch (error) {
    if (ticket !== state.tickets.palette) return;
    showPaletteNote(error instanceof PageError ? error.message : `${name} cannot be read: ${error}`, true);
    return;
  }
  if (ticket !== state.tickets.palette) return;
  $('palette').value = colors.join(',');
  showPaletteNote(`${colors.length} ${colors.length === 1 ? 'color' : 'colors'} from ${name}.`);
  optionsChanged();
}

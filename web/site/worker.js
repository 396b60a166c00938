// Runs the engine away from the page, so that a large image never freezes it. One request
// at a time: { id, kind: 'fit' | 'set' | 'im0', ... }; the answer carries the same id, and
// before it, each file of a set is told as { id, progress: index, answer }. After a trap (out
// of memory) the module is made anew for the next request.
//
// A fit request carries the command line's words after "palvex" (`words`), the size option as
// its field holds it (`size`, for the decoding), and the input as the page got it: a PNG, JPEG, GIF or WebP file (a Blob,
// which posts without copying its bytes), or the RGBA pixels of an SVG that the page drew.
// The file is read and decoded here, never on the page: its size is taken from its header
// first, and a JPEG, GIF or WebP is decoded by the browser straight to the size the engine
// works at, so that a photo of many megapixels never exists at full size as RGBA. The input
// last prepared is kept for the next request on the same input (an option changed).
'use strict';
importScripts('web-engine.js', 'engine-api.js');

const MAX_PIXELS = 2 ** 28;  // the engine's bound (image/image_limits.h)
// The page's own bound for images the browser decodes: the browser holds the whole image as
// RGBA while it scales it down (4 bytes a pixel), so larger ones are refused from their header.
const MAX_DECODED_PIXELS = 80e6;
const WORKING_SIDE = 1024;  // the engine's working size (image/working_image.h)

let engine = null;
let prepared = null;  // { inputId, key, source }

function getEngine() {
  if (!engine) engine = PalvexEngineApi.createEngine(createPalvexEngine, {});
  return engine;
}

// The module starts with the worker, before the first request needs it.
getEngine().catch(() => { engine = null; });

// --- the size of an image from its first bytes ------------------------------------------

function startsWith(bytes, values, at = 0) {
  return values.every((value, i) => bytes[at + i] === value);
}

const ascii = (text) => Array.from(text, (c) => c.charCodeAt(0));

// { type, width, height } of a PNG, JPEG, GIF or WebP file, or null for anything else.
// width and height are null when the file is of the type but its header is damaged.
function imageHeader(bytes) {
  const be16 = (at) => (bytes[at] << 8) | bytes[at + 1];
  const be32 = (at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | be16(at + 2)) >>> 0;
  const le16 = (at) => bytes[at] | (bytes[at + 1] << 8);
  const le24 = (at) => le16(at) | (bytes[at + 2] << 16);
  if (startsWith(bytes, [137, 80, 78, 71, 13, 10, 26, 10])) {
    return bytes.length >= 24 ? { type: 'PNG', width: be32(16), height: be32(20) } : { type: 'PNG' };
  }
  if (startsWith(bytes, ascii('GIF8'))) {
    return bytes.length >= 10 ? { type: 'GIF', width: le16(6), height: le16(8) } : { type: 'GIF' };
  }
  if (startsWith(bytes, ascii('RIFF')) && startsWith(bytes, ascii('WEBP'), 8)) {
    if (startsWith(bytes, ascii('VP8 '), 12) && bytes.length >= 30) {
      return { type: 'WebP', width: le16(26) & 0x3fff, height: le16(28) & 0x3fff };
    }
    if (startsWith(bytes, ascii('VP8L'), 12) && bytes.length >= 25) {
      const bits = (bytes[21] | (bytes[22] << 8) | (bytes[23] << 16) | (bytes[24] << 24)) >>> 0;
      return { type: 'WebP', width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (startsWith(bytes, ascii('VP8X'), 12) && bytes.length >= 30) {
      return { type: 'WebP', width: le24(24) + 1, height: le24(27) + 1 };
    }
    return { type: 'WebP' };
  }
  if (startsWith(bytes, [0xff, 0xd8])) {
    // Markers up to the frame header (SOF0 to SOF15, less DHT, JPG and DAC), skipping the
    // segments before it by their lengths.
    let at = 2;
    while (at + 9 < bytes.length) {
      if (bytes[at] !== 0xff) break;
      const marker = bytes[at + 1];
      if (marker === 0xff) { ++at; continue; }
      if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { at += 2; continue; }
      if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
        return { type: 'JPEG', width: be16(at + 7), height: be16(at + 5) };
      }
      if (marker === 0xd9 || marker === 0xda) break;
      at += 2 + be16(at + 2);
    }
    return { type: 'JPEG' };
  }
  return null;
}

// The size the engine works at for an image of `width` x `height`, given the least size the
// options ask for (WorkingSize in image/working_image.cpp): the browser decodes to it.
function workingSize(width, height, atLeast) {
  const longer = Math.max(width, height);
  if (longer <= WORKING_SIDE) return [width, height];
  const scaled = (side, wanted) =>
    Math.min(side, Math.max(Math.floor((side * WORKING_SIDE + Math.floor(longer / 2)) / longer), 1, wanted));
  return [scaled(width, atLeast[0]), scaled(height, atLeast[1])];
}

// The least working size for the size option as the command line reads it ("WxH", spaces
// around the parts allowed); [0, 0] when it states none.
function leastSize(size) {
  const match = /^\s*(\d+)\s*[xX]\s*(\d+)\s*$/.exec(size || '');
  return match ? [Number(match[1]), Number(match[2])] : [0, 0];
}

class PageError extends Error {}

const megapixels = (pixels) => `${(pixels / 1e6).toFixed(pixels < 10e6 ? 1 : 0)} megapixels`;

// What the engine fits for a request: { kind: 'png', bytes } or { kind: 'rgba', rgba, width,
// height }, with the file's own size and, for a reduced decode, a small picture of the input.
async function prepare(request) {
  if (request.rgba) {
    return { kind: 'rgba', rgba: request.rgba, width: request.width, height: request.height };
  }
  const file = request.file;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const header = imageHeader(bytes);
  // A file that says it is a PNG goes to the engine even without the signature: its error
  // line is then the command line's.
  const claimsPng = file.type === 'image/png' || /\.png$/i.test(request.name);
  if ((header && header.type === 'PNG') || (!header && claimsPng)) {
    return { kind: 'png', bytes, width: header && header.width, height: header && header.height };
  }
  if (!header) {
    throw new PageError(`${request.name} is not an image this page reads: choose a PNG, JPEG, GIF, WebP or SVG file.`);
  }
  const { type, width, height } = header;
  if (!width || !height) {
    throw new PageError(`${request.name} starts as a ${type} file, but its size cannot be read from it: the file is damaged.`);
  }
  if (width * height > MAX_PIXELS) {
    throw new PageError(`${request.name} is ${width} x ${height} pixels, more than palvex takes (${MAX_PIXELS} pixels).`);
  }
  if (width * height > MAX_DECODED_PIXELS) {
    throw new PageError(`${request.name} is ${width} x ${height} pixels (${megapixels(width * height)}): this page decodes ${type} images of up to ${megapixels(MAX_DECODED_PIXELS)}. Reduce it first, or save it as PNG, which palvex reads row by row at any size.`);
  }
  const [targetWidth, targetHeight] = workingSize(width, height, leastSize(request.size));
  const reduced = targetWidth !== width || targetHeight !== height;
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, {
      premultiplyAlpha: 'none', colorSpaceConversion: 'none',
      ...(reduced ? { resizeWidth: targetWidth, resizeHeight: targetHeight, resizeQuality: 'high' } : {}),
    });
  } catch {
    throw new PageError(`${request.name} is a ${type} file this browser cannot decode: it may be damaged.`);
  }
  try {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const source = {
      kind: 'rgba', rgba: new Uint8Array(data.buffer, data.byteOffset, data.byteLength),
      width: bitmap.width, height: bitmap.height, fileWidth: width, fileHeight: height,
    };
    // The page shows this instead of the file, which it would otherwise decode whole.
    if (reduced) source.picture = await canvas.convertToBlob({ type: 'image/png' });
    return source;
  } finally {
    bitmap.close();
  }
}

async function fit(request, current) {
  // A raster is decoded again when the size option changes the least working size.
  const key = `${request.inputId}:${leastSize(request.size)}`;
  if (!prepared || prepared.key !== key) {
    prepared = null;
    prepared = { key, source: await prepare(request) };
  }
  const source = prepared.source;
  const answer = current.fit(request.words, source);
  answer.input = {
    kind: source.kind, width: source.fileWidth || source.width, height: source.fileHeight || source.height,
    decodedWidth: source.kind === 'rgba' ? source.width : null,
    decodedHeight: source.kind === 'rgba' ? source.height : null,
    picture: source.picture || null,
  };
  return answer;
}

// A set, as `palvex fit` fits several inputs: `words` names them all, `fileWords[index]` is the
// command line of each one's own fit. A file this page cannot decode goes to the engine as it
// is, which refuses it as the command line does.
async function fitSet(request, current) {
  const inputs = [];
  for (const item of request.files) {
    try {
      inputs.push(await prepare({ ...item, size: request.size }));
    } catch (error) {
      if (!(error instanceof PageError)) throw error;
      inputs.push({ kind: 'png', bytes: new Uint8Array(await item.file.arrayBuffer()) });
    }
  }
  return current.fitSet(request.words, inputs, (index) => request.fileWords[index], (index, answer) => {
    self.postMessage({ id: request.id, progress: index, answer }, answer.png ? [answer.png.buffer] : []);
  });
}

self.onmessage = async (event) => {
  const request = event.data;
  let answer;
  const started = performance.now();
  try {
    const current = await getEngine();
    if (request.kind === 'fit') {
      answer = await fit(request, current);
    } else if (request.kind === 'set') {
      answer = await fitSet(request, current);
    } else {
      answer = current.viewIm0Text(request.bytes, request.name, request.format);
    }
    if (current.broken) engine = null;
    answer.heapBytes = current.heapBytes;
  } catch (error) {
    if (error instanceof PageError) {
      answer = { ok: false, pageError: error.message };
    } else {
      engine = null;
      answer = { ok: false, fatal: true, error: `Error... ${error && error.message ? error.message : error}` };
    }
  }
  answer.id = request.id;
  answer.engineMs = performance.now() - started;
  const transfer = answer.png ? [answer.png.buffer] : [];
  for (const alternative of answer.alternatives || []) transfer.push(alternative.png.buffer);
  self.postMessage(answer, transfer);
};

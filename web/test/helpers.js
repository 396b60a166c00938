// Shared by the tests: paths, the command line to compare with, a static server for the site,
// headless Chromium (Debian's), and small image encoders for fixtures drawn here.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync, spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const site = process.env.PALVEX_WEB_SITE || path.join(root, 'build-web', 'site');
const cli = process.env.PALVEX_CLI || path.join(root, 'build', 'palvex');
const pngsuite = path.join(root, 'tests', 'data', 'pngsuite');
const examples = path.join(root, 'examples');

// `palvex fit` as the command line runs it, in `folder` on the file named `name` there.
// Returns { status, stdout (Buffer), stderr (string) }.
function runCli(args, folder) {
  const result = spawnSync(cli, args, { cwd: folder, maxBuffer: 1 << 26 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr.toString() };
}

// The arguments of the command line for the page's options.
function cliArguments(options) {
  const args = ['fit'];
  for (const name of ['format', 'budget', 'size', 'colors', 'background', 'dither', 'palette', 'rotate', 'flip']) {
    if (options[name] !== undefined && options[name] !== '') args.push(`--${name}`, String(options[name]));
  }
  if (options.trim === '1') args.push('--trim');
  if (options.invert === '1') args.push('--invert');
  return args;
}

// A command file without its CMDS record's six date fields, which carry the time of writing.
function withoutDate(text) {
  return text.replace(/^"CMDS",("\d\d",){6}/, '"CMDS",');
}

const MIME = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

// Serves `folder` on 127.0.0.1 at a free port; resolves to { origin, close, requests }.
function serve(folder) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': MIME[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

async function launchChromium() {
  const { chromium } = require('playwright-core');
  return chromium.launch({
    executablePath: process.env.PALVEX_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
}

// --- fixtures drawn here -------------------------------------------------------------------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An 8-bit RGBA PNG (colour type 6) of the given pixels; with `claim`, an IHDR that states
// another size than the data holds.
function encodePng(width, height, rgba, claim = null) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(claim ? claim.width : width, 0);
  header.writeUInt32BE(claim ? claim.height : height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A GIF of opaque pixels with at most 256 colours; LZW codes stay 9 bits wide, each pixel a
// literal, with a clear code often enough that the table never grows past them.
function encodeGif(width, height, rgba) {
  const colors = [];
  const indices = [];
  for (let i = 0; i < width * height; ++i) {
    const key = (rgba[i * 4] << 16) | (rgba[i * 4 + 1] << 8) | rgba[i * 4 + 2];
    let index = colors.indexOf(key);
    if (index < 0) index = colors.push(key) - 1;
    indices.push(index);
  }
  if (colors.length > 256) throw new Error('too many colours for a GIF');
  const table = Buffer.alloc(256 * 3);
  colors.forEach((key, i) => table.set([key >> 16, (key >> 8) & 255, key & 255], i * 3));
  const codes = [256];
  indices.forEach((index, i) => {
    if (i > 0 && i % 250 === 0) codes.push(256);
    codes.push(index);
  });
  codes.push(257);
  const packed = [];
  let bits = 0;
  let count = 0;
  for (const code of codes) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      packed.push(bits & 255);
      bits >>>= 8;
      count -= 8;
    }
  }
  if (count > 0) packed.push(bits & 255);
  const blocks = [];
  for (let i = 0; i < packed.length; i += 255) {
    const part = packed.slice(i, i + 255);
    blocks.push(part.length, ...part);
  }
  const screen = Buffer.alloc(7);
  screen.writeUInt16LE(width, 0);
  screen.writeUInt16LE(height, 2);
  screen.set([0xf7, 0, 0], 4);
  const descriptor = Buffer.alloc(10);
  descriptor[0] = 0x2c;
  descriptor.writeUInt16LE(width, 5);
  descriptor.writeUInt16LE(height, 7);
  return Buffer.concat([Buffer.from('GIF89a', 'latin1'), screen, table, descriptor,
    Buffer.from([8, ...blocks, 0, 0x3b])]);
}

// A small opaque picture with hard edges: four coloured quarters and a dark diagonal.
function drawQuarters(side) {
  const rgba = new Uint8Array(side * side * 4);
  const quarters = [[220, 40, 40], [40, 160, 60], [40, 80, 200], [240, 200, 40]];
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      const color = x === y ? [20, 20, 20] : quarters[(y < side / 2 ? 0 : 2) + (x < side / 2 ? 0 : 1)];
      rgba.set([...color, 255], (y * side + x) * 4);
    }
  }
  return rgba;
}

module.exports = {
  root, site, cli, pngsuite, examples, runCli, cliArguments, withoutDate, serve, launchChromium,
  encodePng, encodeGif, drawQuarters, execFileSync,
};

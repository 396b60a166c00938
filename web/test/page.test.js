// The page in headless Chromium (Debian's), served on 127.0.0.1 by the test: the same bytes
// as `palvex fit`, options, other image kinds, the IM0 text view against `palvex view` (the
// texts of im0_texts.js), bad input, and no request to any other origin.
'use strict';
const { describe, it, before, after } = require('node:test');
const { spawnSync } = require('node:child_process');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {
  root, site, cli, pngsuite, examples, runCli, cliArguments, withoutDate, serve, launchChromium,
  encodePng, encodeGif, drawQuarters,
} = require('./helpers');
const { IM0_TEXTS } = require('./im0_texts');

const EXTENSIONS = { cmd: 'cmd', hex: 'hex', dec: 'txt', c: 'c' };
let server;
let browser;
let context;
let page;
const foreign = [];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-page-'));

before(async () => {
  server = await serve(site);
  browser = await launchChromium();
  context = await browser.newContext({ viewport: { width: 1000, height: 900 }, acceptDownloads: true });
  // Every request is seen here: one to another origin is counted and refused.
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(`${server.origin}/`)) return route.continue();
    foreign.push(url);
    return route.abort();
  });
  page = await context.newPage();
  await page.goto(`${server.origin}/`);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A JPEG of `width` x `height` pixels, drawn and encoded by the browser: smooth colours with
// some detail, so that it compresses as a photo does.
async function makeJpeg(on, width, height) {
  const bytes = await on.evaluate(async ([w, h]) => {
    const canvas = new OffscreenCanvas(w, h);
    const context2d = canvas.getContext('2d');
    const gradient = context2d.createLinearGradient(0, 0, w, h);
    gradient.addColorStop(0, '#2050c0');
    gradient.addColorStop(0.5, '#e0c040');
    gradient.addColorStop(1, '#c02040');
    context2d.fillStyle = gradient;
    context2d.fillRect(0, 0, w, h);
    for (let i = 0; i < 400; ++i) {
      context2d.fillStyle = `hsl(${(i * 37) % 360} 70% 50%)`;
      context2d.fillRect((i * 7919) % w, (i * 104729) % h, w / 40, h / 40);
    }
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  }, [width, height]);
  return Buffer.from(bytes);
}

// The JPEG with its frame header stating another size: what the page reads before decoding.
function jpegClaiming(jpeg, width, height) {
  const copy = Buffer.from(jpeg);
  for (let at = 2; at < copy.length;) {
    const marker = copy[at + 1];
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      copy.writeUInt16BE(height, at + 5);
      copy.writeUInt16BE(width, at + 7);
      return copy;
    }
    at += 2 + copy.readUInt16BE(at + 2);
  }
  throw new Error('no frame header');
}

// Chromium's renderer processes under this test (Linux /proc), and the largest peak resident
// memory (VmHWM) among those not in `before`.
function rendererPids() {
  const pids = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (fs.readFileSync(`/proc/${name}/cmdline`, 'latin1').includes('--type=renderer')) pids.push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return pids;
}

function peakRendererBytes(before) {
  let peak = 0;
  for (const pid of rendererPids().filter((p) => !before.includes(p))) {
    try {
      const match = /VmHWM:\s*(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'latin1'));
      if (match) peak = Math.max(peak, Number(match[1]) * 1024);
    } catch {
      // ended meanwhile
    }
  }
  return peak;
}

// Runs `change` and waits for the page to settle on a result or an error.
async function settle(change) {
  await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
  await change();
  await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state),
    null, { timeout: 60000 });
  return page.evaluate(() => document.body.dataset.state);
}

const text = (selector) => page.locator(selector).evaluate((element) => element.textContent);

// The bytes behind an image or a link of the page.
async function fetchBytes(selector, attribute) {
  const values = await page.locator(selector).evaluate(async (element, name) => {
    const response = await fetch(element.getAttribute(name));
    return Array.from(new Uint8Array(await response.arrayBuffer()));
  }, attribute);
  return Buffer.from(values);
}

// `palvex view` on a file of the scratch folder (or on `input`, for "-"): its description
// (less the line about its output) or its error line, and the picture at scale 1, which the
// page enlarges on screen.
function view(name, input) {
  const picture = path.join(scratch, 'view.png');
  fs.rmSync(picture, { force: true });
  const result = spawnSync(cli, ['view', '--scale', '1', '-o', picture, name], { cwd: scratch, input });
  return {
    ok: result.status === 0,
    description: result.stdout.toString().replace(/^Output: .*\n$/m, ''),
    error: result.stderr.toString(),
    png: result.status === 0 ? fs.readFileSync(picture) : null,
  };
}

// What the IM0 view shows, in the same terms: #im0-status states the description.
async function shownIm0() {
  return {
    description: await text('#im0-status'),
    error: await page.isHidden('#im0-error') ? '' : `${await text('#im0-error')}\n`,
    png: await page.isHidden('#im0-preview') ? null : await fetchBytes('#im0-preview', 'src'),
  };
}

// What the IM0 view shows is what `palvex view` showed: `expected`, an answer of view().
async function assertShownAsView(expected, label) {
  const got = await shownIm0();
  assert.equal(got.error, expected.error, label);
  assert.equal(got.description, expected.description, label);
  assert.ok(expected.ok ? got.png.equals(expected.png) : got.png === null, `${label}: picture`);
}

// The entries of a ZIP archive of stored files, by name, read from its central directory;
// each entry's CRC-32 is checked with Node's own.
function readStoredZip(bytes) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0, 'no end of central directory');
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const entries = {};
  for (let i = 0; i < count; ++i) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50);
    assert.equal(bytes.readUInt16LE(at + 10), 0, 'stored, not compressed');
    const crc = bytes.readUInt32LE(at + 16);
    const size = bytes.readUInt32LE(at + 20);
    const nameLength = bytes.readUInt16LE(at + 28);
    const local = bytes.readUInt32LE(at + 42);
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString();
    assert.equal(bytes.readUInt32LE(local), 0x04034b50);
    const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const content = bytes.subarray(start, start + size);
    assert.equal(zlib.crc32(content), crc, name);
    entries[name] = content;
    at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
  }
  return entries;
}

// Sets every control at once, so that no fit runs on half of the new options.
async function setOptions(options) {
  const values = { budget: '85', size: '', colors: '', palette: '', background: '#ffffff', dither: 'none', format: 'hex', ...options };
  const trim = values.trim === '1';
  delete values.trim;
  await page.evaluate(([entries, cut]) => {
    for (const [name, value] of entries) document.getElementById(name).value = String(value);
    document.getElementById('trim').checked = cut;
    document.getElementById('format').dispatchEvent(new Event('change'));
  }, [Object.entries(values), trim]);
}

describe('the page', () => {
  it('writes the command line\'s bytes, report and fitted PNG', async () => {
    const fixtures = [[examples, 'smiley_rgba.png'], [examples, 'heart_rgb.png'],
      [pngsuite, 'basn6a08.png'], [pngsuite, 'basn6a16.png'], [pngsuite, 'basn2c16.png'],
      [pngsuite, 'basn4a08.png'], [pngsuite, 'tbbn3p08.png'], [pngsuite, 'basi3p02.png']];
    await setOptions({ format: 'hex' });
    for (const [folder, name] of fixtures) {
      assert.equal(await settle(() => page.setInputFiles('#file', path.join(folder, name))), 'done', name);
      for (const format of ['hex', 'dec', 'cmd']) {
        if (format !== 'hex') assert.equal(await settle(() => page.selectOption('#format', format)), 'done');
        const output = `${name.replace(/\.png$/, '')}.${EXTENSIONS[format]}`;
        const expected = runCli([...cliArguments({ format }), '-o', '-', name], folder);
        const shown = await text('#output');
        if (format === 'cmd') assert.equal(withoutDate(shown), withoutDate(expected.stdout.toString()), name);
        else assert.equal(shown, expected.stdout.toString(), `${name} ${format}`);
        assert.equal(await text('#report'), expected.stderr.replace('Output: standard output', `Output: ${output}`));
        assert.equal(await page.getAttribute('#download-text', 'download'), output);
        const downloaded = await fetchBytes('#download-text', 'href');
        assert.equal(downloaded.toString('latin1'), shown, `${name} ${format}: the download is the output`);
      }
      const png = runCli(['fit', '--format', 'png', '-q', '-o', '-', name], folder).stdout;
      assert.ok((await fetchBytes('#download-png', 'href')).equals(png), `${name}: fitted PNG`);
      assert.ok((await fetchBytes('#preview', 'src')).equals(png), `${name}: preview`);
      await settle(() => page.selectOption('#format', 'hex'));
    }
  });

  it('follows the options as the command line does', async () => {
    await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png')));
    const cases = [{ budget: 40 }, { size: '20x20' }, { colors: 2 }, { background: 'auto' },
      { background: '#203040', dither: 'diffusion' }, { size: '10x10', colors: 5, format: 'dec' }];
    const seen = new Set();
    for (const options of cases) {
      assert.equal(await settle(() => setOptions(options)), 'done', JSON.stringify(options));
      const expected = runCli([...cliArguments({ format: 'hex', ...options }), '-q', '-o', '-', 'smiley_rgba.png'], examples);
      assert.equal(await text('#output'), expected.stdout.toString(), JSON.stringify(options));
      seen.add(await text('#output'));
    }
    assert.equal(seen.size, cases.length);
    assert.equal(await settle(() => setOptions({})), 'done');
  });

  it('offers the sizes palvex considered, and takes one as `palvex fit --size --colors` writes it', async () => {
    const thumbnails = () => page.evaluate(() => Array.from(document.querySelectorAll('#alternatives > *'), (element) => ({
      size: element.dataset.size, colors: element.dataset.colors, chosen: element.dataset.chosen,
      pressed: element.getAttribute('aria-pressed'), label: element.textContent, tag: element.tagName,
      natural: element.querySelector('img') && `${element.querySelector('img').naturalWidth}x${element.querySelector('img').naturalHeight}`,
      shown: element.querySelector('img') && [element.querySelector('img').width, element.querySelector('img').height],
    })));
    const pressed = async () => (await thumbnails()).filter((t) => t.pressed === 'true').map((t) => t.size);
    // What the page shows and offers for download, against the command line with the options.
    const assertShowsCli = async (name, folder, options, label) => {
      const expected = runCli([...cliArguments({ format: 'hex', ...options }), '-o', '-', name], folder);
      assert.equal(expected.status, 0, `${label}: ${expected.stderr}`);
      assert.equal(await text('#output'), expected.stdout.toString(), label);
      assert.equal(await text('#report'), expected.stderr.replace('Output: standard output', `Output: ${name.replace(/\.png$/, '.hex')}`), label);
      assert.equal((await fetchBytes('#download-text', 'href')).toString('latin1'), expected.stdout.toString(), label);
      const png = runCli([...cliArguments({ ...options, format: 'png' }), '-q', '-o', '-', name], folder).stdout;
      assert.ok((await fetchBytes('#download-png', 'href')).equals(png), `${label}: fitted PNG`);
    };
    await setOptions({ format: 'hex' });
    for (const [folder, name] of [[examples, 'smiley_rgba.png'], [pngsuite, 'basn6a16.png']]) {
      assert.equal(await settle(() => page.setInputFiles('#file', path.join(folder, name))), 'done', name);
      const offered = await thumbnails();
      assert.ok(offered.length >= 2, `${name}: ${offered.length} thumbnails`);
      const result = /^Result: (\d+)x(\d+), (\d+) colors?/m.exec(await text('#report'));
      assert.deepEqual(offered.filter((t) => t.chosen === 'true').map((t) => t.size), [`${result[1]}x${result[2]}`], name);
      assert.deepEqual(await pressed(), [`${result[1]}x${result[2]}`], `${name}: the result shown`);
      for (const t of offered) {
        assert.equal(t.tag, 'BUTTON', `${name} ${t.size}`);
        assert.match(t.label, new RegExp(`^${t.size}, \\d+ colors?( \\(${t.colors} allowed\\))?, \\d+ bytes`), `${name} ${t.size}`);
        // Drawn whole, each pixel a square of a whole number of screen pixels.
        assert.equal(t.natural, t.size, `${name} ${t.size}`);
        const [width, height] = t.size.split('x').map(Number);
        const times = t.shown[0] / width;
        assert.ok(Number.isInteger(times) && times >= 1 && t.shown[1] === height * times, `${name} ${t.size}: ${t.shown}`);
      }
      // The runner-up, as the choice names it, taken with a click.
      const runnerUp = /against [\d.]+ and [\d.]+ for (\d+x\d+) with/.exec(await text('#report'))[1];
      const taken = offered.find((t) => t.size === runnerUp);
      assert.ok(taken, `${name}: the runner-up ${runnerUp} among ${offered.map((t) => t.size)}`);
      assert.equal(await settle(() => page.click(`#alternatives > [data-size="${runnerUp}"]`)), 'done', name);
      assert.equal(await page.inputValue('#size'), taken.size);
      assert.equal(await page.inputValue('#colors'), taken.colors);
      await assertShowsCli(name, folder, { size: taken.size, colors: taken.colors }, `${name} ${taken.size}`);
      // The others stay offered, the one taken pressed; the keyboard takes the chosen one back,
      // which gives the automatic choice's bytes.
      assert.deepEqual((await thumbnails()).map((t) => t.size), offered.map((t) => t.size));
      assert.deepEqual(await pressed(), [runnerUp]);
      const chosen = offered.find((t) => t.chosen === 'true');
      await page.focus(`#alternatives > [data-size="${chosen.size}"]`);
      assert.equal(await settle(() => page.keyboard.press('Enter')), 'done');
      await assertShowsCli(name, folder, { size: chosen.size, colors: chosen.colors }, `${name} ${chosen.size}`);
      assert.equal(await text('#output'), runCli(['fit', '--format', 'hex', '-q', '-o', '-', name], folder).stdout.toString());
      assert.deepEqual(await pressed(), [chosen.size]);
      // Two clicks at once: the page ends on the second, however the first one's answer comes.
      await settle(() => page.evaluate(([first, second]) => {
        document.querySelector(`#alternatives > [data-size="${first}"]`).click();
        document.querySelector(`#alternatives > [data-size="${second}"]`).click();
      }, [runnerUp, offered[offered.length - 1].size]));
      await page.waitForTimeout(500);
      const last = offered[offered.length - 1];
      await assertShowsCli(name, folder, { size: last.size, colors: last.colors }, `${name} ${last.size} after ${runnerUp}`);
      assert.deepEqual(await pressed(), [last.size]);
      // Another option makes other candidates: those shown are no longer offered.
      assert.equal(await settle(() => setOptions({ format: 'hex', size: last.size, colors: last.colors, dither: 'diffusion' })), 'done');
      assert.equal(await page.isHidden('#alternatives-view'), true, name);
      assert.equal(await settle(() => setOptions({ format: 'hex' })), 'done');
    }
    // An image that fits as it is has nothing else to offer.
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'heart_rgb.png'))), 'done');
    assert.equal(await page.isHidden('#alternatives-view'), true);
  });

  it('inverts, turns, flips and writes C source as the command line does', async () => {
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'))), 'done');
    assert.equal(await settle(() => setOptions({ format: 'hex' })), 'done');
    const cases = [{ invert: '1' }, { rotate: '90', flip: 'horizontal' },
      { invert: '1', rotate: '270', flip: 'vertical', format: 'c' }, { trim: '1' },
      { trim: '1', invert: '1', format: 'c' }];
    for (const options of cases) {
      const state = await settle(() => page.evaluate((chosen) => {
        document.getElementById('trim').checked = chosen.trim === '1';
        document.getElementById('invert').checked = chosen.invert === '1';
        document.getElementById('rotate').value = chosen.rotate || '0';
        document.getElementById('flip').value = chosen.flip || 'none';
        document.getElementById('format').value = chosen.format || 'hex';
        document.getElementById('format').dispatchEvent(new Event('change'));
      }, options));
      assert.equal(state, 'done', JSON.stringify(options));
      const format = options.format || 'hex';
      const expected = runCli([...cliArguments({ ...options, format }), '-o', '-', 'smiley_rgba.png'], examples);
      assert.equal(await text('#output'), expected.stdout.toString(), JSON.stringify(options));
      assert.equal(await text('#report'), expected.stderr.replace('Output: standard output', `Output: smiley_rgba.${EXTENSIONS[format]}`));
      assert.equal(await page.getAttribute('#download-text', 'download'), `smiley_rgba.${EXTENSIONS[format]}`);
    }
    await settle(() => page.evaluate(() => {
      document.getElementById('trim').checked = false;
      document.getElementById('invert').checked = false;
      document.getElementById('rotate').value = '0';
      document.getElementById('flip').value = 'none';
      document.getElementById('format').value = 'hex';
      document.getElementById('format').dispatchEvent(new Event('change'));
    }));
  });

  it('says what is wrong with an option in its own words, beside the field', async () => {
    await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png')));
    assert.equal(await text('#file-name'), 'smiley_rgba.png');
    // [field, value]: the command line refuses each, and the page says its line beside the
    // field the refusal concerns, then its own words.
    const cases = [['budget', '-5'], ['budget', '12'], ['budget', '256'], ['size', '16 x 16'], ['size', 'big'],
      ['size', '256x10'], ['size', '60x60'], ['colors', '0'], ['background', 'zzz']];
    for (const [field, value] of cases) {
      const refused = runCli(['fit', `--${field}=${value}`, '-o', '-', 'smiley_rgba.png'], examples);
      assert.notEqual(refused.status, 0, value);
      const line = refused.stderr.split('\n')[0].replace(/^Error\.\.\. /, '');
      assert.equal(await settle(() => setOptions({ [field]: value })), 'error', value);
      const message = await text(`#${field}-problem`);
      assert.ok(message.startsWith(`Not taken: ${line}. `), `${value}: ${message}`);
      assert.equal(await page.isVisible(`#${field}-problem`), true, value);
      assert.equal(await page.getAttribute(`#${field}`, 'aria-invalid'), 'true', value);
      assert.equal(await page.getAttribute(`#${field}`, 'aria-describedby'), `${field}-problem`);
      assert.equal(await page.locator('[aria-invalid="true"]').count(), 1, value);
      assert.equal(await page.isHidden('#error'), true, value);
      assert.equal(await text('#output'), '', value);
      // The status line up top says it too, with the field's name.
      assert.match(await text('#status'), new RegExp(`^No result for smiley_rgba\\.png: ${field[0].toUpperCase()}${field.slice(1)}: `), value);
      assert.ok((await text('#status')).endsWith(message), value);
    }
    // "10X10" is what the command line takes too.
    assert.equal(await settle(() => setOptions({ size: '10X10' })), 'done');
    assert.equal(await text('#output'), runCli(['fit', '--format', 'hex', '--size', '10X10', '-q', '-o', '-', 'smiley_rgba.png'], examples).stdout.toString());
    assert.equal(await page.locator('[aria-invalid="true"]').count(), 0);
    assert.equal(await settle(() => setOptions({})), 'done');
  });

  it('shows the command line that writes what the output shows', async () => {
    const folder = fs.mkdtempSync(path.join(scratch, 'command-'));
    fs.copyFileSync(path.join(examples, 'smiley_rgba.png'), path.join(folder, 'smiley_rgba.png'));
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(folder, 'smiley_rgba.png'))), 'done');
    const cases = [{ format: 'hex' }, { format: 'cmd', budget: '40', background: 'auto', palette: '#000000,#ffffff,#ff0000' },
      { format: 'c', size: '20x20', trim: '1', dither: 'diffusion' }, { format: 'dec', background: 'black' }];
    for (const options of cases) {
      const label = JSON.stringify(options);
      const state = await settle(() => setOptions(options));
      const command = await text('#command');
      assert.match(command, /^palvex fit .* smiley_rgba\.png$/, label);
      const ran = spawnSync('bash', ['-c', command.replace(/^palvex /, '"$PALVEX" ')],
        { cwd: folder, env: { ...process.env, PALVEX: cli } });
      assert.equal(state, 'done', label);
      assert.equal(ran.status, 0, `${label}: ${ran.stderr}`);
      const output = /-o (\S+)/.exec(command)[1];
      assert.equal(output, await page.getAttribute('#download-text', 'download'), label);
      assert.equal(withoutDate(fs.readFileSync(path.join(folder, output), 'latin1')), withoutDate(await text('#output')), label);
    }
    assert.equal(await settle(() => setOptions({})), 'done');
  });

  it('fits to given colors as the command line does, and refuses a bad list beside the field', async () => {
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'))), 'done');
    const given = [{ palette: '#000000,#ffffff,#ff0000' }, { palette: '#FF0000,#00ff00,#0000ff,#202020', dither: 'diffusion' },
      { palette: '#ffffff,#000000', size: '23x23', format: 'dec' }];
    for (const options of given) {
      const label = JSON.stringify(options);
      assert.equal(await settle(() => setOptions(options)), 'done', label);
      const format = options.format || 'hex';
      const expected = runCli([...cliArguments({ format: 'hex', ...options }), '-o', '-', 'smiley_rgba.png'], examples);
      assert.equal(expected.status, 0, expected.stderr);
      assert.equal(await text('#output'), expected.stdout.toString(), label);
      assert.equal(await text('#report'), expected.stderr.replace('Output: standard output', `Output: smiley_rgba.${EXTENSIONS[format]}`), label);
      // The summary's swatches are some of the given colors, in the order given.
      const swatches = await page.locator('#summary-palette li').allTextContents();
      const offered = options.palette.toLowerCase().split(',');
      assert.deepEqual(swatches, offered.filter((color) => swatches.includes(color)), label);
    }
    // Lists the command line refuses: its line beside the field, then the page's words.
    const colors257 = Array.from({ length: 257 }, (_, i) => `#${i.toString(16).padStart(6, '0')}`);
    const cases = ['#12345', '#000000,#ffffff,#000000', '#ff0000,#FF0000', '#000000, #ffffff', '#000000,,#ffffff',
      '#000000,', 'black,white', colors257.join(',')];
    for (const value of cases) {
      const label = value.slice(0, 40);
      const refused = runCli(['fit', `--palette=${value}`, '-o', '-', 'smiley_rgba.png'], examples);
      assert.notEqual(refused.status, 0, label);
      const line = refused.stderr.split('\n')[0].replace(/^Error\.\.\. /, '');
      assert.equal(await settle(() => setOptions({ palette: value })), 'error', label);
      const message = await text('#palette-problem');
      assert.ok(message.startsWith(`Not taken: ${line}. `), `${label}: ${message}`);
      assert.equal(await page.isVisible('#palette-problem'), true, label);
      assert.equal(await page.getAttribute('#palette', 'aria-invalid'), 'true', label);
      assert.equal(await page.getAttribute('#palette', 'aria-describedby'), 'palette-problem');
      assert.equal(await page.isHidden('#error'), true, label);
      assert.equal(await text('#output'), '', label);
      assert.equal(await text('#status'), `No result for smiley_rgba.png: Given colors: ${message}`, label);
    }
    // Given colors are one palette already: with "One palette for the whole set" the command
    // line refuses both, for one image as for many.
    const both = '#000000,#ffffff,#ff0000';
    assert.match(runCli(['fit', '--palette', both, '--shared-palette', '-o', '-', 'smiley_rgba.png'], examples).stderr,
      /--palette and --shared-palette cannot be used together/);
    await page.setChecked('#shared-palette', true);
    assert.equal(await settle(() => setOptions({ palette: both })), 'error');
    const refusal = await text('#palette-problem');
    assert.ok(refusal.startsWith('Not taken: --palette and --shared-palette cannot be used together. '), refusal);
    assert.equal(await page.getAttribute('#palette', 'aria-invalid'), 'true');
    assert.equal(await settle(() => page.setInputFiles('#file', [path.join(examples, 'smiley_rgba.png'), path.join(examples, 'heart_rgb.png')])), 'error');
    assert.equal(await text('#palette-problem'), refusal);
    assert.equal(await text('#status'), `No result for the set: Given colors: ${refusal}`);
    assert.equal(await page.getAttribute('#download-zip', 'aria-disabled'), 'true');
    assert.deepEqual(await page.locator('#set > *').evaluateAll((elements) => elements.map((element) => element.dataset.state)),
      ['error', 'error']);
    // Either one cleared, the set is fitted and the field is no longer marked.
    assert.equal(await settle(() => page.setChecked('#shared-palette', false)), 'done');
    assert.equal(await page.locator('[aria-invalid="true"]').count(), 0);
    assert.equal(await page.isHidden('#palette-problem'), true);
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'))), 'done');
    assert.equal(await text('#output'), runCli(['fit', '--format', 'hex', '--palette', both, '-q', '-o', '-', 'smiley_rgba.png'], examples).stdout.toString());
    assert.equal(await settle(() => setOptions({})), 'done');
  });

  it('takes the given colors from a small PNG, in the order its rows show them', async () => {
    const folder = fs.mkdtempSync(path.join(scratch, 'swatches-'));
    const draw = (name, width, height, colorAt) => {
      const rgba = new Uint8Array(width * height * 4);
      for (let i = 0; i < width * height; ++i) rgba.set(colorAt(i % width, Math.floor(i / width)), i * 4);
      fs.writeFileSync(path.join(folder, name), encodePng(width, height, rgba));
      return path.join(folder, name);
    };
    // Row by row: a transparent pixel left out, repeats once, the later rows' new colors after.
    const strip = [[[0, 0, 0, 0], [200, 30, 30, 255], [20, 150, 40, 255], [200, 30, 30, 255]],
      [[30, 60, 210, 255], [20, 150, 40, 255], [16, 16, 16, 255], [0, 0, 0, 0]]];
    const swatches = draw('swatches.png', 4, 2, (x, y) => strip[y][x]);
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'))), 'done');
    assert.equal(await settle(() => page.setInputFiles('#palette-file', swatches)), 'done');
    assert.equal(await page.inputValue('#palette'), '#c81e1e,#149628,#1e3cd2,#101010');
    assert.equal(await text('#palette-file-note'), '4 colors from swatches.png.');
    // The same colors as the command line takes from the file itself, so the same bytes.
    const expected = runCli(['fit', '--format', 'hex', '--palette', 'swatches.png', '-q', '-o', '-', path.join(examples, 'smiley_rgba.png')], folder);
    assert.equal(expected.status, 0, expected.stderr);
    assert.equal(await text('#output'), expected.stdout.toString());

    // Refused, in the page's words beside the button, the colors given before kept.
    const refusals = [
      [draw('many.png', 257, 1, (x) => [x & 255, x >> 8, 7, 255]), 'many.png has more than 256 colors: IM0 indexes at most 256.', true],
      [draw('faint.png', 2, 1, (x) => [9, 9, 9, x ? 128 : 255]), 'faint.png has partly transparent pixels: the colors of a palette are opaque.', true],
      [draw('clear.png', 3, 3, () => [0, 0, 0, 0]), 'clear.png has no opaque pixel, so no colors.', true],
      [draw('large.png', 300, 300, () => [1, 2, 3, 255]), 'large.png is 300 x 300 pixels: colors are taken from images of at most 65,536 pixels, such as a strip of swatches.', false],
    ];
    const notPng = path.join(folder, 'photo.gif');
    fs.writeFileSync(notPng, encodeGif(2, 1, new Uint8Array([1, 2, 3, 255, 4, 5, 6, 255])));
    refusals.push([notPng, 'photo.gif is not a PNG image: colors are taken from PNG images only.', true]);
    for (const [file, message, cliRefuses] of refusals) {
      const name = path.basename(file);
      if (cliRefuses) assert.notEqual(runCli(['fit', '--palette', name, '-o', '-', path.join(examples, 'smiley_rgba.png')], folder).status, 0, name);
      await page.setInputFiles('#palette-file', file);
      await page.waitForFunction((wanted) => document.getElementById('palette-file-note').textContent === wanted, message);
      assert.equal(await page.getAttribute('#palette-file-note', 'class'), 'problem', name);
      assert.equal(await page.inputValue('#palette'), '#c81e1e,#149628,#1e3cd2,#101010', name);
    }
    // Editing the colors drops the note of where they came from.
    assert.equal(await settle(() => page.fill('#palette', '#c81e1e,#149628')), 'done');
    assert.equal(await text('#palette-file-note'), '');
    assert.equal(await settle(() => setOptions({})), 'done');
  });

  it('says plainly when the result is more than a command carries', async () => {
    await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png')));
    // [budget, bytes the command line's report says are used]
    for (const budget of [85, 200]) {
      assert.equal(await settle(() => setOptions({ budget })), 'done');
      const used = Number(/(\d+) of \d+ bytes/.exec(await text('#report'))[1]);
      const summary = await text('#summary-bytes');
      assert.match(summary, new RegExp(`^${used} bytes of the ${budget}-byte budget; one command carries 85`));
      if (used > 85) {
        assert.match(summary, new RegExp(`: ${used - 85} bytes too many for one command\\.$`));
        assert.doesNotMatch(await text('#status'), /^Fitted/);
        assert.match(await text('#status'), /more than the 85 one command carries/);
        assert.equal(await page.evaluate(() => document.body.dataset.over), 'true');
      } else {
        assert.equal(await text('#status'), 'Fitted smiley_rgba.png.');
        assert.equal(await page.evaluate(() => document.body.dataset.over), undefined);
      }
      const figures = /Result: (\d+)x(\d+), (\d+) colors, (\d+) bits per pixel/.exec(await text('#report'));
      assert.equal(await text('#summary-size'), `${figures[1]} x ${figures[2]} pixels, ${figures[3]} colors, ${figures[4]} bits per pixel`);
      const swatches = await page.locator('#summary-palette li').allTextContents();
      assert.equal(swatches.length, Number(figures[3]));
      assert.ok(swatches.every((swatch) => /^#[0-9a-f]{6}$/.test(swatch)), swatches.join());
    }
    assert.equal(await settle(() => setOptions({})), 'done');

    // The IM0 view draws data longer than a command carries, and says so.
    const long = runCli(['fit', '--format', 'hex', '--budget', '200', '-q', '-o', '-', 'smiley_rgba.png'], examples).stdout.toString();
    await page.click('#show-im0');
    assert.equal(await settle(() => page.fill('#im0-text', long)), 'done');
    assert.equal(await page.isVisible('#im0-preview'), true);
    assert.match(await text('#im0-over'), /^This data is 1\d\d bytes: more than the 85 bytes one command carries/);
    assert.equal(await settle(() => page.fill('#im0-text', fs.readFileSync(path.join(examples, 'heart_rgb.hex'), 'latin1'))), 'done');
    assert.equal(await page.isHidden('#im0-over'), true);

    // Text far longer than any IM0 text is refused at once, pasted or opened, and not read.
    const started = Date.now();
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.setData('text/plain', '49 '.repeat(3.5e6));
      document.getElementById('im0-text').dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
    });
    assert.match(await text('#im0-error'), /^The pasted text is 10,500,000 characters long: IM0 text is at most 2,593 /);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'error');
    assert.ok(Date.now() - started < 2000, `${Date.now() - started} ms`);
    assert.equal(await settle(() => page.setInputFiles('#im0-file', { name: 'big.txt', mimeType: 'text/plain', buffer: Buffer.alloc(30000, 0x41) })), 'error');
    assert.match(await text('#im0-error'), /^big\.txt is 30,000 characters long/);
    await page.click('#show-fit');
  });

  it('fits other kinds of images from the pixels the browser decodes', async () => {
    const side = 40;
    const pixels = drawQuarters(side);
    fs.writeFileSync(path.join(scratch, 'quarters.png'), encodePng(side, side, pixels));
    const expected = runCli(['fit', '--format', 'hex', '-o', '-', 'quarters.png'], scratch);
    await settle(() => setOptions({ format: 'hex' }));
    const gif = { name: 'quarters.gif', mimeType: 'image/gif', buffer: encodeGif(side, side, pixels) };
    assert.equal(await settle(() => page.setInputFiles('#file', gif)), 'done');
    assert.equal(await text('#output'), expected.stdout.toString());
    assert.equal(await text('#report'), expected.stderr.replace('quarters.png', 'quarters.gif')
      .replace('Output: standard output', 'Output: quarters.hex'));

    // An SVG of whole-pixel squares, drawn at the stated 16 pixels, is those pixels.
    const cells = drawQuarters(16);
    let rects = '';
    for (let i = 0; i < 256; ++i) {
      const [r, g, b] = cells.subarray(i * 4, i * 4 + 3);
      rects += `<rect x="${i % 16}" y="${Math.floor(i / 16)}" width="1" height="1" fill="rgb(${r},${g},${b})"/>`;
    }
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160" viewBox="0 0 16 16" shape-rendering="crispEdges">${rects}</svg>`;
    fs.writeFileSync(path.join(scratch, 'cells.png'), encodePng(16, 16, cells));
    await page.fill('#svg-size', '16');
    assert.equal(await settle(() => page.setInputFiles('#file', { name: 'cells.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg) })), 'done');
    assert.equal(await text('#output'), runCli(['fit', '--format', 'hex', '-q', '-o', '-', 'cells.png'], scratch).stdout.toString());
    assert.match(await text('#report'), /^Input: cells.svg, 16x16 RGBA 8-bit\n/);

    for (const type of ['image/jpeg', 'image/webp']) {
      const made = await page.evaluate(async (mime) => {
        const canvas = document.createElement('canvas');
        canvas.width = 30;
        canvas.height = 20;
        const context2d = canvas.getContext('2d');
        context2d.fillStyle = '#3060c0';
        context2d.fillRect(0, 0, 30, 20);
        context2d.fillStyle = '#f0d020';
        context2d.fillRect(5, 5, 10, 10);
        const blob = await new Promise((resolve) => canvas.toBlob(resolve, mime, 0.95));
        return Array.from(new Uint8Array(await blob.arrayBuffer()));
      }, type);
      const name = `made.${type.split('/')[1]}`;
      assert.equal(await settle(() => page.setInputFiles('#file', { name, mimeType: type, buffer: Buffer.from(made) })), 'done', type);
      assert.match(await text('#report'), new RegExp(`^Input: ${name}, 30x20 RGBA 8-bit\\n`));
      assert.match(await text('#output'), /^494D30/);
    }
  });

  it('takes an image dropped or pasted, and IM0 text dropped', async () => {
    const heart = Array.from(fs.readFileSync(path.join(examples, 'heart_rgb.png')));
    const expected = runCli(['fit', '--format', 'hex', '-q', '-o', '-', 'heart_rgb.png'], examples).stdout.toString();
    await setOptions({ format: 'hex' });
    await page.waitForTimeout(300);  // past the options' pause, whatever it started
    await page.waitForFunction(() => document.body.dataset.state !== 'busy');
    for (const how of ['drop', 'paste']) {
      await page.evaluate(() => { document.getElementById('output').textContent = ''; });
      assert.equal(await settle(() => page.evaluate(([bytes, kind]) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'heart_rgb.png', { type: 'image/png' }));
        const event = kind === 'drop'
          ? new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true })
          : new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
        document.getElementById('drop-zone').dispatchEvent(event);
      }, [heart, how])), 'done', how);
      assert.equal(await text('#output'), expected, how);
    }
    await page.click('#show-im0');
    const hex = fs.readFileSync(path.join(examples, 'heart_rgb.hex'), 'latin1');
    assert.equal(await settle(() => page.evaluate((content) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([content], 'heart.hex', { type: 'text/plain' }));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, hex)), 'done');
    assert.equal(await page.inputValue('#im0-text'), hex);
    await page.click('#show-fit');
  });

  it('works on without the network once loaded', async () => {
    const offline = await context.newPage();
    await offline.goto(`${server.origin}/`);
    await offline.waitForLoadState('networkidle');
    await context.setOffline(true);
    try {
      await offline.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'));
      await offline.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state));
      assert.equal(await offline.evaluate(() => document.body.dataset.state), 'done');
    } finally {
      await context.setOffline(false);
      await offline.close();
    }
  });

  it('names what is wrong with bad input and goes on working', async () => {
    const huge = encodePng(2, 2, new Uint8Array(16), { width: 20000, height: 20000 });
    fs.writeFileSync(path.join(scratch, 'huge.png'), huge);
    fs.copyFileSync(path.join(pngsuite, 'xcsn0g01.png'), path.join(scratch, 'damaged.png'));
    fs.copyFileSync(path.join(pngsuite, 'xd0n2c08.png'), path.join(scratch, 'depth.png'));
    const cases = [
      [{ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a picture') },
        'notes.txt is not an image this page reads: choose a PNG, JPEG, GIF, WebP or SVG file.'],
      [{ name: 'scene.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><foreignObject width="20" height="20"><div xmlns="http://www.w3.org/1999/xhtml">hi</div></foreignObject></svg>') },
        'scene.svg holds web content (<foreignObject>), whose pixels browsers keep from pages. Save the drawing as PNG and choose that file.'],
      [{ name: 'empty.png', mimeType: 'image/png', buffer: Buffer.alloc(0) }, null],
      [path.join(scratch, 'damaged.png'), null],
      [path.join(scratch, 'depth.png'), null],
      [path.join(scratch, 'huge.png'), 'Error... Image size 20000x20000 is larger than 268435456 pixels\nError... Failed to read huge.png'],
    ];
    for (const [file, message] of cases) {
      assert.equal(await settle(() => page.setInputFiles('#file', file)), 'error', String(file.name || file));
      let expected = message;
      if (!expected) {
        fs.writeFileSync(path.join(scratch, file.name || 'x'), file.buffer || '');
        expected = runCli(['fit', '-o', '-', path.basename(file.name || file)], scratch).stderr.trim();
      }
      assert.equal(await text('#error'), expected);
      assert.equal(await text('#output'), '');
      assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'heart_rgb.png'))), 'done');
      assert.equal(await page.isHidden('#error'), true);
    }
  });

  it('stays responsive while a large image is fitted', async () => {
    const side = 1200;
    const pixels = new Uint8Array(side * side * 4);
    for (let i = 0; i < pixels.length; ++i) pixels[i] = (i * 7919) % 251;
    fs.writeFileSync(path.join(scratch, 'large.png'), encodePng(side, side, pixels));
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await page.setInputFiles('#file', path.join(scratch, 'large.png'));
    await page.waitForFunction(() => document.body.dataset.state === 'busy');
    // The main thread answers at once while the worker fits.
    const gaps = [];
    for (let i = 0; i < 5; ++i) {
      const started = Date.now();
      const state = await page.evaluate(() => document.body.dataset.state);
      gaps.push([Date.now() - started, state]);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.equal(gaps[0][1], 'busy');
    assert.ok(gaps.every(([gap]) => gap < 500), JSON.stringify(gaps));
    await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state), null, { timeout: 120000 });
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'done');
  });

  it('shows IM0 text as palvex view does: verdict, description or error line, picture', async () => {
    await page.click('#show-im0');
    assert.equal(await page.inputValue('#im0-format'), 'auto');
    for (const { name, text: content, kind, error } of IM0_TEXTS) {
      const buffer = Buffer.from(content, 'latin1');
      fs.writeFileSync(path.join(scratch, name), buffer);
      const expected = view(name);
      // The table states the verdict, so that the two sides cannot agree on a wrong one.
      if (kind) {
        assert.ok(expected.ok, `${name}: ${expected.error}`);
        assert.equal(expected.description.split('\n')[0], `Input: ${name}, ${kind}`);
      } else {
        assert.equal(expected.error, `Error... ${name}: ${error}\n`);
      }
      const state = await settle(() => page.setInputFiles('#im0-file', { name, mimeType: 'text/plain', buffer }));
      assert.equal(state, expected.ok ? 'done' : 'error', name);
      assert.equal(await text('#im0-file-name'), name);
      const got = await shownIm0();
      assert.equal(got.error, expected.error, name);
      if (expected.ok) {
        assert.equal(got.description, expected.description, name);
        assert.ok(got.png.equals(expected.png), `${name}: picture`);
        assert.equal(await page.getAttribute('#im0-download', 'download'), name.replace(/\.[^.]*$/, '.png'));
      } else {
        assert.equal(got.description, '', name);
        assert.equal(got.png, null, name);
      }
    }

    // Typed text is read as its UTF-8 bytes and called "text box"; `palvex view -` reads the
    // same bytes from standard input. Spaced hexadecimal starts with "49": not decimal.
    const typed = [`${fs.readFileSync(path.join(examples, 'heart_rgb.hex'), 'latin1').trim().match(/../g).join(' ')}`,
      '73 77 48 37 21 8 8 2 4', '49 4D 30 25 é'];
    for (const content of typed) {
      const expected = view('-', Buffer.from(content));
      const named = (words) => words.replace(/standard input/g, 'text box');
      assert.equal(await settle(() => page.fill('#im0-text', content)), expected.ok ? 'done' : 'error', content);
      const got = await shownIm0();
      assert.equal(got.error, named(expected.error), content);
      assert.equal(got.description, named(expected.description), content);
      assert.ok(expected.ok ? got.png.equals(expected.png) : got.png === null, content);
    }
    assert.match(await text('#im0-error'), /^Error\.\.\. text box: line 1, column 13: /);
    await page.click('#show-fit');
  });

  it('reads IM0 text as the form "Read as" chooses, strictly', async () => {
    await page.click('#show-im0');
    const choices = await page.locator('#im0-format option').evaluateAll((options) =>
      options.map((option) => [option.value, option.textContent, option.selected]));
    assert.deepEqual(choices, [['auto', 'recognised by its start', true], ['dec', 'decimal', false],
      ['hex', 'hexadecimal', false], ['cmd', 'command file', false]]);
    assert.equal(await page.getAttribute('#im0-status', 'role'), 'status');
    assert.equal(await page.getAttribute('#im0-status', 'aria-live'), 'polite');

    const heartDec = fs.readFileSync(path.join(examples, 'heart_rgb.dec'), 'latin1');
    const heartHex = fs.readFileSync(path.join(examples, 'heart_rgb.hex'), 'latin1');
    const heartCmd = fs.readFileSync(path.join(examples, 'heart_rgb.cmd'), 'latin1');
    // Each file is opened at auto (read as `palvex view` reads it), read again as `format`,
    // and again at auto. `error` is the forced read's refusal; without one, the forced read
    // is what `palvex view` shows. A decimal text whose first value is damaged to 49 starts
    // as hexadecimal text does: told from its start it fails as hexadecimal, read as decimal
    // its signature is named.
    const cases = [
      { name: 'heart.dec', text: heartDec, format: 'dec' },
      { name: 'heart.cmd', text: heartCmd, format: 'cmd' },
      { name: 'heart.hex', text: heartHex, format: 'dec', error: 'line 1, column 1: "494D302515080802..." is more than a byte holds (255)' },
      { name: 'heart.dec', text: heartDec, format: 'hex', error: 'line 1, column 16: a value of one digit: hexadecimal values are two digits each' },
      { name: 'heart.hex', text: heartHex, format: 'cmd', error: 'line 1, column 1: "4" where field 1 should start with a quote' },
      { name: 'heart.cmd', text: heartCmd, format: 'hex', error: 'line 1, column 1: a quote is not a hexadecimal digit' },
      { name: 'signature.dec', text: heartDec.replace(/^73 /, '49 '), format: 'dec', error: 'line 1, column 1: byte 0 (signature) is 49 (0x31), where IM0 data starts with 73 77 48 ("IM0")' },
    ];
    for (const { name, text: content, format, error } of cases) {
      const buffer = Buffer.from(content, 'latin1');
      fs.writeFileSync(path.join(scratch, name), buffer);
      const expected = view(name);
      await settle(() => page.setInputFiles('#im0-file', { name, mimeType: 'text/plain', buffer }));
      await assertShownAsView(expected, `${name} at auto`);

      const state = await settle(() => page.selectOption('#im0-format', format));
      const got = await shownIm0();
      if (error) {
        assert.equal(state, 'error', `${name} as ${format}`);
        assert.deepEqual(got, { description: '', error: `Error... ${name}: ${error}\n`, png: null }, `${name} as ${format}`);
      } else {
        assert.equal(state, 'done', `${name} as ${format}`);
        await assertShownAsView(expected, `${name} as ${format}`);
      }
      await settle(() => page.selectOption('#im0-format', 'auto'));
      await assertShownAsView(expected, `${name} at auto again`);
    }
    assert.match(view('signature.dec').error, /^Error\.\.\. signature\.dec: line 1, column 16: a value of one digit/);

    // Typed text is read as the form chosen too.
    await settle(() => page.selectOption('#im0-format', 'dec'));
    assert.equal(await settle(() => page.fill('#im0-text', heartHex.trim().match(/../g).join(' '))), 'error');
    assert.equal(await text('#im0-error'), 'Error... text box: line 1, column 4: "4D" is not a decimal number');
    await settle(() => page.selectOption('#im0-format', 'auto'));
    assert.equal(await text('#im0-status'), view('heart.hex').description.replace('heart.hex', 'text box'));
    await page.click('#show-fit');
  });

  it('labels every control and fits a phone\'s width', async () => {
    const unlabelled = await page.evaluate(() => Array.from(document.querySelectorAll('input, select, textarea, button'))
      .filter((element) => !(element.labels && element.labels.length) && !element.getAttribute('aria-label') && !element.textContent.trim())
      .map((element) => element.id));
    assert.deepEqual(unlabelled, []);
    const phone = await context.newPage();
    await phone.setViewportSize({ width: 360, height: 740 });
    await phone.goto(`${server.origin}/`);
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= 360));
    await phone.close();
  });

  it('lays the page out as doc/web-page.png shows it, in the faces it ships', async () => {
    const shot = await context.newPage();
    await shot.setViewportSize({ width: 1000, height: 900 });
    await shot.goto(`${server.origin}/`);
    await shot.selectOption('#format', 'hex');
    await shot.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'));
    await shot.waitForFunction(() => document.body.dataset.state === 'done' && document.querySelector('#format').value === 'hex'
      && document.querySelector('#report').textContent.includes('smiley_rgba.hex'));
    await shot.evaluate(() => document.fonts.ready);

    // Every glyph of these is drawn from a face the site ships, none from the machine's: what
    // keeps the layout the same on any machine.
    const cdp = await context.newCDPSession(shot);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root: documentNode } = await cdp.send('DOM.getDocument');
    const faces = {};
    for (const selector of ['h1', '#status', '#summary-bytes', '#output', '#summary-palette', '#report', '#options label', '#about']) {
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: documentNode.nodeId, selector });
      const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
      faces[selector] = fonts.map((font) => `${font.postScriptName}${font.isCustomFont ? '' : ' (the machine\'s)'}`).sort().join(', ');
    }
    assert.deepEqual(faces, {
      h1: 'DejaVuSans-Bold', '#status': 'DejaVuSans', '#summary-bytes': 'DejaVuSans', '#output': 'DejaVuSansMono',
      '#summary-palette': 'DejaVuSansMono', '#report': 'DejaVuSansMono', '#options label': 'DejaVuSans', '#about': 'DejaVuSans',
    });
    await cdp.detach();

    // The boxes of the page's parts, in whole pixels of the page, and the page's own size.
    const layout = await shot.evaluate((selectors) => {
      const boxes = { page: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight } };
      for (const selector of selectors) {
        const rect = document.querySelector(selector).getBoundingClientRect();
        boxes[selector] = { x: Math.round(rect.left + scrollX), y: Math.round(rect.top + scrollY),
          width: Math.round(rect.width), height: Math.round(rect.height) };
      }
      return boxes;
    }, ['h1', 'header p', 'nav', '#drop-zone', '#status', '#input-view', '#input-caption', '#preview', '#preview-caption',
      '#fit-summary', '#alternatives-view', '#alternatives', '#output', '#download-png', '#options', '#format', '#report',
      '#report-build', 'footer']);
    const taken = path.join(path.dirname(site), 'web-page.png');
    await shot.screenshot({ path: taken, fullPage: true });
    const committed = path.join(root, 'doc', 'web-page.png');
    const committedLayout = path.join(__dirname, 'page-layout.json');
    if (process.env.PALVEX_UPDATE_SCREENSHOT === '1') {
      fs.copyFileSync(taken, committed);
      fs.writeFileSync(committedLayout, `{\n${Object.entries(layout).map(([part, box]) => ` ${JSON.stringify(part)}: ${JSON.stringify(box)}`).join(',\n')}\n}\n`);
    }
    const expected = JSON.parse(fs.readFileSync(committedLayout, 'utf8'));
    const update = 'run scripts/test-web with PALVEX_UPDATE_SCREENSHOT=1 after a change to the page, and look at doc/web-page.png';
    // A pixel either way: a box's edges can round to either side of a half pixel. The lines that
    // name the libraries inside, last on the page, are as long as their versions are.
    const versioned = { '#report-build': ['height'], footer: ['y', 'height'], page: ['height'] };
    const moved = Object.keys({ ...expected, ...layout }).filter((part) => !expected[part] || !layout[part]
      || Object.keys(expected[part]).some((side) => !(versioned[part] || []).includes(side)
        && Math.abs(expected[part][side] - layout[part][side]) > 1))
      .map((part) => `${part}: ${JSON.stringify(layout[part])}, was ${JSON.stringify(expected[part])}`);
    assert.deepEqual(moved, [], `the page's parts moved from where web/test/page-layout.json has them: ${update}`);

    // The pictures themselves, cut from the screenshot and from doc/web-page.png where each has them.
    const differing = await shot.evaluate(async ([a, b, boxesA, boxesB]) => {
      const load = async (bytes) => createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const [first, second] = [await load(a), await load(b)];
      const pixels = (image, box, width, height) => {
        const canvas = new OffscreenCanvas(width, height);
        const context2d = canvas.getContext('2d');
        context2d.drawImage(image, box.x, box.y, width, height, 0, 0, width, height);
        return context2d.getImageData(0, 0, width, height).data;
      };
      const counts = {};
      for (const selector of Object.keys(boxesA)) {
        const width = Math.min(boxesA[selector].width, boxesB[selector].width);
        const height = Math.min(boxesA[selector].height, boxesB[selector].height);
        const [p, q] = [pixels(first, boxesA[selector], width, height), pixels(second, boxesB[selector], width, height)];
        let count = 0;
        for (let i = 0; i < p.length; i += 4) {
          if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 48) ++count;
        }
        counts[selector] = count;
      }
      return counts;
    }, [Array.from(fs.readFileSync(taken)), Array.from(fs.readFileSync(committed)),
      { '#input-view': layout['#input-view'], '#preview': layout['#preview'] },
      { '#input-view': expected['#input-view'], '#preview': expected['#preview'] }]);
    await shot.close();
    assert.deepEqual(differing, { '#input-view': 0, '#preview': 0 }, `pixels differing from doc/web-page.png's: ${update}`);
  });

  it('ends on the newest file: an older one still decoding or fitting is dropped', async () => {
    const photo = await makeJpeg(page, 4000, 3000);
    const heart = path.join(examples, 'heart_rgb.png');
    const expected = runCli(['fit', '--format', 'hex', '-q', '-o', '-', 'heart_rgb.png'], examples).stdout.toString();
    await settle(() => setOptions({ format: 'hex' }));
    for (const pause of [0, 300]) {
      await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
      await page.setInputFiles('#file', { name: 'photo.jpg', mimeType: 'image/jpeg', buffer: photo });
      await page.waitForTimeout(pause);
      assert.equal(await settle(() => page.setInputFiles('#file', heart)), 'done');
      // Long enough for the photo's decode and fit to have ended, had they gone on.
      await page.waitForTimeout(4000);
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'done');
      assert.equal(await text('#output'), expected, `after ${pause} ms`);
      assert.equal(await text('#status'), 'Fitted heart_rgb.png.');
      assert.match(await text('#input-caption'), /^Input: heart_rgb\.png/);
      assert.match(await text('#report'), /^Input: heart_rgb\.png, /);
      assert.equal(await page.getAttribute('#download-text', 'download'), 'heart_rgb.hex');
      assert.equal(await page.getAttribute('#download-png', 'download'), 'heart_rgb_fitted.png');
      assert.equal(await text('#file-name'), 'heart_rgb.png');
    }
  });

  it('ignores an error of a worker it has already stopped', async () => {
    const watched = await context.newPage();
    // Every worker the page makes is kept where the test can reach it.
    await watched.addInitScript(() => {
      const Original = window.Worker;
      window.palvexWorkers = [];
      window.Worker = class extends Original {
        constructor(...args) {
          super(...args);
          window.palvexWorkers.push(this);
        }
      };
    });
    await watched.goto(`${server.origin}/`);
    const side = 1500;
    const pixels = new Uint8Array(side * side * 4);
    for (let i = 0; i < pixels.length; ++i) pixels[i] = (i * 7919) % 251;
    fs.writeFileSync(path.join(scratch, 'slow.png'), encodePng(side, side, pixels));
    await watched.setInputFiles('#file', path.join(scratch, 'slow.png'));
    await watched.waitForFunction(() => document.body.dataset.state === 'busy');
    // A new option stops the running fit's worker and starts another; then the stopped
    // worker's error arrives, as it may when it was already queued.
    await watched.evaluate(() => {
      document.getElementById('budget').value = '60';
      document.getElementById('budget').dispatchEvent(new Event('input'));
    });
    await watched.waitForFunction(() => window.palvexWorkers.length === 2, null, { timeout: 5000 });
    await watched.evaluate(() => window.palvexWorkers[0].dispatchEvent(new ErrorEvent('error', { message: 'stopped worker failed', cancelable: true })));
    await watched.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state), null, { timeout: 120000 });
    assert.equal(await watched.evaluate(() => document.body.dataset.state), 'done');
    assert.equal(await watched.isHidden('#error'), true);
    assert.match(await watched.locator('#report').textContent(), /of 60 bytes/);
    assert.equal(await watched.evaluate(() => window.palvexWorkers.length), 2);
    // The worker in use still fails its request when it fails.
    await watched.evaluate(() => {
      document.getElementById('budget').value = '70';
      document.getElementById('budget').dispatchEvent(new Event('input'));
    });
    await watched.waitForFunction(() => document.body.dataset.state === 'busy');
    await watched.evaluate(() => window.palvexWorkers[1].dispatchEvent(new ErrorEvent('error', { message: 'current worker failed', cancelable: true })));
    await watched.waitForFunction(() => document.body.dataset.state === 'error');
    assert.match(await watched.locator('#error').textContent(), /current worker failed/);
    await watched.close();
  });

  it('decodes a large photo away from the page, small, and refuses a huge one from its header', async () => {
    const photo = await makeJpeg(page, 4000, 3000);
    const huge = jpegClaiming(await makeJpeg(page, 64, 48), 16000, 16000);
    // A browser of its own, so that its renderer's peak memory is this page's alone.
    const before = rendererPids();
    const own = await launchChromium();
    try {
      const measured = await own.newPage({ viewport: { width: 1000, height: 900 } });
      await measured.addInitScript(() => {
        window.palvexLongTasks = [];
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.palvexLongTasks.push(Math.round(entry.duration));
        }).observe({ type: 'longtask', buffered: true });
      });
      await measured.goto(`${server.origin}/`);
      await measured.waitForLoadState('networkidle');
      await measured.evaluate(() => { window.palvexLongTasks.length = 0; });
      // Given as a file on disk, which the browser opens itself, as it opens a file a person
      // chooses (a buffer would be built into a file on the page's own thread).
      fs.writeFileSync(path.join(scratch, 'photo.jpg'), photo);
      const started = Date.now();
      await measured.setInputFiles('#file', path.join(scratch, 'photo.jpg'));
      await measured.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state) && window.palvexTimings.received,
        null, { timeout: 60000 });
      const seconds = (Date.now() - started) / 1000;
      assert.equal(await measured.evaluate(() => document.body.dataset.state), 'done');
      assert.match(await measured.locator('#report').textContent(), /^Input: photo\.jpg, 1024x768 RGBA 8-bit\n/);
      assert.equal(await measured.locator('#input-caption').textContent(), 'Input: photo.jpg (4000 x 3000, decoded at 1024 x 768)');
      const longTasks = await measured.evaluate(() => window.palvexLongTasks);
      const peak = peakRendererBytes(before);
      console.log(`# 12 MP JPEG: ${seconds.toFixed(1)} s, long tasks ${JSON.stringify(longTasks)} ms, renderer peak ${(peak / 2 ** 20).toFixed(0)} MiB`);
      assert.ok(longTasks.every((duration) => duration <= 100), JSON.stringify(longTasks));
      assert.ok(peak < 400 * 2 ** 20, `${peak} bytes`);

      const hugeStarted = Date.now();
      await measured.evaluate(() => { document.body.dataset.state = 'waiting'; });
      await measured.setInputFiles('#file', { name: 'huge.jpg', mimeType: 'image/jpeg', buffer: huge });
      await measured.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state), null, { timeout: 10000 });
      assert.ok(Date.now() - hugeStarted < 10000);
      assert.equal(await measured.evaluate(() => document.body.dataset.state), 'error');
      assert.equal(await measured.locator('#error').textContent(), 'huge.jpg is 16000 x 16000 pixels (256 megapixels): this page decodes JPEG images of up to 80 megapixels. Reduce it first, or save it as PNG, which palvex reads row by row at any size.');
      assert.ok(peakRendererBytes(before) < 400 * 2 ** 20);
    } finally {
      await own.close();
    }
  });

  it('fits a set as `palvex fit -o DIR --json` does, and hands it over as one ZIP', async () => {
    // Twelve icons of every kind: RGBA, RGB, palette, grey, with and without transparency,
    // interlaced; a damaged one fails on its own, as on the command line.
    const icons = [[examples, 'smiley_rgba.png'], [examples, 'heart_rgb.png'], [examples, 'tick_palette.png'],
      ...['basn6a08', 'basi3p04', 'basn0g04', 'basn2c16', 'bgai4a08', 'basi0g08', 'basn3p02', 'f02n2c08', 'ccwn2c08']
        .map((name) => [pngsuite, `${name}.png`])];
    const folder = fs.mkdtempSync(path.join(scratch, 'set-'));
    for (const [from, name] of icons) fs.copyFileSync(path.join(from, name), path.join(folder, name));
    const names = icons.map(([, name]) => name);
    const cases = [
      { label: 'each its own palette', shared: false, options: { format: 'hex' } },
      { label: 'one shared palette', shared: true, options: { format: 'hex' } },
      { label: 'C source, shared, 40 bytes', shared: true, options: { format: 'c', budget: '40' } },
      { label: 'given colors', shared: false, options: { format: 'hex', palette: '#000000,#FFFFFF,#ff0000' } },
      { label: 'margins cut, shared', shared: true, options: { format: 'hex', trim: '1' } },
    ];
    for (const { label, shared, options } of cases) {
      const out = path.join(folder, `out-${cases.findIndex((c) => c.label === label)}`);
      const args = [...cliArguments(options), '-q', '-o', out, '--json', path.join(out, 'r.json'),
        ...(shared ? ['--shared-palette'] : []), ...names];
      fs.mkdirSync(out);
      const ran = runCli(args, folder);
      assert.equal(ran.status, 0, `${label}: ${ran.stderr}`);

      await setOptions(options);
      await page.setChecked('#shared-palette', shared);
      assert.equal(await settle(() => page.setInputFiles('#file', names.map((name) => path.join(folder, name)))), 'done', label);
      const items = await page.locator('#set > *').evaluateAll((elements) =>
        elements.map((element) => [element.dataset.name, element.dataset.state]));
      assert.deepEqual(items, names.map((name) => [name, 'done']), label);

      const zip = readStoredZip(await fetchBytes('#download-zip', 'href'));
      assert.equal(await page.getAttribute('#download-zip', 'download'), 'palvex-set.zip');
      const outputs = fs.readdirSync(out).filter((name) => name !== 'r.json').sort();
      assert.deepEqual(Object.keys(zip).filter((name) => !['report.json', 'made-by.txt'].includes(name)).sort(), outputs, label);
      for (const name of outputs) {
        const expected = fs.readFileSync(path.join(out, name));
        assert.ok(zip[name].equals(expected), `${label}: ${name}`);
      }
      // The report names the outputs where the ZIP holds them, beside the inputs.
      const report = fs.readFileSync(path.join(out, 'r.json'), 'utf8').split(`"${out}/`).join('"');
      assert.equal(zip['report.json'].toString(), report, label);
      assert.match(zip['made-by.txt'].toString(), /^palvex \d+\.\d+\.\d+, with Debian's libpng1\.6 .* and zlib .*\.\n$/);
    }

    // A file that fails takes its place in the set and in the report; the others are written.
    const damaged = path.join(folder, 'damaged.png');
    fs.writeFileSync(damaged, fs.readFileSync(path.join(examples, 'heart_rgb.png')).subarray(0, 60));
    await setOptions({ format: 'hex' });
    await page.setChecked('#shared-palette', false);
    assert.equal(await settle(() => page.setInputFiles('#file', [path.join(folder, names[0]), damaged])), 'done');
    const states = await page.locator('#set > *').evaluateAll((elements) =>
      elements.map((element) => [element.dataset.name, element.dataset.state]));
    assert.deepEqual(states, [[names[0], 'done'], ['damaged.png', 'error']]);
    const zip = readStoredZip(await fetchBytes('#download-zip', 'href'));
    const out = path.join(folder, 'out-damaged');
    fs.mkdirSync(out);
    const ran = runCli(['fit', '--format', 'hex', '-q', '-o', out, '--json', path.join(out, 'r.json'), names[0], 'damaged.png'], folder);
    assert.equal(ran.status, 1);
    assert.equal(zip['report.json'].toString(), fs.readFileSync(path.join(out, 'r.json'), 'utf8').split(`"${out}/`).join('"'));
    assert.deepEqual(JSON.parse(zip['report.json'].toString()).summary, { files: 2, written: 1, failed: 1 });
    assert.ok(!('damaged.hex' in zip));
    await page.setInputFiles('#file', path.join(examples, 'heart_rgb.png'));
    await page.waitForFunction(() => document.body.dataset.state === 'done' && document.getElementById('set-view').hidden);
  });

  it('writes a ZIP that stores each file whole, with its CRC-32', () => {
    const { storedZip } = require(path.join(site, 'stored-zip.js'));
    const files = [{ name: 'a.hex', bytes: '494D30\n' }, { name: 'é.txt', bytes: new Uint8Array([0, 255, 10]) },
      { name: 'empty', bytes: '' }];
    const zip = Buffer.from(storedZip(files));
    const read = readStoredZip(zip);
    assert.deepEqual(Object.keys(read), ['a.hex', 'é.txt', 'empty']);
    assert.equal(read['a.hex'].toString(), '494D30\n');
    assert.deepEqual([...read['é.txt']], [0, 255, 10]);
    assert.equal(read.empty.length, 0);
    // Another reader agrees, CRCs included.
    const listed = path.join(scratch, 'listed.zip');
    fs.writeFileSync(listed, zip);
    const tested = spawnSync('unzip', ['-t', listed]);
    if (!tested.error) assert.equal(tested.status, 0, tested.stdout.toString());
  });

  it('shows the pictures in a phone\'s first screen after a choice, the options below', async () => {
    const phone = await context.newPage();
    await phone.setViewportSize({ width: 390, height: 844 });
    await phone.goto(`${server.origin}/`);
    await phone.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'));
    await phone.waitForFunction(() => document.body.dataset.state === 'done');
    const box = (selector) => phone.locator(selector).evaluate((element) => {
      const rect = element.getBoundingClientRect();
      return { top: rect.top + scrollY, bottom: rect.bottom + scrollY, width: rect.width };
    });
    for (const selector of ['#input-view', '#preview', '#status', '#summary-bytes']) {
      assert.ok((await box(selector)).bottom <= 844, `${selector}: ${JSON.stringify(await box(selector))}`);
    }
    assert.ok((await box('#input-view')).width >= 100);
    assert.ok((await box('#options')).top > (await box('#preview')).bottom);
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= 390));
    if (process.env.PALVEX_UPDATE_SCREENSHOT === '1') {
      await phone.screenshot({ path: path.join(path.dirname(site), 'web-page-phone.png') });
    }
    await phone.close();
  });

  it('passes axe-core\'s checks in both views', async () => {
    const axe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
    const checked = await context.newPage();
    await checked.goto(`${server.origin}/`);
    await checked.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'));
    await checked.waitForFunction(() => document.body.dataset.state === 'done');
    await checked.evaluate(axe);  // evaluated, not a script tag: the page's policy allows none
    // target-size (WCAG 2.2's 24 pixels) is off unless asked for.
    const violations = () => checked.evaluate(async () => (await window.axe.run(document, { rules: { 'target-size': { enabled: true } } })).violations
      .map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
    // The result with the sizes considered as thumbnails, one of them taken.
    assert.ok(await checked.isVisible('#alternatives > [data-chosen="false"]'));
    assert.deepEqual(await violations(), []);
    await checked.click('#alternatives > [data-chosen="false"]');
    await checked.waitForFunction(() => document.body.dataset.state === 'done' && document.querySelector('#size').value);
    assert.deepEqual(await violations(), []);
    await checked.fill('#colors', '');
    await checked.fill('#size', '16 x 16');  // a field marked and its message shown
    await checked.waitForFunction(() => document.body.dataset.state === 'error');
    assert.deepEqual(await violations(), []);
    await checked.click('#show-im0');
    await checked.fill('#im0-text', fs.readFileSync(path.join(examples, 'heart_rgb.hex'), 'latin1'));
    await checked.waitForFunction(() => document.body.dataset.state === 'done');
    assert.deepEqual(await violations(), []);
    // A set's grid, one of its files failed.
    await checked.click('#show-fit');
    await checked.fill('#size', '');
    await checked.setInputFiles('#file', [{ name: 'smiley_rgba.png', mimeType: 'image/png', buffer: fs.readFileSync(path.join(examples, 'smiley_rgba.png')) },
      { name: 'cut.png', mimeType: 'image/png', buffer: fs.readFileSync(path.join(examples, 'heart_rgb.png')).subarray(0, 50) }]);
    await checked.waitForFunction(() => document.body.dataset.state === 'done');
    assert.deepEqual(await violations(), []);
    await checked.close();
  });

  it('reads typed IM0 text once typing pauses', async () => {
    const typing = await context.newPage();
    // Every request the page posts to a worker is counted by its kind.
    await typing.addInitScript(() => {
      window.palvexPosted = [];
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        window.palvexPosted.push(message.kind);
        return post.call(this, message, ...rest);
      };
    });
    await typing.goto(`${server.origin}/`);
    await typing.click('#show-im0');
    const hex = fs.readFileSync(path.join(examples, 'heart_rgb.hex'), 'latin1').trim();
    await typing.locator('#im0-text').pressSequentially(hex, { delay: 30 });
    await typing.waitForFunction(() => document.body.dataset.state === 'done');
    await typing.waitForTimeout(500);
    assert.deepEqual(await typing.evaluate(() => window.palvexPosted.filter((kind) => kind === 'im0')), ['im0']);
    await typing.close();
  });

  it('asks nothing of any other origin', () => {
    assert.deepEqual(foreign, []);
    const files = new Set(fs.readdirSync(site).map((name) => `/${name}`));
    for (const url of server.requests) assert.ok(url === '/' || files.has(url), url);
  });
});

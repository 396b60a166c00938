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

// Sets every control at once, so that no fit runs on half of the new options.
async function setOptions(options) {
  const values = { budget: '85', size: '', colors: '', background: '#ffffff', dither: 'none', format: 'hex', ...options };
  await page.evaluate((entries) => {
    for (const [name, value] of entries) document.getElementById(name).value = String(value);
    document.getElementById('format').dispatchEvent(new Event('change'));
  }, Object.entries(values));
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
    assert.equal(await settle(() => setOptions({ size: '60x60' })), 'error');
    assert.equal(await text('#error'), 'Error... --size 60x60 is larger than the input (48x48)');
    assert.equal(await settle(() => setOptions({})), 'done');
  });

  it('inverts, turns, flips and writes C source as the command line does', async () => {
    assert.equal(await settle(() => page.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'))), 'done');
    assert.equal(await settle(() => setOptions({ format: 'hex' })), 'done');
    const cases = [{ invert: '1' }, { rotate: '90', flip: 'horizontal' },
      { invert: '1', rotate: '270', flip: 'vertical', format: 'c' }];
    for (const options of cases) {
      const state = await settle(() => page.evaluate((chosen) => {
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
      document.getElementById('invert').checked = false;
      document.getElementById('rotate').value = '0';
      document.getElementById('flip').value = 'none';
      document.getElementById('format').value = 'hex';
      document.getElementById('format').dispatchEvent(new Event('change'));
    }));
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
        'Error... File notes.txt is not an image this browser can read (PNG, JPEG, GIF, WebP or SVG)'],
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

  it('shows the page as doc/web-page.png does', async () => {
    const shot = await context.newPage();
    await shot.setViewportSize({ width: 1000, height: 900 });
    await shot.goto(`${server.origin}/`);
    await shot.selectOption('#format', 'hex');
    await shot.setInputFiles('#file', path.join(examples, 'smiley_rgba.png'));
    await shot.waitForFunction(() => document.body.dataset.state === 'done' && document.querySelector('#format').value === 'hex'
      && document.querySelector('#report').textContent.includes('smiley_rgba.hex'));
    const taken = path.join(path.dirname(site), 'web-page.png');
    await shot.screenshot({ path: taken, fullPage: true });
    const committed = path.join(root, 'doc', 'web-page.png');
    if (process.env.PALVEX_UPDATE_SCREENSHOT === '1') fs.copyFileSync(taken, committed);
    // Compared pixel by pixel, with room for a font's antialiasing: a change to the page shows.
    const difference = await shot.evaluate(async ([a, b]) => {
      const load = async (bytes) => createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const [first, second] = [await load(a), await load(b)];
      if (first.width !== second.width || first.height !== second.height) return 1;
      const pixels = (image) => {
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context2d = canvas.getContext('2d');
        context2d.drawImage(image, 0, 0);
        return context2d.getImageData(0, 0, image.width, image.height).data;
      };
      const [p, q] = [pixels(first), pixels(second)];
      let differing = 0;
      for (let i = 0; i < p.length; i += 4) {
        if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 48) ++differing;
      }
      return differing / (p.length / 4);
    }, [Array.from(fs.readFileSync(taken)), Array.from(fs.readFileSync(committed))]);
    await shot.close();
    assert.ok(difference < 0.01, `doc/web-page.png differs from the page in ${(difference * 100).toFixed(1)}% of its pixels: run scripts/test-web with PALVEX_UPDATE_SCREENSHOT=1`);
  });

  it('asks nothing of any other origin', () => {
    assert.deepEqual(foreign, []);
    const files = new Set(fs.readdirSync(site).map((name) => `/${name}`));
    for (const url of server.requests) assert.ok(url === '/' || files.has(url), url);
  });
});

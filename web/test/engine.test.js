// The WebAssembly engine under Node: the same bytes, reports and error lines as `palvex fit`.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const api = require(path.join(require('./helpers').site, 'engine-api.js'));
const {
  site, pngsuite, examples, runCli, cliArguments, withoutDate, encodePng, drawQuarters,
} = require('./helpers');

// The engine's fit as the page asks for it: the command line's words after "palvex" (-o when
// `output` is given) and what the input's name stands for, a PNG file's bytes or pixels.
function fitWords(options, name) {
  return [...cliArguments(options), ...(options.output ? ['-o', options.output] : []), name];
}
const fitPng = (engine, bytes, name, options = {}) => engine.fit(fitWords(options, name), { bytes });
const fitRgba = (engine, rgba, width, height, name, options = {}) =>
  engine.fit(fitWords(options, name), { rgba, width, height });
const resultOf = (answer) => JSON.parse(answer.json).files[0].result;

async function newEngine() {
  const factory = require(path.join(site, 'web-engine.js'));
  return api.createEngine(factory, { wasmBinary: fs.readFileSync(path.join(site, 'web-engine.wasm')) });
}

const suite = fs.readdirSync(pngsuite).filter((name) => /^[^x].*\.png$/.test(name));
// Every kind of PNG: RGBA with partial transparency, 16-bit, grey with alpha, palette with
// tRNS, interlaced, and icons that fit without loss. The suite's every file in one format,
// these in all of them.
const EVERY_FORMAT = new Set(['smiley_rgba.png', 'heart_rgb.png', 'tick_palette.png',
  'basn6a08.png', 'basn6a16.png', 'basn2c16.png', 'basn4a08.png', 'basn4a16.png', 'tbbn3p08.png',
  'tp1n3p08.png', 'basi3p02.png', 'basn0g01.png', 's01n3p01.png', 'bgai4a16.png']);
const FIXTURES = [
  [examples, 'smiley_rgba.png'], [examples, 'heart_rgb.png'], [examples, 'tick_palette.png'],
  ...suite.map((name) => [pngsuite, name]),
];

test('every PNG of the suite gives the command line\'s bytes and report', async () => {
  const engine = await newEngine();
  for (const [folder, name] of FIXTURES) {
    const bytes = fs.readFileSync(path.join(folder, name));
    const every = EVERY_FORMAT.has(name);
    for (const format of every ? ['hex', 'dec', 'cmd'] : ['hex']) {
      const output = `${name.replace(/\.png$/, '')}.${format}`;
      const answer = fitPng(engine, bytes, name, { format, output });
      const expected = runCli([...cliArguments({ format }), '-o', '-', name], folder);
      if (expected.status !== 0) {
        assert.equal(answer.ok, false, `${name}: the command line refused it`);
        continue;
      }
      assert.ok(answer.ok, `${name} ${format}: ${answer.error}`);
      const text = expected.stdout.toString();
      if (format === 'cmd') {
        assert.equal(withoutDate(answer.text), withoutDate(text), `${name} ${format}`);
      } else {
        assert.equal(answer.text, text, `${name} ${format}`);
      }
      assert.equal(answer.warnings + answer.report,
        expected.stderr.replace('Output: standard output', `Output: ${output}`), `${name} report`);
    }
    const png = every && runCli(['fit', '--format', 'png', '-q', '-o', '-', name], folder);
    if (png && png.status === 0) {
      assert.ok(Buffer.from(fitPng(engine, bytes, name, {}).png).equals(png.stdout), `${name} fitted PNG`);
    }
  }
});

test('options reach the engine as the command line reads them', async () => {
  const engine = await newEngine();
  const cases = [
    { budget: 40 }, { budget: 255 }, { size: '10x12' }, { colors: 2 }, { size: '8x8', colors: 3 },
    { background: 'auto' }, { background: '#202020' }, { background: 'black' },
    { dither: 'diffusion', colors: 4 }, { budget: 30, dither: 'diffusion' },
    { palette: '#000000,#ffffff,#ff0000' }, { palette: '#FF0000,#0000ff,#ffffff', dither: 'diffusion' },
  ];
  for (const name of ['smiley_rgba.png', 'heart_rgb.png']) {
    const bytes = fs.readFileSync(path.join(examples, name));
    const seen = new Set();
    for (const options of cases) {
      const answer = fitPng(engine, bytes, name, { ...options, format: 'hex' });
      const expected = runCli([...cliArguments({ ...options, format: 'hex' }), '-q', '-o', '-', name], examples);
      assert.equal(answer.ok, expected.status === 0, `${name} ${JSON.stringify(options)}`);
      if (answer.ok) {
        assert.equal(answer.text, expected.stdout.toString(), `${name} ${JSON.stringify(options)}`);
        seen.add(answer.text);
      } else {
        assert.equal(answer.error, expected.stderr, `${name} ${JSON.stringify(options)}`);
      }
    }
    assert.ok(seen.size > 3, `${name}: the options change the result`);
  }
});

// The candidates the search made come with the fit: each is, as a fitted PNG and as IM0 text,
// what `palvex fit --size WxH --colors N` writes, the chosen one the fit itself. With a size
// and colours given, or an image that fits as it is, there are none.
test('the candidates of an automatic choice are the command line\'s fits at their size and colors', async () => {
  const engine = await newEngine();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-candidates-'));
  const cases = [
    [examples, 'smiley_rgba.png', {}], [examples, 'smiley_rgba.png', { dither: 'diffusion' }],
    [examples, 'smiley_rgba.png', { budget: 255, background: 'auto' }],
    [examples, 'smiley_rgba.png', { palette: '#000000,#ffffff,#ff0000', rotate: '90' }],
    [pngsuite, 'basn6a16.png', {}], [pngsuite, 'basi2c08.png', { invert: '1' }],
    [pngsuite, 'basn2c16.png', { budget: 40 }],
    // Larger than the working size: the size asked never changes what the file is reduced to.
    [scratch, 'quarters.png', {}],
  ];
  fs.writeFileSync(path.join(scratch, 'quarters.png'), encodePng(1300, 1300, drawQuarters(1300)));
  for (const [folder, name, options] of cases) {
    const bytes = fs.readFileSync(path.join(folder, name));
    const label = `${name} ${JSON.stringify(options)}`;
    const answer = fitPng(engine, bytes, name, { ...options, format: 'hex' });
    assert.ok(answer.ok, `${label}: ${answer.error}`);
    const alternatives = answer.alternatives;
    assert.ok(alternatives.length >= 2, `${label}: ${alternatives.length} candidates`);
    assert.equal(alternatives.filter((a) => a.chosen).length, 1, label);
    for (const alternative of alternatives) {
      const asked = { ...options, size: `${alternative.width}x${alternative.height}`, colors: alternative.colors };
      const which = `${label} ${asked.size} with ${asked.colors}`;
      const png = runCli([...cliArguments({ ...asked, format: 'png' }), '-q', '-o', '-', name], folder);
      assert.equal(png.status, 0, `${which}: ${png.stderr}`);
      assert.ok(Buffer.from(alternative.png).equals(png.stdout), `${which}: fitted PNG`);
      const again = fitPng(engine, bytes, name, { ...asked, format: 'hex' });
      assert.ok(again.ok, `${which}: ${again.error}`);
      assert.deepEqual(again.alternatives, [], which);
      assert.equal(resultOf(again).bytes, alternative.bytes, which);
      assert.equal(resultOf(again).colors, alternative.colorsUsed, which);
      if (alternative.chosen) {
        assert.ok(Buffer.from(alternative.png).equals(Buffer.from(answer.png)), `${which}: the fit's own`);
        assert.equal(again.text, answer.text, `${which}: the fit's own`);
      }
    }
  }
  const fits = fitPng(engine, fs.readFileSync(path.join(examples, 'heart_rgb.png')), 'heart_rgb.png', {});
  assert.ok(fits.ok);
  assert.match(fits.report, /the image as it is/);
  assert.deepEqual(fits.alternatives, []);
  fs.rmSync(scratch, { recursive: true, force: true });
});

test('options the command line refuses are refused with its words', async () => {
  const engine = await newEngine();
  const bytes = fs.readFileSync(path.join(examples, 'smiley_rgba.png'));
  const cases = [
    [{ budget: '12' }, '--budget 12 cannot hold any image'], [{ budget: '256' }, 'is above 255'],
    [{ budget: 'ten' }, 'is not a whole number'], [{ size: '16' }, 'is not WxH'],
    [{ size: '0x4' }, 'has no pixels'], [{ size: '300x4' }, 'larger than IM0 allows'],
    [{ size: '64x64' }, '--size 64x64 is larger than the input (48x48)'],
    [{ colors: '0' }, 'is not between 1 and 256'], [{ background: 'purple' }, 'is not #rrggbb'],
    [{ dither: 'ordered' }, 'is not one of none, diffusion'],
    [{ size: '16x16', colors: 256 }, ''],
    [{ palette: '#12345' }, '"#12345" is not a color #rrggbb'], [{ palette: '#000000,#000000' }, 'is given twice'],
    [{ palette: '#000000,#ffffff,#ff0000', size: '23x23', colors: 3 }, 'more than the budget of 85'],
  ];
  for (const [options, words] of cases) {
    const answer = fitPng(engine, bytes, 'smiley_rgba.png', options);
    assert.equal(answer.ok, false, JSON.stringify(options));
    assert.match(answer.error, /^Error\.\.\. /, JSON.stringify(options));
    assert.ok(answer.error.includes(words), `${JSON.stringify(options)}: ${answer.error}`);
    const expected = runCli([...cliArguments(options), '-q', '-o', '-', 'smiley_rgba.png'], examples);
    assert.equal(expected.status, 1);
    // The command line adds its hint to a refused option; the first line is the same.
    assert.equal(answer.error.split('\n')[0], expected.stderr.split('\n')[0], JSON.stringify(options));
  }
});

test('invert, rotate, flip and C source give the command line\'s bytes and report', async () => {
  const engine = await newEngine();
  const cases = [
    { invert: '1' }, { rotate: '90' }, { rotate: '270', flip: 'horizontal' }, { flip: 'vertical' },
    { format: 'c' }, { invert: '1', rotate: '180', flip: 'vertical', format: 'c' },
    { rotate: '90', size: '20x10', format: 'c' }, { trim: '1' }, { trim: '1', rotate: '90', size: '16x16' },
  ];
  for (const name of ['smiley_rgba.png', 'heart_rgb.png']) {
    const bytes = fs.readFileSync(path.join(examples, name));
    for (const options of cases) {
      const format = options.format || 'hex';
      const output = `${name.replace(/\.png$/, '')}.${format}`;
      const answer = fitPng(engine, bytes, name, { ...options, format, output });
      const expected = runCli([...cliArguments({ ...options, format }), '-o', '-', name], examples);
      const label = `${name} ${JSON.stringify(options)}`;
      assert.equal(answer.ok, expected.status === 0, `${label}: ${answer.error}`);
      if (!answer.ok) {
        assert.equal(answer.error.split('\n')[0], expected.stderr.split('\n')[0], label);
        continue;
      }
      assert.equal(answer.text, expected.stdout.toString(), label);
      assert.equal(answer.warnings + answer.report,
        expected.stderr.replace('Output: standard output', `Output: ${output}`), `${label} report`);
    }
  }
  const refused = fitPng(engine, fs.readFileSync(path.join(examples, 'heart_rgb.png')), 'heart_rgb.png', { rotate: '45' });
  assert.equal(refused.ok, false);
  assert.equal(refused.error.split('\n')[0], 'Error... --rotate 45 is not one of 0, 90, 180, 270');
});

test('damaged files give the command line\'s error lines, and the engine goes on working', async () => {
  const engine = await newEngine();
  const damaged = fs.readdirSync(pngsuite).filter((name) => /^x.*\.png$/.test(name));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-web-'));
  const huge = encodePng(2, 2, new Uint8Array(16), { width: 20000, height: 20000 });
  fs.writeFileSync(path.join(folder, 'huge.png'), huge);
  fs.writeFileSync(path.join(folder, 'empty.png'), '');
  fs.writeFileSync(path.join(folder, 'text.png'), 'not a picture');
  const cases = [...damaged.map((name) => [pngsuite, name]), [folder, 'huge.png'],
    [folder, 'empty.png'], [folder, 'text.png']];
  const heart = fs.readFileSync(path.join(examples, 'heart_rgb.png'));
  for (const [where, name] of cases) {
    const answer = fitPng(engine, fs.readFileSync(path.join(where, name)), name, { format: 'hex' });
    const expected = runCli(['fit', '--format', 'hex', '-o', '-', name], where);
    assert.equal(expected.status, 1, name);
    assert.equal(answer.ok, false, name);
    assert.equal(answer.error, expected.stderr, name);
    assert.ok(fitPng(engine, heart, 'heart_rgb.png', {}).ok, `after ${name}`);
  }
  assert.match(fitPng(engine, huge, 'huge.png', {}).error, /Image size 20000x20000 is larger than 268435456 pixels/);
  fs.rmSync(folder, { recursive: true });
});

test('RGBA pixels fit as the same pixels in an RGBA PNG do', async () => {
  const engine = await newEngine();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-web-'));
  const side = 40;
  const rgba = drawQuarters(side);
  for (let i = 3; i < rgba.length; i += 28) rgba[i] = 100;  // some partial transparency
  fs.writeFileSync(path.join(folder, 'quarters.png'), encodePng(side, side, rgba));
  for (const options of [{}, { colors: 3 }, { background: 'auto', format: 'dec' }]) {
    const answer = fitRgba(engine, rgba, side, side, 'quarters.png', { ...options, output: 'quarters.txt' });
    const expected = runCli([...cliArguments(options), '-o', 'quarters.txt', 'quarters.png'], folder);
    assert.ok(answer.ok, answer.error);
    assert.equal(withoutDate(answer.text), withoutDate(fs.readFileSync(path.join(folder, 'quarters.txt'), 'latin1')));
    assert.equal(answer.report, expected.stderr);
  }
  assert.match(fitRgba(engine, new Uint8Array(0), 0, 0, 'none', {}).error, /no pixels/);
  fs.rmSync(folder, { recursive: true });
});

test('an image near the pixel bound is reduced as it is read, and the module keeps working', async () => {
  const engine = await newEngine();
  // 16000 x 16000: a gigabyte of pixels, reduced to the working size while they are taken in,
  // as the command line reduces a file's rows.
  const side = 16000;
  const rgba = new Uint8Array(side * side * 4).fill(255);
  const answer = fitRgba(engine, rgba, side, side, 'huge', { format: 'hex' });
  assert.equal(answer.ok, true, answer.error);
  assert.match(answer.report, /Input: huge, 16000x16000/);
  assert.ok(fitPng(engine, fs.readFileSync(path.join(examples, 'heart_rgb.png')), 'h', {}).ok);
});

test('a set gives the bytes and the report of `palvex fit --json` on the same inputs', async () => {
  const engine = await newEngine();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-set-'));
  try {
    // Icons of several kinds, one damaged: it is left out of a shared palette and fails alone.
    const names = ['smiley_rgba.png', 'heart_rgb.png', 'tick_palette.png', 'basn6a08.png',
      'basi3p04.png', 'basn0g04.png', 'bgai4a08.png'];
    for (const name of names) {
      const from = fs.existsSync(path.join(examples, name)) ? examples : pngsuite;
      fs.copyFileSync(path.join(from, name), path.join(folder, name));
    }
    fs.writeFileSync(path.join(folder, 'cut.png'), fs.readFileSync(path.join(examples, 'heart_rgb.png')).subarray(0, 50));
    const inputs = [...names, 'cut.png'];
    const cases = [{ format: 'hex' }, { format: 'hex', shared: true },
      { format: 'dec', colors: '3', shared: true }, { format: 'hex', budget: '40', dither: 'diffusion', shared: true },
      { format: 'c', background: 'auto', trim: '1' }];
    for (const { shared, ...options } of cases) {
      const label = JSON.stringify({ shared, ...options });
      // Without -o, as the page names the outputs: beside the inputs.
      const outputs = inputs.map((name) => `${name.replace(/\.png$/, '')}.${options.format}`);
      for (const output of [...outputs, 'r.json']) fs.rmSync(path.join(folder, output), { force: true });
      const sharing = shared ? ['--shared-palette'] : [];
      const ran = runCli([...cliArguments(options), '-q', ...sharing, '--json', 'r.json', ...inputs], folder);
      assert.equal(ran.status, 1, `${label}: the cut file fails: ${ran.stderr}`);
      const heard = [];
      const answer = engine.fitSet([...cliArguments(options), ...sharing, ...inputs],
        inputs.map((name) => ({ bytes: fs.readFileSync(path.join(folder, name)) })),
        (index) => [...cliArguments(options), '-o', outputs[index], inputs[index]],
        (index, fitted) => heard.push([index, fitted]));
      assert.ok(answer.ok, `${label}: ${answer.error}`);
      assert.equal(answer.json, fs.readFileSync(path.join(folder, 'r.json'), 'utf8'), label);
      assert.equal(answer.palette !== null, Boolean(shared), label);
      assert.deepEqual(heard.map(([index]) => index), inputs.map((_, index) => index), label);
      for (const [index, fitted] of heard) {
        const written = path.join(folder, outputs[index]);
        assert.equal(fitted.ok, fs.existsSync(written), `${label} ${inputs[index]}`);
        if (fitted.ok) assert.equal(fitted.text, fs.readFileSync(written, 'latin1'), `${label} ${inputs[index]}`);
      }
    }
    // Nothing readable: the command line's line.
    const none = engine.fitSet(['fit', '--shared-palette', 'cut.png', 'cut.png'],
      [{ bytes: fs.readFileSync(path.join(folder, 'cut.png')) }, { bytes: fs.readFileSync(path.join(folder, 'cut.png')) }],
      () => ['fit', 'cut.png']);
    assert.equal(none.ok, false);
    assert.match(none.error, /No input could be read to choose the shared palette from/);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// One input: the answer's JSON is what the same command line with --json writes, written or
// failed, and a problem names the option or input it concerns, as the page marks its field.
test('one fit answers with the report of `palvex fit --json` and the subject of its problem', async () => {
  const engine = await newEngine();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-json-'));
  try {
    for (const name of ['smiley_rgba.png', 'heart_rgb.png']) fs.copyFileSync(path.join(examples, name), path.join(folder, name));
    fs.copyFileSync(path.join(pngsuite, 'xcrn0g04.png'), path.join(folder, 'xcrn0g04.png'));
    const cases = [
      ['smiley_rgba.png', { format: 'hex', output: 'smiley.hex' }, ''],
      ['smiley_rgba.png', { background: 'auto', invert: '1', rotate: '90', output: 'smiley.cmd' }, ''],
      ['heart_rgb.png', { palette: '#000000,#ffffff,#ff0000', trim: '1', output: 'heart.c', format: 'c' }, ''],
      ['smiley_rgba.png', { size: '60x60', output: 'a.hex', format: 'hex' }, '--size'],
      ['xcrn0g04.png', { output: 'x.cmd' }, 'xcrn0g04.png'],
    ];
    for (const [name, options, subject] of cases) {
      const label = `${name} ${JSON.stringify(options)}`;
      const words = fitWords(options, name);
      const ran = runCli([...words.slice(0, -1), '--json', 'r.json', name], folder);
      const answer = fitPng(engine, fs.readFileSync(path.join(folder, name)), name, options);
      assert.equal(answer.ok, ran.status === 0, label);
      assert.equal(answer.json, fs.readFileSync(path.join(folder, 'r.json'), 'utf8'), label);
      assert.equal(answer.subject, subject, label);
      if (!answer.ok) assert.equal(answer.error, ran.stderr, label);
    }
    // The parser's refusals: no report, the command line's lines, the option they concern.
    for (const [options, subject] of [[{ budget: '12' }, '--budget'], [{ palette: '#12' }, '--palette'],
      [{ colors: 'many' }, '--colors'], [{ background: 'zzz' }, '--background'], [{ rotate: '45' }, '--rotate']]) {
      const label = JSON.stringify(options);
      const answer = fitPng(engine, fs.readFileSync(path.join(folder, 'heart_rgb.png')), 'heart_rgb.png', options);
      assert.equal(answer.ok, false, label);
      assert.equal(answer.subject, subject, label);
      assert.equal(answer.json, '', label);
      assert.equal(answer.error, runCli(fitWords(options, 'heart_rgb.png'), folder).stderr, label);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// Measures the page against its targets, in one run:
//   the WebAssembly and the whole site, in bytes;
//   fitting a 256x256 RGBA icon (automatic choice): the engine in the page's worker against
//   the same bridge built natively (web/bench_native.cpp), medians of several runs;
//   the first result after a file is given to a fresh page, in milliseconds: at once, as the
//   page loads (the module is still starting), and a moment later, as a person drops one.
//
//   node web/bench.js          (after scripts/build-web and scripts/test-web's npm ci)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { root, site, serve, launchChromium, encodePng } = require('./test/helpers');

const RUNS = 11;
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A 256x256 icon as icons are drawn: an antialiased disc with a gradient, a ring and a soft
// shadow on a transparent ground.
function drawIcon(side) {
  const rgba = new Uint8Array(side * side * 4);
  const centre = side / 2;
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      const distance = Math.hypot(x + 0.5 - centre, y + 0.5 - centre) / (side * 0.42);
      const shadow = Math.hypot(x + 0.5 - centre - side * 0.03, y + 0.5 - centre - side * 0.04) / (side * 0.44);
      const cover = Math.min(1, Math.max(0, (1 - distance) * side * 0.42));
      const ring = distance > 0.85 && distance <= 1;
      const t = y / side;
      const color = ring ? [90, 50, 20] : [250 - 40 * t, 200 - 90 * t, 60 + 30 * Math.sin(x / 9)];
      const alpha = Math.max(cover, Math.max(0, 0.35 * (1 - shadow) * 4) * (1 - cover));
      const shown = cover > 0 ? color : [40, 40, 40];
      rgba.set([...shown.map(Math.round), Math.round(255 * Math.min(1, alpha))], (y * side + x) * 4);
    }
  }
  return rgba;
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palvex-bench-'));
  const icon = path.join(folder, 'icon.png');
  fs.writeFileSync(icon, encodePng(256, 256, drawIcon(256)));

  // The same bridge, natively, against Debian's libpng: the project's CMake builds it from
  // the same libraries as the page (web/CMakeLists.txt), at the page's -O2.
  const native = path.join(folder, 'build');
  execFileSync('cmake', ['-S', root, '-B', native, '-DCMAKE_BUILD_TYPE=Release',
    '-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG', '-DPALVEX_BUILD_TESTS=OFF', '-DPALVEX_BUILD_BENCH=ON'],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  execFileSync('cmake', ['--build', native, '-j2', '--target', 'web_bench_native'], { stdio: 'inherit' });
  const nativeBridge = path.join(native, 'web', 'web_bench_native');

  const server = await serve(site);
  const browser = await launchChromium();
  const page = await browser.newPage();
  await page.goto(`${server.origin}/`);
  await page.selectOption('#format', 'hex');
  const waitDone = () => page.waitForFunction(() => document.body.dataset.state === 'done', null, { timeout: 60000 });
  await page.setInputFiles('#file', icon);
  await waitDone();
  const atOnce = await page.evaluate(() => window.palvexTimings);
  // As a person drops a file: a moment after the page has loaded.
  await page.goto(`${server.origin}/`);
  await page.selectOption('#format', 'hex');
  await page.waitForTimeout(1500);
  await page.setInputFiles('#file', icon);
  await waitDone();
  const first = await page.evaluate(() => window.palvexTimings);
  // The browser compiles the module's hot functions fully only after their first runs (the
  // first result above shows that cold start); a few fits first, so that both sides are
  // timed as they run from then on.
  for (let i = 0; i < 5; ++i) {
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await page.setInputFiles('#file', icon);
    await waitDone();
  }
  // Native and page runs alternate, so that both meet the same load of the machine; the
  // figure is the median of the ratios of each pair.
  const nativeRuns = [];
  const pageMs = [];
  const ratios = [];
  for (let i = 0; i < RUNS; ++i) {
    nativeRuns.push(Number(execFileSync(nativeBridge, [icon, '3']).toString()));
    await page.evaluate(() => { document.body.dataset.state = 'waiting'; });
    await page.setInputFiles('#file', icon);
    await waitDone();
    pageMs.push(await page.evaluate(() => window.palvexTimings.engineMs));
    ratios.push(pageMs[i] / nativeRuns[i]);
  }
  await browser.close();
  await server.close();
  fs.rmSync(folder, { recursive: true });

  const wasm = fs.statSync(path.join(site, 'web-engine.wasm')).size;
  const total = fs.readdirSync(site).reduce((sum, name) => sum + fs.statSync(path.join(site, name)).size, 0);
  const engineMs = median(pageMs);
  const nativeMs = median(nativeRuns);
  const rows = [
    ['WebAssembly', `${wasm} bytes (${(wasm / 1024).toFixed(0)} KiB)`, 'at most 400 KB'],
    ['whole site', `${total} bytes (${(total / 1024).toFixed(0)} KiB)`, 'at most 600 KB'],
    ['256x256 RGBA icon, native bridge', `${nativeMs.toFixed(1)} ms`, ''],
    ['256x256 RGBA icon, page worker', `${engineMs.toFixed(1)} ms (${median(ratios).toFixed(2)}x native)`, 'at most 2x native'],
    ['first result, file given as the page loads', `${(atOnce.shown - atOnce.received).toFixed(0)} ms (engine ${atOnce.engineMs.toFixed(0)} ms)`, ''],
    ['first result, file given to a loaded page', `${(first.shown - first.received).toFixed(0)} ms (engine ${first.engineMs.toFixed(0)} ms)`, 'within 1000 ms'],
  ];
  for (const [what, value, target] of rows) console.log(`${what.padEnd(42)} ${value.padEnd(36)} ${target}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// The report for programs of a set, written as `palvex fit --json` writes it.
import { $ } from './dom.js';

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
export function setReport(current, options) {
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

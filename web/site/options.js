// The options form: its values as the engine takes them, and what the command line would
// refuse in them, said in the page's words beside their fields.
import { $ } from './dom.js';
import { state } from './state.js';

// The name of the text file for each format, as the command line's examples name them.
const EXTENSIONS = { cmd: 'cmd', hex: 'hex', dec: 'txt', c: 'c' };

export function currentOptions() {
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
    output: state.input ? `${state.input.base}.${EXTENSIONS[format]}` : '',
  };
}

export const FIELDS = ['budget', 'size', 'colors', 'palette', 'background'];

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
export function optionProblems(options) {
  const problems = {};
  for (const name of FIELDS) problems[name] = fieldProblem(name, options[name]);
  if (!problems.palette && options.palette && $('shared-palette').checked) {
    problems.palette = 'Given colors and "One palette for the whole set" do not go together: the colors given are already one palette for every image. Clear the colors or the box.';
  }
  return problems;
}

// The engine's refusal of an option (the command line's line) in the page's words, with the
// field it concerns; null when it concerns no one field.
export function engineFieldProblem(error) {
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

export function markField(name, problem) {
  const note = $(`${name}-problem`);
  note.textContent = problem;
  note.hidden = !problem;
  if (problem) $(name).setAttribute('aria-invalid', 'true');
  else $(name).removeAttribute('aria-invalid');
}

export function markFields(problems) {
  for (const name of FIELDS) markField(name, problems[name] || '');
}

// The status line names the field and its message too: on a phone the field is further down.
export function optionStatus(name, field, problem) {
  const label = $(field).labels[0].textContent.replace(/ \(.*$/, '');
  return `No result for ${name}: ${label}: ${problem}`;
}

// The color picker follows a background typed as #rrggbb.
export function syncPicker() {
  const value = $('background').value.trim();
  if (/^#[0-9a-f]{6}$/i.test(value)) $('background-picker').value = value.toLowerCase();
}

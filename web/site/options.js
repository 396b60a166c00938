// The options form: its values as the command line's words, and the engine's refusal of one
// (the command line's, with the option it concerns) shown beside its field.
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
    trim: $('trim').checked,
    invert: $('invert').checked,
    rotate: $('rotate').value,
    flip: $('flip').value,
    shared: $('shared-palette').checked,
    output: state.input ? `${state.input.base}.${EXTENSIONS[format]}` : '',
  };
}

// The options as the command line takes them, each as its field holds it: the engine reads
// them with the command line's parser, which is the one to refuse them. A field left empty, or
// holding what the command line takes without it, adds nothing.
export function optionWords(options) {
  const words = [];
  // A value that starts with "-" is joined to its option, where it cannot read as another.
  const given = (name, value, otherwise) => {
    if (value === '' || value === otherwise) return;
    if (value.startsWith('-')) words.push(`--${name}=${value}`);
    else words.push(`--${name}`, value);
  };
  given('format', options.format, 'cmd');
  given('budget', options.budget, '85');
  given('size', options.size);
  given('colors', options.colors);
  given('palette', options.palette);
  given('background', options.background, '#ffffff');
  given('dither', options.dither, 'none');
  if (options.trim) words.push('--trim');
  if (options.invert) words.push('--invert');
  given('rotate', options.rotate, '0');
  given('flip', options.flip, 'none');
  if (options.shared) words.push('--shared-palette');
  return words;
}

// The input's name as an argument: after "--" when it would read as an option.
export function inputWords(name) {
  return name.startsWith('-') && name !== '-' ? ['--', name] : [name];
}

// The command line of one fit: `palvex fit`, the options, the output, the input.
export function fitWords(options, name) {
  return ['fit', ...optionWords(options), '-o', options.output, ...inputWords(name)];
}

// The words as a shell reads them back: each quoted unless it is plainly one word (a word
// that holds "#", such as a colour, is quoted: a shell would read a comment).
export function commandLine(words) {
  return ['palvex', ...words].map((word) => (/^[\w@%+=:,./-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`)).join(' ');
}

// The command line that writes what the page shows, run in a folder that holds the input.
export function showCommand(words) {
  $('command').textContent = commandLine(words);
}

// The fields the engine's problems are about, by the subject the engine names (the option),
// each with what the page says beside it after the engine's own line.
const SUBJECT_FIELDS = {
  '--budget': ['budget', 'The budget is a whole number of bytes from 13 to 255.'],
  '--size': ['size', 'The size is width x height in pixels, such as 16x16, at most 255 x 255 and at most the image\'s own; leave it empty to let palvex choose.'],
  '--colors': ['colors', 'The number of colors is a whole number from 1 to 256; leave it empty to let palvex choose.'],
  '--palette': ['palette', 'Given colors are #rrggbb joined by commas, such as #000000,#ffffff,#ff0000, each once and at most 256; they are one palette already, so not with "One palette for the whole set".'],
  '--background': ['background', 'The background is #rrggbb (such as #ffffff), a color name (black, grey, white...) or auto.'],
};

export const FIELDS = Object.values(SUBJECT_FIELDS).map(([field]) => field);

// The field an engine's answer refuses and what to say beside it, or null when the problem
// concerns no field: [field, message].
export function fieldProblem(answer) {
  const field = SUBJECT_FIELDS[answer.subject];
  if (!field || !answer.error) return null;
  const line = answer.error.split('\n').find((text) => text.startsWith('Error... ')) || answer.error;
  return [field[0], `Not taken: ${line.replace(/^Error\.\.\. /, '')}. ${field[1]}`];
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

// The second view: IM0 text (typed, pasted, dropped or opened as a file) drawn as `palvex view`
// draws it.
import { $, setLink, setState, showError, showView } from './dom.js';
import { COMMAND_BYTES } from './result.js';
import { isPng, takeFile } from './inputs.js';
import { replaceUrl, state } from './state.js';

// What the IM0 view reads: the bytes of the file last opened or dropped, as they are, until
// the text is edited; then the text box's text as UTF-8. The engine reads either as
// `palvex view` reads a file, and calls it by the file's name or "text box"; "Read as"
// (#im0-format) other than auto reads it strictly as the form chosen.
const TEXT_BOX_NAME = 'text box';
// The longest IM0 text: 255 bytes of data (the most IM0 data states) as a command file, the
// longest form: "CMDS", six date fields and "DLD" (43 characters), then each byte as two
// quoted hexadecimal digits with their commas (10 characters).
const LONGEST_IM0_TEXT = 43 + 255 * 10;
// Text beyond this is no IM0 text, however it is spaced: it is not read.
const IM0_TEXT_LIMIT = 8 * LONGEST_IM0_TEXT;

function im0TooLong(length, what) {
  return `${what} is ${length.toLocaleString('en')} characters long: IM0 text is at most ${LONGEST_IM0_TEXT.toLocaleString('en')} (255 bytes of data as a command file), so it is not read. Paste only the IM0 text.`;
}

function showIm0Problem(message) {
  $('im0-preview').hidden = true;
  setLink($('im0-download'), replaceUrl('im0', null));
  $('im0-over').hidden = true;
  showError($('im0-error'), message);
  $('im0-status').textContent = '';
  setState('error');
}

async function drawIm0() {
  const ticket = ++state.tickets.im0;
  const text = $('im0-text').value;
  const preview = $('im0-preview');
  if (!state.im0File && !text.trim()) {
    state.workers.im0.cancel();
    preview.hidden = true;
    $('im0-over').hidden = true;
    showError($('im0-error'), '');
    $('im0-status').textContent = '';
    setState('idle');
    return;
  }
  if (!state.im0File && text.length > IM0_TEXT_LIMIT) {
    state.workers.im0.cancel();
    showIm0Problem(im0TooLong(text.length, 'The text'));
    return;
  }
  const fromFile = state.im0File !== null;
  const { name, bytes } = state.im0File || { name: TEXT_BOX_NAME, bytes: new TextEncoder().encode(text) };
  setState('busy');
  const answer = await state.workers.im0.run({ kind: 'im0', bytes, name, format: $('im0-format').value });
  if (answer.stale || ticket !== state.tickets.im0) return;
  if (!answer.ok) {
    showIm0Problem(answer.pageError || answer.error);
    return;
  }
  showError($('im0-error'), '');
  const url = replaceUrl('im0', new Blob([answer.png], { type: 'image/png' }));
  preview.src = url;
  await preview.decode().catch(() => {});
  if (ticket !== state.tickets.im0) return;
  preview.hidden = false;
  const base = fromFile ? name.replace(/\.[^.]*$/, '') : '';
  setLink($('im0-download'), url, `${base || 'im0'}.png`);
  $('im0-status').textContent = answer.warnings + answer.report;
  // palvex view's description states the size beside what a command carries; more is said
  // plainly, the picture still shown.
  const size = /^Image: .*?(\d+) bytes(?: \(a command carries (\d+)\)|, more than the (\d+) a command carries)/m.exec(answer.report);
  const carried = size ? Number(size[2] || size[3]) : COMMAND_BYTES;
  const over = size && Number(size[1]) > carried;
  $('im0-over').textContent = over
    ? `This data is ${size[1]} bytes: more than the ${carried} bytes one command carries, so it does not go to the device in one command.`
    : '';
  $('im0-over').hidden = !over;
  setState('done');
}

// Typed text is read once typing pauses.
export function im0Changed() {
  state.im0File = null;
  $('im0-file-name').textContent = 'or type or paste the text above';
  clearTimeout(state.timers.im0);
  state.timers.im0 = setTimeout(drawIm0, 300);
}

// Another "Read as" reads the same text again: a file's bytes stay the file's.
export function im0FormatChanged() {
  clearTimeout(state.timers.im0);
  drawIm0();
}

// A file for the IM0 view: its text is shown and its bytes read. A PNG goes to the other
// view, which fits it.
export async function takeIm0File(file) {
  // Only the start is read of a file too long to be IM0 text (a PNG's signature is there).
  const bytes = new Uint8Array(await (file.size > IM0_TEXT_LIMIT ? file.slice(0, 8) : file).arrayBuffer());
  if (file.size > IM0_TEXT_LIMIT && !isPng(bytes)) {
    clearTimeout(state.timers.im0);
    state.im0File = null;
    $('im0-text').value = '';
    showIm0Problem(im0TooLong(file.size, file.name || 'The file'));
    return;
  }
  if (isPng(bytes)) {
    showView('fit');
    takeFile(file);
    return;
  }
  clearTimeout(state.timers.im0);
  $('im0-text').value = new TextDecoder().decode(bytes);
  state.im0File = { name: file.name || TEXT_BOX_NAME, bytes };
  drawIm0();
}

// Pasted text far longer than any IM0 text never enters the box, where it would be slow.
export function refuseLongPaste(event) {
  const pasted = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
  if (pasted.length > IM0_TEXT_LIMIT) {
    event.preventDefault();
    clearTimeout(state.timers.im0);
    state.workers.im0.cancel();
    showIm0Problem(im0TooLong(pasted.length, 'The pasted text'));
  }
}

// Text dropped on the IM0 view goes into the box, unless it is far too long to be IM0 text.
export function takeDroppedText(dropped) {
  if (dropped.length > IM0_TEXT_LIMIT) {
    showIm0Problem(im0TooLong(dropped.length, 'The dropped text'));
  } else {
    $('im0-text').value = dropped;
    im0Changed();
  }
}

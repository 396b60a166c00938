// The page: takes an image (picked, dropped or pasted) and the options, hands them to the
// engine in a worker, and shows what `palvex fit` makes of them; a second view shows IM0 text
// as `palvex view` does. This module ties the page's elements to the other modules' work.
import { $, showView } from './dom.js';
import { FIELDS, syncPicker } from './options.js';
import { optionsChanged } from './fit.js';
import { takeFile } from './inputs.js';
import { takeSet } from './set.js';
import { scalePreview } from './result.js';
import { showPaletteNote, takePaletteImage } from './palette-image.js';
import { im0Changed, im0FormatChanged, refuseLongPaste, takeDroppedText, takeIm0File } from './im0-view.js';
import { state } from './state.js';

// When the last file was received and its result shown, for the page's tests.
window.palvexTimings = { received: 0, shown: 0 };

function firstImageFile(transfer) {
  if (!transfer) return null;
  for (const file of transfer.files || []) return file;
  for (const item of transfer.items || []) {
    if (item.kind === 'file') return item.getAsFile();
  }
  return null;
}

document.addEventListener('DOMContentLoaded', () => {
  state.workers.fit.start();  // the engine loads while the user picks a file
  new ResizeObserver(scalePreview).observe($('preview').parentElement);
  // Which palvex and libraries made the report, as the build recorded them.
  $('report-build').textContent = `Made by ${$('about').textContent.replace(/\.$/, '')}.`;
  $('file').addEventListener('change', () => {
    const files = [...$('file').files];
    $('file').value = '';  // so that choosing the same file again reads it again
    if (files.length > 1) takeSet(files);
    else takeFile(files[0]);
  });
  for (const id of FIELDS) {
    $(id).addEventListener('input', optionsChanged);
  }
  for (const id of ['dither', 'format', 'trim', 'invert', 'rotate', 'flip', 'shared-palette']) {
    $(id).addEventListener('change', optionsChanged);
  }
  $('svg-size').addEventListener('change', () => {
    if (state.input && state.input.svg) takeFile(state.input.file);
  });
  // The note of the image the colors came from no longer holds once they are edited.
  $('palette').addEventListener('input', () => showPaletteNote(''));
  $('palette-file').addEventListener('change', () => {
    const file = $('palette-file').files[0];
    $('palette-file').value = '';  // so that choosing the same file again reads it again
    if (file) takePaletteImage(file);
  });
  $('background').addEventListener('input', syncPicker);
  $('background-picker').addEventListener('input', () => {
    $('background').value = $('background-picker').value;
    optionsChanged();
  });
  $('options').addEventListener('submit', (event) => event.preventDefault());
  $('copy').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText($('output').textContent);
      $('status').textContent = 'Copied the output.';
    } catch {
      const range = document.createRange();
      range.selectNodeContents($('output'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      $('status').textContent = 'Copying is not allowed here: the output is selected instead.';
    }
  });
  $('show-fit').addEventListener('click', () => showView('fit'));
  $('show-im0').addEventListener('click', () => showView('im0'));
  $('im0-text').addEventListener('input', im0Changed);
  $('im0-text').addEventListener('paste', refuseLongPaste);
  $('im0-format').addEventListener('change', im0FormatChanged);
  $('im0-file').addEventListener('change', () => {
    const file = $('im0-file').files[0];
    $('im0-file').value = '';  // so that choosing the same file again reads it again
    if (file) $('im0-file-name').textContent = file.name;
    if (file) takeIm0File(file);
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop-zone').classList.add('dragging');
  });
  document.addEventListener('dragleave', () => $('drop-zone').classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop-zone').classList.remove('dragging');
    const file = firstImageFile(event.dataTransfer);
    if (!$('im0-view').hidden) {
      if (file) {
        takeIm0File(file);
      } else {
        takeDroppedText(event.dataTransfer.getData('text/plain'));
      }
    } else if (event.dataTransfer.files && event.dataTransfer.files.length > 1) {
      takeSet([...event.dataTransfer.files]);
    } else if (file) {
      takeFile(file);
    }
  });
  document.addEventListener('paste', (event) => {
    const file = firstImageFile(event.clipboardData);
    if (file && !$('fit-view').hidden) {
      event.preventDefault();
      takeFile(file);
    }
  });
});

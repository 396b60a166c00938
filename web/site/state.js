// Everything the page holds between events, in one record: what it shows, what it waits for,
// and which answer it still wants. The other modules read and change this one object.
import { EngineWorker } from './engine-worker.js';

export const state = {
  // The image being fitted, { id, name, base, file, svg, rgba, width, height }: the file itself
  // goes to the worker, which reads and decodes it; an SVG comes as the RGBA pixels the page
  // drew.
  input: null,
  // Numbers each input, so that the worker knows one it prepared before.
  inputCount: 0,
  // The images fitted as a set, { files: [{ id, name, base, file }], results: [...], palette }.
  set: null,
  // The last automatic choice's candidates, { key, list, urls }: still offered while only the
  // size and colors change, so that taking one leaves the others to take.
  alternatives: null,
  // The IM0 view's file, { name, bytes }, as it was opened or dropped, until the text is edited.
  im0File: null,
  // The newest request of each kind: an answer or a reading for an older ticket is dropped.
  // file: the newest file given; fit: the newest fit; set: the newest run over the set;
  // im0: the newest reading of IM0 text; palette: the newest image to take colors from.
  tickets: { file: 0, fit: 0, set: 0, im0: 0, palette: 0 },
  // A burst of changes makes one request once it pauses: options, IM0 text.
  timers: { options: 0, im0: 0 },
  // The object URLs the page shows or offers, each revoked when it is replaced.
  urls: { result: null, text: null, im0: null, input: null, zip: null },
  // Fits and sets run in one worker, IM0 text in another, so that neither stops the other.
  workers: { fit: new EngineWorker(), im0: new EngineWorker() },
};

// A new object URL for `blob` (none for null) in place of the one kept under `key`.
export function replaceUrl(key, blob) {
  if (state.urls[key]) URL.revokeObjectURL(state.urls[key]);
  state.urls[key] = blob ? URL.createObjectURL(blob) : null;
  return state.urls[key];
}

// Runs the engine away from the page, so that a large image never freezes it. One request
// at a time: { id, kind: 'png' | 'rgba' | 'im0', ... }; the answer carries the same id. After
// a trap (out of memory) the module is made anew for the next request.
'use strict';
importScripts('web-engine.js', 'engine-api.js');

let engine = null;

function getEngine() {
  if (!engine) engine = PalvexEngineApi.createEngine(createPalvexEngine, {});
  return engine;
}

// The module starts with the worker, before the first request needs it.
getEngine().catch(() => { engine = null; });

self.onmessage = async (event) => {
  const request = event.data;
  let answer;
  const started = performance.now();
  try {
    const current = await getEngine();
    if (request.kind === 'png') {
      answer = current.fitPng(request.bytes, request.name, request.options);
    } else if (request.kind === 'rgba') {
      answer = current.fitRgba(request.rgba, request.width, request.height, request.name,
        request.options);
    } else {
      answer = current.viewIm0Text(request.bytes, request.name, request.format);
    }
    if (current.broken) engine = null;
  } catch (error) {
    engine = null;
    answer = { ok: false, fatal: true, error: `Error... ${error && error.message ? error.message : error}` };
  }
  answer.id = request.id;
  answer.engineMs = performance.now() - started;
  const transfer = answer.png ? [answer.png.buffer] : [];
  self.postMessage(answer, transfer);
};

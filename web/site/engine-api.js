// The engine's calls in JavaScript terms, over the C interface of web/engine_bridge.cpp.
// Used by the page's worker (loaded with importScripts) and by the tests under Node
// (required as a module). Every call returns a plain object that can be posted to the page.
'use strict';

(function (exports) {
  // Fields of the options text the engine reads, one "name=value" line each.
  const OPTION_NAMES = ['format', 'budget', 'size', 'colors', 'background', 'dither', 'output'];

  function optionsText(options) {
    return OPTION_NAMES.map((name) => `${name}=${options[name] == null ? '' : String(options[name]).replace(/\n/g, ' ')}`).join('\n');
  }

  // Makes an engine from Emscripten's module factory. Standard output and standard error of
  // the module are collected per call: they carry palvex's own error lines and libpng's.
  async function createEngine(createModule, moduleArguments = {}) {
    let lines = [];
    const module = await createModule({
      ...moduleArguments,
      print: (line) => lines.push(line),
      printErr: (line) => lines.push(line),
    });
    let broken = null;

    function withBytes(bytes, use) {
      const pointer = module._malloc(Math.max(1, bytes.length));
      if (pointer === 0) throw new Error('Out of memory');
      try {
        module.HEAPU8.set(bytes, pointer);
        return use(pointer);
      } finally {
        module._free(pointer);
      }
    }

    function withString(text, use) {
      const size = module.lengthBytesUTF8(text) + 1;
      const pointer = module._malloc(size);
      if (pointer === 0) throw new Error('Out of memory');
      try {
        module.stringToUTF8(text, pointer, size);
        return use(pointer);
      } finally {
        module._free(pointer);
      }
    }

    function copyOut(pointerFunction, sizeFunction) {
      const pointer = pointerFunction();
      return module.HEAPU8.slice(pointer, pointer + sizeFunction());
    }

    const decoder = new TextDecoder();

    // Runs one engine call; a trap (out of memory, an abort) leaves the module unusable, and
    // the answer then says so, so that the caller makes a new one.
    function run(call) {
      if (broken) return { ok: false, fatal: true, error: broken };
      lines = [];
      let ok = false;
      try {
        ok = call() === 1;
      } catch (error) {
        const text = String(error && error.message ? error.message : error);
        // A failed allocation aborts (the engine is built without exceptions); the heap then
        // stands near its limit.
        broken = module.HEAPU8.length > 1024 * 1024 * 1024 || /memory/i.test(text)
          ? 'Error... Out of memory: the image is too large for this page'
          : `Error... The engine stopped: ${text}`;
        return { ok: false, fatal: true, error: broken };
      }
      const messages = lines.length ? `${lines.join('\n')}\n` : '';
      if (!ok) return { ok: false, error: messages || 'Error... The engine failed' };
      return {
        ok: true,
        warnings: messages,
        text: decoder.decode(copyOut(module._palvex_text, module._palvex_text_size)),
        report: decoder.decode(copyOut(module._palvex_report, module._palvex_report_size)),
        png: copyOut(module._palvex_png, module._palvex_png_size),
      };
    }

    return {
      version: module.UTF8ToString(module._palvex_version()),
      get broken() {
        return broken !== null;
      },
      // A PNG file's bytes, fitted as `palvex fit` fits them. `name` names the input in the
      // report and the error lines.
      fitPng(bytes, name, options) {
        return run(() =>
          withBytes(bytes, (data) =>
            withString(name, (namePointer) =>
              withString(optionsText(options), (optionsPointer) =>
                module._palvex_fit_png(data, bytes.length, namePointer, optionsPointer)))));
      },
      // Straight RGBA pixels that the browser decoded.
      fitRgba(rgba, width, height, name, options) {
        return run(() =>
          withBytes(rgba, (data) =>
            withString(name, (namePointer) =>
              withString(optionsText(options), (optionsPointer) =>
                module._palvex_fit_rgba(data, width, height, namePointer, optionsPointer)))));
      },
      // IM0 text, 'dec' or 'hex', drawn as `palvex d2p` / `h2p` draw it; `text` of the
      // answer is the IM0 data size in bytes.
      im0TextToPng(text, format) {
        return run(() =>
          withString(text, (textPointer) =>
            module._palvex_im0_text_to_png(textPointer, format === 'hex' ? 1 : 0)));
      },
    };
  }

  // A command file's IM0 bytes: after the CMDS record (six two-digit date fields) and the DLD
  // record (the count of data fields), each byte as two fields, "48 + high" and "48 + low".
  // Returns { bytes } or { error } naming the first field that is wrong.
  function parseCommandFile(text) {
    const fields = [];
    const pattern = /\s*"([^"]*)"\s*(,|$)/y;
    let at = 0;
    const body = text.replace(/\s+$/, '');
    while (at < body.length) {
      pattern.lastIndex = at;
      const match = pattern.exec(body);
      if (!match) {
        return { error: `Error... Character ${at + 1} of the command file is not the start of a quoted field` };
      }
      fields.push(match[1]);
      at = pattern.lastIndex;
    }
    if (fields[0] !== 'CMDS') return { error: 'Error... The command file does not open with "CMDS"' };
    for (let i = 1; i <= 6; ++i) {
      if (fields[i] === undefined || !/^\d\d$/.test(fields[i])) {
        return { error: `Error... Date field ${i} of the CMDS record is not two digits` };
      }
    }
    if (fields[7] !== 'DLD') return { error: 'Error... Field 8 of the command file is not "DLD"' };
    const count = /^\d+$/.test(fields[8] || '') ? Number(fields[8]) : NaN;
    if (!Number.isInteger(count) || count % 2 !== 0) {
      return { error: 'Error... The DLD record does not state an even count of data fields' };
    }
    const data = fields.slice(9);
    if (data.length !== count) {
      return { error: `Error... The DLD record states ${count} data fields, the file holds ${data.length}` };
    }
    const bytes = new Uint8Array(count / 2);
    for (let i = 0; i < data.length; ++i) {
      const value = /^\d+$/.test(data[i]) ? Number(data[i]) - 48 : -1;
      if (value < 0 || value > 15) {
        return { error: `Error... Data field ${i + 1} ("${data[i]}") is not 48 to 63` };
      }
      bytes[i >> 1] |= i % 2 === 0 ? value << 4 : value;
    }
    return { bytes };
  }

  // Which of the three IM0 texts this looks like: 'cmd', 'hex' or 'dec'.
  function detectIm0Format(text) {
    const start = text.trimStart();
    if (start.startsWith('"')) return 'cmd';
    if (/^494d30/i.test(start)) return 'hex';
    return 'dec';
  }

  // How many bytes IM0 text holds and how many its header's total size states (null when it
  // has no such field). The readers take a short text, reading the missing bytes as 0, as
  // d2p and h2p do; the page says so.
  function im0ByteCounts(text, format) {
    if (format === 'hex') {
      const compact = text.trim();
      const stated = /^[0-9a-f]{2}$/i.test(compact.slice(6, 8)) ? parseInt(compact.slice(6, 8), 16) : null;
      return { held: Math.floor(compact.length / 2), stated };
    }
    const values = text.trim().split(/\s+/).filter(Boolean);
    const stated = /^\d+$/.test(values[3] || '') ? Number(values[3]) : null;
    return { held: values.length, stated };
  }

  exports.createEngine = createEngine;
  exports.im0ByteCounts = im0ByteCounts;
  exports.parseCommandFile = parseCommandFile;
  exports.detectIm0Format = detectIm0Format;
})(typeof module === 'object' && module.exports ? module.exports : (self.PalvexEngineApi = {}));

// The engine's calls in JavaScript terms, over the C interface of web/engine_bridge.cpp.
// Used by the page's worker (loaded with importScripts) and by the tests under Node
// (required as a module). Every call returns a plain object that can be posted to the page.
'use strict';

(function (exports) {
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

    // The argument vector of a command line after "palvex" ("fit", the options, the inputs)
    // as the engine takes it: each argument's UTF-8 bytes, then a NUL.
    const encoder = new TextEncoder();
    function argumentBytes(words) {
      const parts = words.map((word) => encoder.encode(String(word)));
      const bytes = new Uint8Array(parts.reduce((size, part) => size + part.length + 1, 0));
      let at = 0;
      for (const part of parts) {
        bytes.set(part, at);
        at += part.length + 1;
      }
      return bytes;
    }

    // The candidates of an automatic choice, as the engine lists them (JSON), each with its
    // fitted PNG; empty when the size and colours were given or the image fits as it is.
    function candidates() {
      const text = decoder.decode(copyOut(module._palvex_candidates, module._palvex_candidates_size));
      const pngs = copyOut(module._palvex_candidate_pngs, module._palvex_candidate_pngs_size);
      let at = 0;
      return (text ? JSON.parse(text) : []).map((candidate) => ({
        width: candidate.width, height: candidate.height, colors: candidate.colors,
        colorsUsed: candidate.colors_used, bitsPerIndex: candidate.bits_per_index,
        bytes: candidate.bytes, oklabError: candidate.oklab_error, lumaSsim: candidate.luma_ssim,
        loss: candidate.loss, chosen: candidate.chosen, linesCut: candidate.lines_cut,
        png: pngs.slice(at, at += candidate.png_size),
      }));
    }

    // One call of a command line: the answer carries what the engine kept of it. `json` is the
    // report for programs (`palvex fit --json`), also of a fit that failed; `subject` is the
    // option or input the problem concerns ('' when none alone).
    function runCommand(call) {
      const answer = run(call);
      if (answer.fatal) return answer;
      answer.json = decoder.decode(copyOut(module._palvex_json, module._palvex_json_size));
      answer.subject = module.UTF8ToString(module._palvex_problem_subject());
      if (answer.ok) answer.alternatives = candidates();
      return answer;
    }

    // A fit's input, in the engine's memory: { bytes } of a PNG file or { rgba, width, height }.
    function withInput(input, use) {
      return input.rgba
        ? withBytes(input.rgba, (data) => use(data, input.width, input.height))
        : withBytes(input.bytes, (data) => use(data, input.bytes.length));
    }

    function withArguments(words, use) {
      const bytes = argumentBytes(words);
      return withBytes(bytes, (pointer) => use(pointer, bytes.length));
    }

    return {
      version: module.UTF8ToString(module._palvex_version()),
      get broken() {
        return broken !== null;
      },
      // The module's memory, which never shrinks: the page replaces a worker grown large.
      get heapBytes() {
        return module.HEAPU8.length;
      },
      // `palvex fit` on one input in memory: `words` is the argument vector after "palvex"
      // ("fit", the options, the input's name), `input` what the name stands for ({ bytes }
      // of a PNG file, or { rgba, width, height }). The answer: text (the output's bytes as
      // text), png, report, json, alternatives; or error and subject.
      fit(words, input) {
        return runCommand(() => withArguments(words, (args, size) => withInput(input, (data, a, b) => (input.rgba
          ? module._palvex_fit_pixels(args, size, data, a, b)
          : module._palvex_fit_file(args, size, data, a)))));
      },
      // A set as `palvex fit` fits several inputs: `words` names them all; `inputs` are what
      // they stand for, in that order, and `fileWords(index)` the command line of each one's
      // own fit (its -o and its input). With --shared-palette the palette is chosen first from
      // every input. `onFile(index, answer)` hears each file's answer as it comes. The answer:
      // json, the report the set's command line with --json writes; palette, when chosen.
      fitSet(words, inputs, fileWords, onFile = () => {}) {
        const begun = runCommand(() => withArguments(words, (args, size) => module._palvex_set_begin(args, size)));
        if (!begun.ok) return begun;
        let palette = null;
        if (module._palvex_set_shares_palette()) {
          for (const [index, input] of inputs.entries()) {
            const added = run(() => withInput(input, (data, a, b) => (input.rgba
              ? module._palvex_set_add_pixels(index, data, a, b)
              : module._palvex_set_add_file(index, data, a))));
            if (added.fatal) return added;
          }
          const chosen = runCommand(() => module._palvex_set_choose());
          if (!chosen.ok) return chosen;
          palette = chosen.text;
        }
        for (const [index, input] of inputs.entries()) {
          const answer = runCommand(() => withArguments(fileWords(index), (args, size) => withInput(input, (data, a, b) => (input.rgba
            ? module._palvex_set_fit_pixels(args, size, data, a, b)
            : module._palvex_set_fit_file(args, size, data, a)))));
          if (answer.fatal) return answer;
          onFile(index, answer);
        }
        const report = runCommand(() => module._palvex_set_report());
        return { ...report, palette };
      },
      // IM0 text of any kind (the bytes of a file, or typed text as UTF-8), read as
      // `palvex view` reads it: `report` of the answer is its description, `png` the image.
      // `name` names the text in both and in the error line. `format` 'auto' tells the kind
      // from the text, as `palvex view` does; 'dec', 'hex' or 'cmd' reads it as that kind.
      viewIm0Text(bytes, name, format = 'auto') {
        return run(() =>
          withBytes(bytes, (data) =>
            withString(name, (namePointer) =>
              withString(format, (formatPointer) =>
                module._palvex_view_im0_text(data, bytes.length, namePointer, formatPointer)))));
      },
    };
  }

  exports.createEngine = createEngine;
})(typeof module === 'object' && module.exports ? module.exports : (self.PalvexEngineApi = {}));

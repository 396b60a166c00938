// One worker that runs one request at a time. A request made while another runs stops the
// older one (the worker is ended and made anew), so that the page follows the latest input
// at once and a long fit can never hold it up. Only the worker in use is heard: a message or
// an error of one already stopped belongs to no request.

// A module grown past this after a request is replaced by a fresh one.
const KEEP_HEAP_BYTES = 128 * 1024 * 1024;

export class EngineWorker {
  constructor() {
    this.worker = null;
    this.waiting = null;  // { id, resolve, onProgress }
    this.nextId = 1;
  }

  start() {
    const worker = new Worker('worker.js');
    this.worker = worker;
    worker.onmessage = (event) => {
      if (worker !== this.worker) return;
      // A set's files are told one by one before its answer.
      const waiting = this.waiting;
      if (event.data.progress !== undefined) {
        if (waiting && waiting.id === event.data.id) waiting.onProgress(event.data.progress, event.data.answer);
        return;
      }
      this.settle(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker !== this.worker) return;
      this.stop();
      this.settle({ ok: false, pageError: `The page's engine stopped (${event.message || 'no reason given'}). Try again; reload the page if it happens again.` }, true);
    };
  }

  stop() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
  }

  settle(answer, any = false) {
    const waiting = this.waiting;
    if (!waiting || (!any && answer.id !== waiting.id)) return;
    this.waiting = null;
    // The next request gets a fresh module after a trap, and after a large image, whose
    // memory the module would otherwise hold for good.
    if (answer.fatal || answer.heapBytes > KEEP_HEAP_BYTES) this.stop();
    waiting.resolve(answer);
  }

  // Stops the request running, if any: its answer is no longer wanted.
  cancel() {
    if (this.waiting) {
      this.stop();
      this.settle({ stale: true }, true);
    }
  }

  // `onProgress(index, answer)` hears each file of a set as it is fitted.
  run(request, transfer = [], onProgress = () => {}) {
    this.cancel();
    if (!this.worker) this.start();
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting = { id, resolve, onProgress };
      this.worker.postMessage({ ...request, id }, transfer);
    });
  }
}

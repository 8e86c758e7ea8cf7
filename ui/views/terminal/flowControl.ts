// Flow control between a session's output buffer and its terminal: once per animation frame the
// emulator gets as much text as it parses in a few milliseconds, measured through its write
// callbacks, and the next batch waits until that one was parsed. A flood therefore runs at the
// emulator's own parse rate while every frame stays short, and nothing the buffer still holds is
// lost.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import type { OutputSlice } from '../../services/OutputBuffer';

/** Milliseconds of parsing per frame: with the drawing of the frame, well under a frame's time. */
export const FRAME_BUDGET_MS = 8;
/** The first batch, before anything is measured (about 2 ms of parsing on a slow machine). */
export const FIRST_BATCH_CHARS = 32 * 1024;
/** Bounds of a batch: small ones cost a frame each, large ones would outlast a wrong estimate. */
export const MIN_BATCH_CHARS = 4 * 1024;
export const MAX_BATCH_CHARS = 1024 * 1024;
/** How much a batch may grow from one frame to the next. */
const GROWTH = 1.5;
/** Batches shorter than this say little about the parse rate (timer resolution, fixed costs). */
const MIN_SAMPLE_CHARS = 16 * 1024;

export interface OutputPumpOptions {
  /** The session's output from an absolute position, at most `max` characters. */
  read: (from: number, max: number) => OutputSlice;
  /** Hands text to the emulator; `parsed` runs once it has been parsed, in write order. */
  write: (text: string, parsed: () => void) => void;
  /** Told when the pump starts having text to write and when it has written everything. */
  busy?: (busy: boolean) => void;
  schedule?: (run: () => void) => unknown;
  cancel?: (handle: unknown) => void;
  now?: () => number;
  budgetMs?: number;
}

export class OutputPump {
  #read: OutputPumpOptions['read'];
  #write: OutputPumpOptions['write'];
  #busy: (busy: boolean) => void;
  #schedule: (run: () => void) => unknown;
  #cancel: (handle: unknown) => void;
  #now: () => number;
  #budget: number;
  #batch = FIRST_BATCH_CHARS;
  #position = 0;
  #frame: unknown = null;
  #writing = false;
  #reportedBusy = false;
  #disposed = false;

  constructor(options: OutputPumpOptions) {
    this.#read = options.read;
    this.#write = options.write;
    this.#busy = options.busy ?? (() => {});
    this.#schedule = options.schedule ?? ((run) => requestAnimationFrame(run));
    this.#cancel = options.cancel ?? ((h) => cancelAnimationFrame(h as number));
    this.#now = options.now ?? (() => performance.now());
    this.#budget = options.budgetMs ?? FRAME_BUDGET_MS;
  }

  /** Absolute position after the last character handed to the emulator. */
  get position(): number {
    return this.#position;
  }

  get busy(): boolean {
    return this.#writing || this.#frame !== null;
  }

  /** Characters the next batch may hold: the measured parse rate times the frame budget. */
  get batchSize(): number {
    return this.#batch;
  }

  /** Output grew: writes what is new, starting on the next frame unless a batch is still out. */
  pump(): void {
    if (this.#disposed || this.#writing || this.#frame !== null) return;
    this.#report(true);
    this.#frame = this.#schedule(() => {
      this.#frame = null;
      this.#writeBatch();
    });
  }

  /** Writes the first batch at once (a view showing its buffer the moment it opens). */
  pumpNow(): void {
    if (this.#disposed || this.#writing) return;
    if (this.#frame !== null) {
      this.#cancel(this.#frame);
      this.#frame = null;
    }
    this.#writeBatch();
  }

  dispose(): void {
    this.#disposed = true;
    if (this.#frame !== null) this.#cancel(this.#frame);
    this.#frame = null;
  }

  #writeBatch(): void {
    if (this.#disposed) return;
    const max = this.#batch;
    const slice = this.#read(this.#position, max);
    let text = slice.text;
    // Never split a surrogate pair between two batches.
    if (text.length === max) {
      const last = text.charCodeAt(text.length - 1);
      if (last >= 0xd800 && last <= 0xdbff) text = text.slice(0, -1);
    }
    // Text the buffer dropped (beyond its cap) is skipped: the slice starts later.
    this.#position = slice.from + text.length;
    this.#report(text !== '');
    if (!text) return;
    this.#writing = true;
    // The empty write is parsed just before the batch, in the same turn of the emulator's
    // loop: its callback marks when parsing of the batch starts, so the time measured is the
    // emulator's alone, without the wait for its turn.
    let started = 0;
    this.#write('', () => {
      started = this.#now();
    });
    this.#write(text, () => {
      this.#learn(text.length, this.#now() - started);
      this.#writing = false;
      this.pump();
    });
  }

  /**
   * Sizes the next batch from how long this one took to parse: down to the new estimate at once
   * (a collection or a busy machine must not make the next frames long too), up by half at
   * most per frame (one fast sample must not make a batch that overruns the frame).
   */
  #learn(chars: number, ms: number): void {
    if (chars < MIN_SAMPLE_CHARS && chars < this.#batch) return;
    const fitting = (chars / Math.max(ms, 0.25)) * this.#budget;
    const next = Math.min(fitting, this.#batch * GROWTH);
    this.#batch = Math.round(Math.min(MAX_BATCH_CHARS, Math.max(MIN_BATCH_CHARS, next)));
  }

  #report(busy: boolean): void {
    if (busy === this.#reportedBusy) return;
    this.#reportedBusy = busy;
    this.#busy(busy);
  }
}

/** The pump as a terminal add-on: writes through the terminal's parsed-callback. */
export class FlowControlAddon implements ITerminalAddon {
  #read: OutputPumpOptions['read'];
  #busy: OutputPumpOptions['busy'];
  #pump: OutputPump | null = null;

  constructor(read: OutputPumpOptions['read'], busy?: OutputPumpOptions['busy']) {
    this.#read = read;
    this.#busy = busy;
  }

  activate(terminal: Terminal): void {
    this.#pump = new OutputPump({
      read: this.#read,
      write: (text, parsed) => terminal.write(text, parsed),
      busy: this.#busy,
    });
  }

  get position(): number {
    return this.#pump?.position ?? 0;
  }

  pump(): void {
    this.#pump?.pump();
  }

  pumpNow(): void {
    this.#pump?.pumpNow();
  }

  dispose(): void {
    this.#pump?.dispose();
    this.#pump = null;
  }
}

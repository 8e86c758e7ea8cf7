// Flow control between a session's output buffer and its terminal. The emulator parses what it is
// given in time slices of its own and draws between them; the pump keeps it fed at that pace: it
// hands over a chunk sized to a few milliseconds of parsing, measured through the emulator's write
// callbacks, and the next one as soon as one is parsed, with never more than two chunks queued.
// So a flood runs at the emulator's own speed while each slice stays short, and a line the user
// types is echoed behind at most two short chunks. While the terminal is hidden nothing is
// written; shown again, it catches up from where it stopped (a short backlog in one write, a long
// one through the same paced chunks). Nothing the buffer still holds is lost.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import type { OutputSlice } from '../../services/OutputBuffer';

/** Milliseconds of parsing per chunk: a few chunks fit in one of the emulator's time slices. */
export const CHUNK_BUDGET_MS = 4;
/** The first chunk, before anything is measured (about 2 ms of parsing on a slow machine). */
export const FIRST_CHUNK_CHARS = 32 * 1024;
/** Bounds of a chunk: small ones cost a callback each, large ones would outlast a wrong estimate. */
export const MIN_CHUNK_CHARS = 4 * 1024;
export const MAX_CHUNK_CHARS = 256 * 1024;
/** Chunks handed to the emulator and not yet parsed: one being parsed, one ready behind it. */
export const CHUNKS_IN_FLIGHT = 2;
/** How much a chunk may grow from one to the next. */
const GROWTH = 1.5;
/** Chunks shorter than this say little about the parse rate (timer resolution, fixed costs). */
const MIN_SAMPLE_CHARS = 16 * 1024;

export interface OutputPumpOptions {
  /** The session's output from an absolute position, at most `max` characters. */
  read: (from: number, max: number) => OutputSlice;
  /** Hands text to the emulator; `parsed` runs once it has been parsed, in write order. */
  write: (text: string, parsed: () => void) => void;
  /** Told when the pump starts having text in the emulator and when all of it was parsed. */
  busy?: (busy: boolean) => void;
  now?: () => number;
  budgetMs?: number;
}

export class OutputPump {
  #read: OutputPumpOptions['read'];
  #write: OutputPumpOptions['write'];
  #busy: (busy: boolean) => void;
  #now: () => number;
  #budget: number;
  #chunk = FIRST_CHUNK_CHARS;
  #position = 0;
  #inFlight = 0;
  #shown = true;
  #reportedBusy = false;
  #disposed = false;

  constructor(options: OutputPumpOptions) {
    this.#read = options.read;
    this.#write = options.write;
    this.#busy = options.busy ?? (() => {});
    this.#now = options.now ?? (() => performance.now());
    this.#budget = options.budgetMs ?? CHUNK_BUDGET_MS;
  }

  /** Absolute position after the last character handed to the emulator. */
  get position(): number {
    return this.#position;
  }

  /** Whether text handed to the emulator waits to be parsed. */
  get busy(): boolean {
    return this.#inFlight > 0;
  }

  /** Characters the next chunk may hold: the measured parse rate times the chunk budget. */
  get chunkSize(): number {
    return this.#chunk;
  }

  get shown(): boolean {
    return this.#shown;
  }

  /** A hidden terminal is not written to; shown again, it catches up at once. */
  setShown(shown: boolean): void {
    if (shown === this.#shown) return;
    this.#shown = shown;
    this.pump();
  }

  /** Output grew (or the emulator parsed a chunk): writes what is new, as far as the emulator takes it now. */
  pump(): void {
    if (this.#disposed || !this.#shown) return;
    while (this.#inFlight < CHUNKS_IN_FLIGHT && this.#writeChunk());
    this.#report(this.#inFlight > 0);
  }

  dispose(): void {
    this.#disposed = true;
  }

  /** Hands the next chunk to the emulator; answers false when there is nothing to write. */
  #writeChunk(): boolean {
    const max = this.#chunk;
    const slice = this.#read(this.#position, max);
    let text = slice.text;
    // Never split a surrogate pair between two chunks.
    if (text.length === max) {
      const last = text.charCodeAt(text.length - 1);
      if (last >= 0xd800 && last <= 0xdbff) text = text.slice(0, -1);
    }
    // Text the buffer dropped (beyond its cap) is skipped: the slice starts later.
    this.#position = slice.from + text.length;
    if (!text) return false;
    this.#inFlight++;
    // The empty write is parsed just before the chunk, in the same slice of the emulator's (it
    // ends a slice only after the time of a real chunk): its callback marks when parsing of the
    // chunk starts, so the time measured is the emulator's alone, without the wait for its turn.
    let started = 0;
    this.#write('', () => {
      started = this.#now();
    });
    this.#write(text, () => {
      this.#learn(text.length, this.#now() - started);
      this.#inFlight--;
      if (this.#disposed) return;
      this.pump();
    });
    return true;
  }

  /**
   * Sizes the next chunk from how long this one took to parse: down to the new estimate at once
   * (a collection or a busy machine must not make the next slices long too), up by half at most
   * per chunk (one fast sample must not make a chunk that overruns a slice).
   */
  #learn(chars: number, ms: number): void {
    if (chars < MIN_SAMPLE_CHARS && chars < this.#chunk) return;
    const fitting = (chars / Math.max(ms, 0.25)) * this.#budget;
    const next = Math.min(fitting, this.#chunk * GROWTH);
    this.#chunk = Math.round(Math.min(MAX_CHUNK_CHARS, Math.max(MIN_CHUNK_CHARS, next)));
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
  #shown: boolean;
  #pump: OutputPump | null = null;

  constructor(read: OutputPumpOptions['read'], busy?: OutputPumpOptions['busy'], shown = true) {
    this.#read = read;
    this.#busy = busy;
    this.#shown = shown;
  }

  activate(terminal: Terminal): void {
    this.#pump = new OutputPump({
      read: this.#read,
      write: (text, parsed) => terminal.write(text, parsed),
      busy: this.#busy,
    });
    this.#pump.setShown(this.#shown);
  }

  get position(): number {
    return this.#pump?.position ?? 0;
  }

  pump(): void {
    this.#pump?.pump();
  }

  setShown(shown: boolean): void {
    this.#shown = shown;
    this.#pump?.setShown(shown);
  }

  dispose(): void {
    this.#pump?.dispose();
    this.#pump = null;
  }
}

// Flow control between a session's output buffer and its terminal: at most one batch is in the
// emulator at a time, a new one goes out on the animation frame after the previous one was parsed,
// so a flooding session neither blocks the page nor loses text the buffer still holds.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import type { OutputSlice } from '../../services/OutputBuffer';

/** Characters handed to the emulator per batch: small enough that parsing and drawing one batch
 * stays well under 100 ms on a loaded two-core machine (64 KiB did not). */
export const BATCH_CHARS = 32 * 1024;

export interface OutputPumpOptions {
  /** The session's output from an absolute position, at most `max` characters. */
  read: (from: number, max: number) => OutputSlice;
  /** Hands text to the emulator; `done` runs once it has been parsed. */
  write: (text: string, done: () => void) => void;
  schedule?: (run: () => void) => unknown;
  cancel?: (handle: unknown) => void;
  batch?: number;
}

export class OutputPump {
  #read: OutputPumpOptions['read'];
  #write: OutputPumpOptions['write'];
  #schedule: (run: () => void) => unknown;
  #cancel: (handle: unknown) => void;
  #batch: number;
  #position = 0;
  #frame: unknown = null;
  #writing = false;
  #disposed = false;

  constructor(options: OutputPumpOptions) {
    this.#read = options.read;
    this.#write = options.write;
    this.#schedule = options.schedule ?? ((run) => requestAnimationFrame(run));
    this.#cancel = options.cancel ?? ((h) => cancelAnimationFrame(h as number));
    this.#batch = options.batch ?? BATCH_CHARS;
  }

  /** Absolute position after the last character handed to the emulator. */
  get position(): number {
    return this.#position;
  }

  get busy(): boolean {
    return this.#writing || this.#frame !== null;
  }

  /** Output grew: writes what is new, starting on the next frame unless a batch is still out. */
  pump(): void {
    if (this.#disposed || this.#writing || this.#frame !== null) return;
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
    const slice = this.#read(this.#position, this.#batch);
    let text = slice.text;
    // Never split a surrogate pair between two batches.
    if (text.length > 1) {
      const last = text.charCodeAt(text.length - 1);
      if (last >= 0xd800 && last <= 0xdbff && text.length === this.#batch) text = text.slice(0, -1);
    }
    // Text the buffer dropped (beyond its cap) is skipped: the slice starts later.
    this.#position = slice.from + text.length;
    if (!text) return;
    this.#writing = true;
    this.#write(text, () => {
      this.#writing = false;
      this.pump();
    });
  }
}

/** The pump as a terminal add-on: writes through the terminal's parsed-callback. */
export class FlowControlAddon implements ITerminalAddon {
  #read: OutputPumpOptions['read'];
  #pump: OutputPump | null = null;

  constructor(read: OutputPumpOptions['read']) {
    this.#read = read;
  }

  activate(terminal: Terminal): void {
    this.#pump = new OutputPump({ read: this.#read, write: (text, done) => terminal.write(text, done) });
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

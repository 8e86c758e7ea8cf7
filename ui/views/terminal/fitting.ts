// Fitting: on the next animation frame the grid is fitted to its element, the session's pseudo
// terminal resized to match, and the terminal focused when asked.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';

export class FittingAddon implements ITerminalAddon {
  #fit = new FitAddon();
  #terminal: Terminal | null = null;
  #resized: (cols: number, rows: number) => void;
  #frames = new Set<number>();

  constructor(resized: (cols: number, rows: number) => void) {
    this.#resized = resized;
  }

  activate(terminal: Terminal): void {
    this.#terminal = terminal;
    terminal.loadAddon(this.#fit);
  }

  /** Several fits in one frame each send a resize. */
  fit(focus: boolean): void {
    const frame = requestAnimationFrame(() => {
      this.#frames.delete(frame);
      const terminal = this.#terminal;
      if (!terminal) return;
      try {
        this.#fit.fit();
      } catch {
        // An element without a size (a hidden dock) keeps the grid as it is.
      }
      this.#resized(terminal.cols, terminal.rows);
      if (focus) terminal.focus();
    });
    this.#frames.add(frame);
  }

  dispose(): void {
    for (const f of this.#frames) cancelAnimationFrame(f);
    this.#frames.clear();
    this.#terminal = null;
  }
}

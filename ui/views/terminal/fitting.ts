// Fitting: on the next animation frame the grid is fitted to its element, the session's pseudo
// terminal resized to match, and the terminal focused when asked and the focus is free to take.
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
      if (focus && mayTakeFocus(terminal.element)) terminal.focus();
    });
    this.#frames.add(frame);
  }

  dispose(): void {
    for (const f of this.#frames) cancelAnimationFrame(f);
    this.#frames.clear();
    this.#terminal = null;
  }
}

/**
 * Whether a terminal that comes to the front may take the focus. It comes a moment after what
 * brought it (a Start answers after a round trip to the core): meanwhile the user may have moved
 * on to a field, whose keys would then go to the program, or a dialog may have opened, whose
 * focus must stay inside it. From another terminal (a tab switch) or from a button it may.
 */
export function mayTakeFocus(own: Element | undefined, active: Element | null = document.activeElement): boolean {
  if (!active || active === document.body || own?.contains(active) || active.closest('.xterm')) return true;
  if (active.closest('dialog, [role=dialog], [role=alertdialog]')) return false;
  const html = active as HTMLElement;
  return !(html.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(html.tagName));
}

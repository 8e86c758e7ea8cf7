// Searching one terminal: next or previous match with incremental highlighting, and clearing it
// (the highlighted matches and the selection a found match leaves).
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import { SearchAddon } from '@xterm/addon-search';

const DECORATIONS = {
  matchBackground: '#5b595c',
  activeMatchBackground: '#ffd866',
  matchOverviewRuler: '#5b595c',
  activeMatchColorOverviewRuler: '#ffd866',
};

export class SearchingAddon implements ITerminalAddon {
  #search = new SearchAddon();
  #terminal: Terminal | null = null;
  /** Whether a match was found since the last clear: xterm selects the match it finds. */
  #selected = false;

  activate(terminal: Terminal): void {
    this.#terminal = terminal;
    terminal.loadAddon(this.#search);
  }

  /** A blank query clears the highlighting instead of searching. */
  find(query: string, backwards = false, incremental = false): boolean {
    const q = query.trim();
    if (!q) {
      this.clear();
      return false;
    }
    const options = { incremental, decorations: DECORATIONS };
    const found = backwards ? this.#search.findPrevious(q, options) : this.#search.findNext(q, options);
    this.#selected ||= found;
    return found;
  }

  clear(): void {
    this.#search.clearDecorations();
    if (this.#selected) this.#terminal?.clearSelection();
    this.#selected = false;
  }

  dispose(): void {
    this.#search.dispose();
    this.#terminal = null;
  }
}

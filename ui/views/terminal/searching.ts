// Searching one terminal: next or previous match with incremental highlighting, and clearing it.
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

  activate(terminal: Terminal): void {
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
    return backwards ? this.#search.findPrevious(q, options) : this.#search.findNext(q, options);
  }

  clear(): void {
    this.#search.clearDecorations();
  }

  dispose(): void {
    this.#search.dispose();
  }
}

// Copy and paste of one terminal through the page's clipboard (the keys are the key filter's, the
// context menu is the view's). Ctrl+Shift+V is left to the browser's own paste first, which needs no
// permission and reaches xterm as a paste event; where the browser has no such key (it pastes
// nothing), the clipboard is read instead.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import type { TextClipboard } from '../../services/context';
import type { ClipboardActions } from './keyFilter';

export class ClipboardAddon implements ITerminalAddon, ClipboardActions {
  #terminal: Terminal | null = null;
  #clipboard: TextClipboard;
  #failed: (error: unknown) => void;
  #element: HTMLElement;
  #pasted = false;
  #onPaste = () => (this.#pasted = true);

  /** `element` holds the terminal; paste events pass through it on their way to xterm. */
  constructor(element: HTMLElement, clipboard: TextClipboard, failed: (error: unknown) => void) {
    this.#element = element;
    this.#clipboard = clipboard;
    this.#failed = failed;
    element.addEventListener('paste', this.#onPaste, true);
  }

  activate(terminal: Terminal): void {
    this.#terminal = terminal;
  }

  hasSelection(): boolean {
    return this.#terminal?.hasSelection() ?? false;
  }

  copy(clear: boolean): void {
    const terminal = this.#terminal;
    const text = terminal?.getSelection() ?? '';
    if (!terminal || !text) return;
    this.#clipboard.writeText(text).catch(this.#failed);
    if (clear) terminal.clearSelection();
  }

  paste(): void {
    this.#pasted = false;
    // The browser's own paste, if any, has run by the time this task does.
    setTimeout(() => {
      if (!this.#pasted) void this.pasteFromClipboard();
    });
  }

  async pasteFromClipboard(): Promise<void> {
    try {
      const text = await this.#clipboard.readText();
      if (text) this.#terminal?.paste(text);
    } catch (e) {
      this.#failed(e);
    }
  }

  selectAll(): void {
    this.#terminal?.selectAll();
  }

  dispose(): void {
    this.#element.removeEventListener('paste', this.#onPaste, true);
    this.#terminal = null;
  }
}

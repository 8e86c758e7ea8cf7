// Copy and paste of one terminal through the page's clipboard (the keys are the key filter's, the
// context menu is the view's). Ctrl+Shift+V is left to the browser's own paste first, which needs no
// permission and reaches xterm as a paste event; where the browser has no such key (it pastes
// nothing), the clipboard is read instead. Keys typed while a paste is on its way follow the pasted
// text (`inOrder`): the clipboard is read asynchronously, and an Enter pressed right after Paste
// would otherwise reach the shell before the text it was meant to run.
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
  #holds = 0; // pastes on their way
  #held: (() => void)[] = [];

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

  /** Runs `send` (the terminal's input) now, or after the pastes on their way. */
  inOrder(send: () => void): void {
    if (this.#holds > 0) this.#held.push(send);
    else send();
  }

  paste(): void {
    this.#pasted = false;
    this.#holds++;
    // The browser's own paste, if any, has run by the time this task does (its text waits in
    // order with the keys).
    setTimeout(() => {
      if (this.#pasted) this.#release();
      else void this.pasteFromClipboard().finally(() => this.#release());
    });
  }

  async pasteFromClipboard(): Promise<void> {
    this.#holds++;
    try {
      const text = await this.#clipboard.readText();
      if (text) {
        // Ahead of every key typed since the paste was asked for.
        const holds = this.#holds;
        this.#holds = 0;
        try {
          this.#terminal?.paste(text);
        } finally {
          this.#holds = holds;
        }
      }
    } catch (e) {
      this.#failed(e);
    } finally {
      this.#release();
    }
  }

  #release(): void {
    if (--this.#holds > 0) return;
    const held = this.#held;
    this.#held = [];
    for (const send of held) send();
  }

  selectAll(): void {
    this.#terminal?.selectAll();
  }

  dispose(): void {
    this.#element.removeEventListener('paste', this.#onPaste, true);
    this.#terminal = null;
    this.#held = [];
  }
}

// The key filter: which key-downs the terminal leaves to the page (Ctrl/Cmd with F, backquote or K),
// which are the clipboard's (Ctrl+Shift+C and Ctrl+Shift+V; Ctrl+C while text is selected), and the
// rest, which go to the shell.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';

export type KeyLike = Pick<KeyboardEvent, 'type' | 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

export type KeyAction = 'page' | 'copy' | 'paste' | 'terminal';

/** True for the key-downs that belong to the main view, not to the terminal. */
export function isPageShortcut(ev: KeyLike): boolean {
  if (ev.type !== 'keydown') return false;
  if (!(ev.ctrlKey || ev.metaKey) || ev.altKey || ev.shiftKey) return false;
  const key = ev.key.toLowerCase();
  return key === 'f' || key === 'k' || key === '`' || ev.code === 'Backquote';
}

/**
 * What a key press in the terminal does. Ctrl+C copies only while text is selected; without a
 * selection it is the shell's interrupt, as in the terminals developers use.
 */
export function keyAction(ev: KeyLike, hasSelection: boolean): KeyAction {
  if (isPageShortcut(ev)) return 'page';
  if (ev.type !== 'keydown' || !ev.ctrlKey || ev.metaKey || ev.altKey) return 'terminal';
  const key = ev.key.toLowerCase();
  if (ev.shiftKey && key === 'c') return 'copy';
  if (ev.shiftKey && key === 'v') return 'paste';
  if (!ev.shiftKey && key === 'c' && hasSelection) return 'copy';
  return 'terminal';
}

export interface ClipboardActions {
  /** Copies the terminal's selection; `clear` also clears the selection afterwards. */
  copy(clear: boolean): void;
  /** Pastes for a Ctrl+Shift+V whose key-down is still under way. */
  paste(): void;
}

export class KeyFilterAddon implements ITerminalAddon {
  #clipboard: ClipboardActions;

  constructor(clipboard: ClipboardActions) {
    this.#clipboard = clipboard;
  }

  activate(terminal: Terminal): void {
    // Returning false leaves the event to the page: the terminal neither handles nor cancels it.
    terminal.attachCustomKeyEventHandler((ev) => {
      const action = keyAction(ev, terminal.hasSelection());
      if (action === 'copy') {
        ev.preventDefault();
        this.#clipboard.copy(!ev.shiftKey);
      } else if (action === 'paste') {
        this.#clipboard.paste();
      }
      return action === 'terminal';
    });
  }

  dispose(): void {}
}

// The key filter: Ctrl/Cmd with F, backquote or K goes to the page's shortcuts instead of the shell.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';

export type KeyLike = Pick<KeyboardEvent, 'type' | 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

/** True for the key-downs that belong to the main view, not to the terminal. */
export function isPageShortcut(ev: KeyLike): boolean {
  if (ev.type !== 'keydown') return false;
  if (!(ev.ctrlKey || ev.metaKey) || ev.altKey || ev.shiftKey) return false;
  const key = ev.key.toLowerCase();
  return key === 'f' || key === 'k' || key === '`' || ev.code === 'Backquote';
}

export class KeyFilterAddon implements ITerminalAddon {
  activate(terminal: Terminal): void {
    // Returning false leaves the event to the page: the terminal neither handles nor cancels it.
    terminal.attachCustomKeyEventHandler((ev) => !isPageShortcut(ev));
  }

  dispose(): void {}
}

// Which renderer the terminals draw with: "orlesk-terminal-renderer" in local storage. Automatic
// (the default) draws with WebGL only where a GPU does the drawing; WebGL and DOM force one.
import { pageStorage, readKey, writeKey, type KeyValueStorage } from './preferences';

export type TerminalRenderer = 'auto' | 'webgl' | 'dom';
export const TERMINAL_RENDERER_KEY = 'orlesk-terminal-renderer';
export const TERMINAL_RENDERERS: readonly { value: TerminalRenderer; label: string }[] = [
  { value: 'auto', label: 'Automatic' },
  { value: 'webgl', label: 'WebGL' },
  { value: 'dom', label: 'DOM' },
];

function parse(value: string | null): TerminalRenderer {
  return value === 'webgl' || value === 'dom' ? value : 'auto';
}

export class TerminalRendererSetting {
  #choice = $state<TerminalRenderer>('auto');
  #storage: KeyValueStorage | undefined;

  constructor(storage: KeyValueStorage | undefined = pageStorage()) {
    this.#storage = storage;
    this.#choice = parse(readKey(storage, TERMINAL_RENDERER_KEY));
  }

  get choice(): TerminalRenderer {
    return this.#choice;
  }

  set(choice: TerminalRenderer): void {
    this.#choice = parse(choice);
    writeKey(this.#storage, TERMINAL_RENDERER_KEY, this.#choice);
  }
}

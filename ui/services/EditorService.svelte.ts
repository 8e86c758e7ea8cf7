// The editor command that "Open in editor" runs: "orlesk-editor" in local storage, "code" by default.
import type { Bridge } from './bridge';
import { pageStorage, readKey, writeKey, type KeyValueStorage } from './preferences';

export const EDITOR_KEY = 'orlesk-editor';
export const DEFAULT_EDITOR = 'code';
export const EDITOR_PRESETS = [
  { label: 'VS Code', command: 'code' },
  { label: 'Cursor', command: 'cursor' },
  { label: 'Zed', command: 'zed' },
  { label: 'Windsurf', command: 'windsurf' },
] as const;
export const CUSTOM_EDITOR = 'Custom';

/** The preset whose command is the trimmed field text, else "Custom". */
export function editorPresetFor(text: string): string {
  const command = text.trim();
  return EDITOR_PRESETS.find((p) => p.command === command)?.label ?? CUSTOM_EDITOR;
}

export class EditorService {
  #command = $state(DEFAULT_EDITOR);
  #storage: KeyValueStorage | undefined;
  #bridge: Bridge | undefined;

  constructor(storage: KeyValueStorage | undefined = pageStorage(), bridge?: Bridge) {
    this.#storage = storage;
    this.#bridge = bridge;
    this.#command = readKey(storage, EDITOR_KEY)?.trim() || DEFAULT_EDITOR;
  }

  get command(): string {
    return this.#command;
  }

  set(command: string): void {
    this.#command = command.trim() || DEFAULT_EDITOR;
    writeKey(this.#storage, EDITOR_KEY, this.#command);
  }

  /** The settings field: each change stores its trimmed text, except an empty one, which stores nothing. */
  applyField(text: string): void {
    if (text.trim()) this.set(text);
  }

  /** Opens the folder with the editor command; the core's error string reaches the caller. */
  async open(path: string): Promise<void> {
    if (!this.#bridge) throw new Error('No editor can be opened here');
    await this.#bridge.invoke('open_in_editor', { path, command: this.#command });
  }
}

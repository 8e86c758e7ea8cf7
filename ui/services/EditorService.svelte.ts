// The editor command that "Open in editor" runs: "orlesk-editor" in local storage, "code" by default.
import { pageStorage, readKey, writeKey, type KeyValueStorage } from './preferences';

export const EDITOR_KEY = 'orlesk-editor';
export const DEFAULT_EDITOR = 'code';
export const EDITOR_PRESETS = [
  { label: 'VS Code', command: 'code' },
  { label: 'Cursor', command: 'cursor' },
  { label: 'Zed', command: 'zed' },
  { label: 'Windsurf', command: 'windsurf' },
] as const;

export class EditorService {
  #command = $state(DEFAULT_EDITOR);
  #storage: KeyValueStorage | undefined;

  constructor(storage: KeyValueStorage | undefined = pageStorage()) {
    this.#storage = storage;
    this.#command = readKey(storage, EDITOR_KEY)?.trim() || DEFAULT_EDITOR;
  }

  get command(): string {
    return this.#command;
  }

  set(command: string): void {
    this.#command = command.trim() || DEFAULT_EDITOR;
    writeKey(this.#storage, EDITOR_KEY, this.#command);
  }
}

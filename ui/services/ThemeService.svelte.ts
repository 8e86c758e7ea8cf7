// The colour theme: read once from "orlesk-theme", applied as data-theme on the root element.
import { pageStorage, readKey, writeKey, type KeyValueStorage } from './preferences';

export type Theme = 'light' | 'dark';
export const THEME_KEY = 'orlesk-theme';

export class ThemeService {
  #theme = $state<Theme>('dark');
  #storage: KeyValueStorage | undefined;
  #root: HTMLElement | undefined;

  constructor(storage: KeyValueStorage | undefined = pageStorage(), root: HTMLElement | undefined = globalThis.document?.documentElement) {
    this.#storage = storage;
    this.#root = root;
    this.#theme = readKey(storage, THEME_KEY) === 'light' ? 'light' : 'dark';
    this.#root?.setAttribute('data-theme', this.#theme);
  }

  get theme(): Theme {
    return this.#theme;
  }

  set(theme: Theme): void {
    this.#theme = theme === 'light' ? 'light' : 'dark';
    this.#root?.setAttribute('data-theme', this.#theme);
    writeKey(this.#storage, THEME_KEY, this.#theme);
  }
}

// Persistence of the workspace list: one value under "workspaces_list" in the store file
// "workspaces.bin", written whole and saved at once on every change.
import type { Bridge } from './bridge';
import type { Workspace } from './types';

export const STORE_FILE = 'workspaces.bin';
export const STORE_KEY = 'workspaces_list';

export class WorkspaceStoreService {
  #bridge: Bridge;
  #opened: Promise<unknown> | null = null;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  #open(): Promise<unknown> {
    if (!this.#opened) {
      this.#opened = this.#bridge.invoke('plugin:store|load', { store: STORE_FILE });
      this.#opened.catch(() => (this.#opened = null));
    }
    return this.#opened;
  }

  async getWorkspaces(): Promise<Workspace[]> {
    await this.#open();
    const value = await this.#bridge.invoke<unknown>('plugin:store|get', { store: STORE_FILE, key: STORE_KEY });
    if (value === null || value === undefined) return [];
    if (!Array.isArray(value)) throw new Error('The stored workspace list is not a list');
    return value as Workspace[];
  }

  async saveWorkspaces(list: Workspace[]): Promise<void> {
    await this.#open();
    await this.#bridge.invoke('plugin:store|set', { store: STORE_FILE, key: STORE_KEY, value: list });
    await this.#bridge.invoke('plugin:store|save', { store: STORE_FILE });
  }
}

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

  /**
   * The stored list. The read goes out together with the opening of the store rather than
   * after its answer, so that the first view waits for one round trip, not two: the core
   * opens a store on any first operation, so the read finds the same store either way, and a
   * store that cannot be opened fails both.
   */
  async getWorkspaces(): Promise<Workspace[]> {
    const [, value] = await Promise.all([
      this.#open(),
      this.#bridge.invoke<unknown>('plugin:store|get', { store: STORE_FILE, key: STORE_KEY }),
    ]);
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

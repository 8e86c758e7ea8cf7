// Folder and file choosing: the host's native dialog where it has one, otherwise the page's own
// picker, which a view renders while `request` is set and answers with `choose` or `cancel`.
import type { Bridge } from './bridge';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory: boolean;
  multiple: boolean;
  title: string;
  filters?: DialogFilter[];
}

export interface FolderListing {
  path: string;
  parent: string | null;
  folders: string[];
  files: string[];
}

export interface PickerRequest {
  options: OpenDialogOptions;
  resolve: (path: string | null) => void;
}

export class DialogService {
  #request = $state<PickerRequest | null>(null);
  #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  /** The page's own picker request being shown, if any. */
  get request(): PickerRequest | null {
    return this.#request;
  }

  /** One chosen path, or null when cancelled or when the answer is anything but one path. */
  async open(options: OpenDialogOptions): Promise<string | null> {
    const answer = await this.#bridge.invoke<unknown>('plugin:dialog|open', { ...options });
    if (typeof answer === 'string') return answer;
    if (answer && typeof answer === 'object' && (answer as { unavailable?: boolean }).unavailable === true) {
      return this.#askPage(options);
    }
    return null;
  }

  listFolders(path: string, extensions?: string[]): Promise<FolderListing> {
    return this.#bridge.invoke<FolderListing>('plugin:fs|list_folders', extensions ? { path, extensions } : { path });
  }

  choose(path: string): void {
    const request = this.#request;
    this.#request = null;
    request?.resolve(path);
  }

  cancel(): void {
    const request = this.#request;
    this.#request = null;
    request?.resolve(null);
  }

  #askPage(options: OpenDialogOptions): Promise<string | null> {
    this.#request?.resolve(null);
    return new Promise((resolve) => {
      this.#request = { options, resolve };
    });
  }
}

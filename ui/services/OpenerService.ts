// Opens web and mail addresses outside the page through the bridge's opener: the system's default
// handler with a core, a new browser tab in preview mode.
import type { Bridge } from './bridge';

export class OpenerService {
  #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  /** Only http, https and mailto addresses are opened; a failure reaches the caller. */
  async openUrl(url: string): Promise<void> {
    if (!/^(https?:\/\/|mailto:)/i.test(url)) return;
    await this.#bridge.invoke('plugin:opener|open_url', { url });
  }
}

// Opens web and mail addresses outside the page: the host's opener (the system's default handler)
// in host mode, a new browser tab in preview mode.
import type { Bridge } from './bridge';

export class OpenerService {
  #bridge: Bridge;
  #host: boolean;
  #open: (url: string) => void;

  constructor(bridge: Bridge, host: boolean, open: (url: string) => void = (url) => void window.open(url, '_blank', 'noopener')) {
    this.#bridge = bridge;
    this.#host = host;
    this.#open = open;
  }

  /** Only http, https and mailto addresses are opened; a failure reaches the caller. */
  async openUrl(url: string): Promise<void> {
    if (!/^(https?:\/\/|mailto:)/i.test(url)) return;
    if (this.#host) await this.#bridge.invoke('plugin:opener|open_url', { url });
    else this.#open(url);
  }
}

// Answers the host's request to open a window: a browser popup by label, or the system browser
// through the opener when the popup is refused.
import type { Bridge, Unlisten } from './bridge';

export interface WindowRequest {
  label: string;
  title?: string;
  url: string;
  width?: number;
  height?: number;
}

export function installWindowOpener(bridge: Bridge, open: typeof window.open = (...a) => window.open(...a)): Unlisten {
  return bridge.listen('plugin:window|open', (request: WindowRequest) => {
    if (!request || typeof request.url !== 'string') return;
    const features = `popup,width=${Math.round(request.width ?? 1000)},height=${Math.round(request.height ?? 760)}`;
    let opened: Window | null = null;
    try {
      opened = open(request.url, String(request.label ?? '_blank'), features);
    } catch {
      opened = null;
    }
    if (!opened) bridge.invoke('plugin:opener|open_url', { url: request.url }).catch((e) => console.error(e));
  });
}

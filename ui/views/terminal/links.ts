// The link provider: web and local addresses in a buffer line, opened only with Ctrl or Cmd held.
import type { IDisposable, ILink, ITerminalAddon, Terminal } from '@xterm/xterm';

export interface FoundLink {
  /** Index of the first character in the line (0-based). */
  start: number;
  text: string;
  target: string;
}

const LINK = /https?:\/\/[^\s<>"']+|(?:localhost|127\.0\.0\.1):\d{2,5}(?:\/[^\s<>"']*)?/g;
const TRAILING = /[.,;:)]+$/;

export function findLinks(line: string): FoundLink[] {
  const found: FoundLink[] = [];
  for (const match of line.matchAll(LINK)) {
    const text = match[0].replace(TRAILING, '');
    if (!text) continue;
    found.push({ start: match.index!, text, target: text.startsWith('http') ? text : `http://${text}` });
  }
  return found;
}

/** What a click on a link does: open only with Ctrl or Cmd held and only web addresses. */
export function shouldOpen(ev: Pick<MouseEvent, 'ctrlKey' | 'metaKey'>, target: string): boolean {
  return (ev.ctrlKey || ev.metaKey) && /^https?:\/\//i.test(target);
}

export class LinkAddon implements ITerminalAddon {
  #open: (url: string) => void;
  #registration: IDisposable | null = null;

  constructor(open: (url: string) => void) {
    this.#open = open;
  }

  activate(terminal: Terminal): void {
    this.#registration = terminal.registerLinkProvider({
      provideLinks: (y, callback) => {
        const line = terminal.buffer.active.getLine(y - 1)?.translateToString(true) ?? '';
        const links: ILink[] = findLinks(line).map((l) => ({
          range: { start: { x: l.start + 1, y }, end: { x: l.start + l.text.length, y } },
          text: l.text,
          decorations: { pointerCursor: true, underline: true },
          activate: (ev) => {
            if (shouldOpen(ev, l.target)) this.#open(l.target);
          },
        }));
        callback(links.length ? links : undefined);
      },
    });
  }

  dispose(): void {
    this.#registration?.dispose();
    this.#registration = null;
  }
}

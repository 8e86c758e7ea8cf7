// The keyboard behaviour every dialog shares, as one action on the dialog element:
// - focus moves in when it opens: to the element marked data-autofocus, else the first control of
//   the body, else of the footer, else the first control at all (the close button);
// - Tab and Shift+Tab stay inside, also when the focus was lost to the page;
// - Escape runs `escape` of the newest dialog only;
// - a control that goes away or is disabled while it has the focus hands it back to the dialog;
// - when the dialog closes, the focus returns to the element that had it when the dialog opened
//   (else to the newest dialog still open, else to the page's main region).

const FOCUSABLE = [
  'a[href]', 'button:not([disabled])', 'input:not([disabled]):not([type=hidden])', 'select:not([disabled])',
  'textarea:not([disabled])', 'summary', '[tabindex]:not([tabindex="-1"])',
].join(', ');

export interface ModalOptions {
  /** What Escape does; nothing when absent. */
  escape?: () => void;
  /** The element that had the focus when the dialog was asked for (read before anything moved it). */
  opener?: Element | null;
}

/** The dialogs on screen, oldest first: keys belong to the newest one only. */
const open: HTMLElement[] = [];

function isShown(el: HTMLElement): boolean {
  return el.getClientRects().length > 0 && !el.closest('[inert]');
}

/** The focusable elements of `root` in document order, hidden ones left out. */
function focusables(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(isShown);
}

/** Where the focus goes in a dialog: its named default, else its first control in the body, the footer, anywhere. */
function defaultFocus(dialog: HTMLElement): HTMLElement | null {
  const named = dialog.querySelector<HTMLElement>('[data-autofocus]');
  if (named && focusables(dialog).includes(named)) return named;
  for (const part of dialog.querySelectorAll<HTMLElement>('[data-dialog-part]')) {
    const first = focusables(part)[0];
    if (first) return first;
  }
  return focusables(dialog)[0] ?? null;
}

function lost(): boolean {
  return !document.activeElement || document.activeElement === document.body;
}

export function modal(node: HTMLElement, options: ModalOptions = {}) {
  let escape = options.escape;
  const opener = options.opener ?? document.activeElement;
  open.push(node);

  const newest = () => open[open.length - 1] === node;

  function focusIn() {
    if (!node.contains(document.activeElement)) (defaultFocus(node) ?? node).focus();
  }

  function onKey(ev: KeyboardEvent) {
    if (!newest() || ev.defaultPrevented) return;
    if (ev.key === 'Escape') {
      if (!escape) return;
      ev.preventDefault();
      escape();
    } else if (ev.key === 'Tab' && !ev.altKey && !ev.ctrlKey && !ev.metaKey) {
      const items = focusables(node);
      const active = document.activeElement as HTMLElement | null;
      const at = active ? items.indexOf(active) : -1;
      if (items.length === 0) {
        ev.preventDefault();
        node.focus();
      } else if (at < 0) {
        ev.preventDefault();
        (ev.shiftKey ? items[items.length - 1] : items[0]).focus();
      } else if (ev.shiftKey && at === 0) {
        ev.preventDefault();
        items[items.length - 1].focus();
      } else if (!ev.shiftKey && at === items.length - 1) {
        ev.preventDefault();
        items[0].focus();
      }
    }
  }

  // A focused control removed or disabled leaves the focus on the page body: give it back.
  const watcher = new MutationObserver(() => {
    if (newest() && lost()) focusIn();
  });
  watcher.observe(node, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled', 'hidden'] });

  document.addEventListener('keydown', onKey);
  // The dialog's own content is in place now; a component that focuses a field of its own when it
  // mounts may do so before or after this.
  focusIn();

  return {
    update(next: ModalOptions) {
      escape = next.escape;
    },
    destroy() {
      watcher.disconnect();
      document.removeEventListener('keydown', onKey);
      open.splice(open.indexOf(node), 1);
      const back = opener instanceof HTMLElement && opener.isConnected && opener !== document.body ? opener : null;
      const below = open[open.length - 1];
      if (back && (!below || below.contains(back))) back.focus();
      else if (below) (defaultFocus(below) ?? below).focus();
      else document.querySelector<HTMLElement>('main')?.focus();
    },
  };
}

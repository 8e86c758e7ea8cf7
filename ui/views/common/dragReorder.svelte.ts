// Drag to reorder with pointer events, shared by the project table and the terminal dock: the
// pointer is captured by the grip it went down on, the item under it (found by a data
// attribute) becomes the drop target, and releasing over another item reports the move.
// While a drag lasts its window's pointer events drive it too: in a virtual list the grip's row
// may scroll out of the drawn rows and be removed, and its capture and handlers go with it.
export class DragReorder {
  #dragging = $state<string | null>(null);
  #target = $state<string | null>(null);
  #attribute: string;
  #reorder: (movedId: string, targetId: string) => void;
  /** The element that holds the pointer capture, and how to stop listening to its window. */
  #grip: Element | null = null;
  #unlisten: (() => void) | null = null;

  /** `attribute` names the items' id attribute, for example "data-tab-id". */
  constructor(attribute: string, reorder: (movedId: string, targetId: string) => void) {
    this.#attribute = attribute;
    this.#reorder = reorder;
  }

  get draggingId(): string | null {
    return this.#dragging;
  }

  get targetId(): string | null {
    return this.#target;
  }

  /** Starts dragging `id` on a primary-button press; answers whether it did. */
  start(ev: PointerEvent, id: string): boolean {
    if (ev.button !== 0) return false;
    this.#stopListening();
    const grip = ev.currentTarget as Element | null;
    grip?.setPointerCapture?.(ev.pointerId);
    this.#grip = grip;
    this.#dragging = id;
    this.#target = null;
    const win = grip?.ownerDocument?.defaultView ?? (typeof window === 'undefined' ? null : window);
    if (win) {
      const move = (e: PointerEvent) => this.move(e);
      const end = (e: PointerEvent) => this.end(e);
      const cancel = (e: PointerEvent) => this.cancel(e);
      win.addEventListener('pointermove', move);
      win.addEventListener('pointerup', end);
      win.addEventListener('pointercancel', cancel);
      this.#unlisten = () => {
        win.removeEventListener('pointermove', move);
        win.removeEventListener('pointerup', end);
        win.removeEventListener('pointercancel', cancel);
      };
    }
    return true;
  }

  move(ev: PointerEvent): void {
    if (!this.#dragging) return;
    const item = document.elementFromPoint(ev.clientX, ev.clientY)?.closest(`[${this.#attribute}]`);
    const id = item?.getAttribute(this.#attribute);
    if (id && id !== this.#dragging) this.#target = id;
  }

  end(ev: PointerEvent): void {
    const [moved, target] = [this.#dragging, this.#target];
    this.cancel(ev);
    if (moved && target && moved !== target) this.#reorder(moved, target);
  }

  cancel(ev: PointerEvent): void {
    const grip = this.#grip;
    if (grip?.hasPointerCapture?.(ev.pointerId)) grip.releasePointerCapture(ev.pointerId);
    this.#grip = null;
    this.#stopListening();
    this.#dragging = this.#target = null;
  }

  #stopListening(): void {
    this.#unlisten?.();
    this.#unlisten = null;
  }
}

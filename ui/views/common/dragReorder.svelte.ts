// Drag to reorder with pointer events, shared by the project table and the terminal dock: the
// pointer is captured by the grip it went down on, the item under it (found by a data
// attribute) becomes the drop target, and releasing over another item reports the move.
export class DragReorder {
  #dragging = $state<string | null>(null);
  #target = $state<string | null>(null);
  #attribute: string;
  #reorder: (movedId: string, targetId: string) => void;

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
    (ev.currentTarget as Element | null)?.setPointerCapture?.(ev.pointerId);
    this.#dragging = id;
    this.#target = null;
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
    (ev.currentTarget as Element | null)?.releasePointerCapture?.(ev.pointerId);
    this.#dragging = this.#target = null;
  }
}

// Drag to reorder: which moves are reported, and that every end leaves no drag behind.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { JSDOM } from 'jsdom';
import { DragReorder } from './dragReorder.svelte';

const dom = new JSDOM('<ul><li data-tab-id="a"><span id="in-a"></span></li><li data-tab-id="b"></li><li></li></ul>');
const doc = dom.window.document;

/** A pointer event whose point lies on `element` (jsdom has no layout: elementFromPoint is stubbed). */
function over(element: Element | null, button = 0): PointerEvent {
  vi.stubGlobal('document', { elementFromPoint: () => element });
  return { button, pointerId: 1, clientX: 0, clientY: 0, currentTarget: null } as unknown as PointerEvent;
}

describe('DragReorder', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('reports the move onto another item, found from a child of it', () => {
    const moves: [string, string][] = [];
    const drag = new DragReorder('data-tab-id', (m, t) => moves.push([m, t]));
    expect(drag.start(over(null), 'b')).toBe(true);
    drag.move(over(doc.getElementById('in-a')));
    expect([drag.draggingId, drag.targetId]).toEqual(['b', 'a']);
    drag.move(over(doc.querySelector('li:not([data-tab-id])')));  // not an item: the target stays
    drag.end(over(null));
    expect(moves).toEqual([['b', 'a']]);
    expect([drag.draggingId, drag.targetId]).toEqual([null, null]);
  });

  it('reports nothing over the dragged item itself, after a cancel, or for other buttons', () => {
    const moves: [string, string][] = [];
    const drag = new DragReorder('data-tab-id', (m, t) => moves.push([m, t]));
    drag.start(over(null), 'a');
    drag.move(over(doc.getElementById('in-a')));
    drag.end(over(null));
    drag.start(over(null), 'a');
    drag.move(over(doc.querySelector('[data-tab-id="b"]')));
    drag.cancel(over(null));
    drag.end(over(null));
    expect(drag.start(over(null, 2), 'a')).toBe(false);
    drag.move(over(doc.querySelector('[data-tab-id="b"]')));
    drag.end(over(null));
    expect(moves).toEqual([]);
  });
});

describe('DragReorder when the grip leaves the page', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('finishes on the window once the grip is removed, and stops listening after the end', () => {
    // A virtual list removes a row that scrolls out of view: its grip and the grip's handlers go.
    const page = new JSDOM('<table><tr data-project-id="p1"><td><span id="grip"></span></td></tr><tr data-project-id="p2"><td id="cell"></td></tr></table>');
    const { window } = page;
    const grip = window.document.getElementById('grip')!;
    const moves: [string, string][] = [];
    const drag = new DragReorder('data-project-id', (m, t) => moves.push([m, t]));
    const at = (element: Element | null) => vi.stubGlobal('document', { elementFromPoint: () => element });
    const fire = (type: string) => window.dispatchEvent(Object.assign(new window.Event(type), { pointerId: 1, clientX: 0, clientY: 0 }));

    drag.start({ button: 0, pointerId: 1, currentTarget: grip } as unknown as PointerEvent, 'p1');
    grip.closest('tr')!.remove();
    at(window.document.getElementById('cell'));
    fire('pointermove');
    expect(drag.targetId).toBe('p2');
    fire('pointerup');
    expect(moves).toEqual([['p1', 'p2']]);
    expect([drag.draggingId, drag.targetId]).toEqual([null, null]);

    // After the end the window no longer drives a drag; a cancel from the window ends one too.
    fire('pointerup');
    drag.start({ button: 0, pointerId: 1, currentTarget: grip } as unknown as PointerEvent, 'p1');
    fire('pointercancel');
    expect(drag.draggingId).toBe(null);
    fire('pointermove');
    fire('pointerup');
    expect(moves).toEqual([['p1', 'p2']]);
  });
});

// Which key presses the terminal leaves to the page.
import { describe, expect, it } from 'vitest';
import { isPageShortcut, type KeyLike } from './keyFilter';

const key = (k: string, extra: Partial<KeyLike> = {}): KeyLike => ({
  type: 'keydown', key: k, code: '', ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...extra,
});

describe('isPageShortcut', () => {
  it.each([
    [key('f', { ctrlKey: true }), true],
    [key('F', { metaKey: true }), true],
    [key('k', { ctrlKey: true }), true],
    [key('`', { ctrlKey: true }), true],
    [key('Dead', { ctrlKey: true, code: 'Backquote' }), true],
    [key('f', { ctrlKey: true, shiftKey: true }), false],
    [key('k', { ctrlKey: true, altKey: true }), false],
    [key('c', { ctrlKey: true }), false], // Ctrl+C reaches the shell
    [key('f'), false],
    [key('f', { ctrlKey: true, type: 'keyup' }), false],
  ])('case %#', (ev, expected) => {
    expect(isPageShortcut(ev)).toBe(expected);
  });
});

// Which key presses the terminal leaves to the page, which are the clipboard's, which go to the shell.
import { describe, expect, it } from 'vitest';
import { isPageShortcut, keyAction, type KeyLike } from './keyFilter';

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

describe('keyAction', () => {
  it.each([
    ['Ctrl+Shift+C copies', key('C', { ctrlKey: true, shiftKey: true }), false, 'copy'],
    ['Ctrl+Shift+V pastes', key('V', { ctrlKey: true, shiftKey: true }), false, 'paste'],
    ['Ctrl+C copies a selection', key('c', { ctrlKey: true }), true, 'copy'],
    ['Ctrl+C without a selection interrupts', key('c', { ctrlKey: true }), false, 'terminal'],
    ['Ctrl+V is the shell\'s literal next', key('v', { ctrlKey: true }), true, 'terminal'],
    ['Ctrl+Alt+C goes to the shell', key('c', { ctrlKey: true, altKey: true }), true, 'terminal'],
    ['Cmd+C is the browser\'s own copy', key('c', { metaKey: true }), true, 'terminal'],
    ['the key-up of a copy goes to xterm', key('c', { ctrlKey: true, type: 'keyup' }), true, 'terminal'],
    ['Ctrl+F is the page\'s', key('f', { ctrlKey: true }), true, 'page'],
  ])('%s', (_, ev, selection, expected) => {
    expect(keyAction(ev, selection)).toBe(expected);
  });
});

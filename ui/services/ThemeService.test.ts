// Theme and editor preferences: stored values, defaults and storage failures.
import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { ThemeService } from './ThemeService.svelte';
import { EditorService, editorPresetFor } from './EditorService.svelte';
import { ScriptedBridge } from './testing';
import type { KeyValueStorage } from './preferences';

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return { data, getItem: (k) => (k in data ? data[k] : null), setItem: (k, v) => void (data[k] = v) };
}
const broken: KeyValueStorage = {
  getItem: () => {
    throw new Error('denied');
  },
  setItem: () => {
    throw new Error('full');
  },
};
const root = () => new JSDOM('<!doctype html><html></html>').window.document.documentElement;

describe('ThemeService', () => {
  it.each([
    ['light', 'light'],
    ['Light', 'dark'],
    ['dark', 'dark'],
    [undefined, 'dark'],
  ])('stored %s starts %s and sets data-theme', (stored, expected) => {
    const el = root();
    const s = new ThemeService(memoryStorage(stored ? { 'orlesk-theme': stored } : {}), el);
    expect(s.theme).toBe(expected);
    expect(el.getAttribute('data-theme')).toBe(expected);
  });

  it('set changes the attribute and stores the value; broken storage is ignored', () => {
    const el = root();
    const storage = memoryStorage();
    const s = new ThemeService(storage, el);
    s.set('light');
    expect([s.theme, el.getAttribute('data-theme'), storage.data['orlesk-theme']]).toEqual(['light', 'light', 'light']);
    const b = new ThemeService(broken, el);
    expect(b.theme).toBe('dark');
    b.set('light');
    expect(b.theme).toBe('light');
  });
});

describe('EditorService', () => {
  it.each([
    [undefined, 'code'],
    ['  zed  ', 'zed'],
    ['   ', 'code'],
  ])('stored %j reads as %s', (stored, expected) => {
    expect(new EditorService(memoryStorage(stored !== undefined ? { 'orlesk-editor': stored } : {})).command).toBe(expected);
  });

  it('set trims and turns blanks into "code"', () => {
    const storage = memoryStorage();
    const s = new EditorService(storage);
    s.set('  cursor ');
    expect(storage.data['orlesk-editor']).toBe('cursor');
    s.set('    ');
    expect([s.command, storage.data['orlesk-editor']]).toEqual(['code', 'code']);
    expect(new EditorService(broken).command).toBe('code');
  });

  it.each([
    ['cursor ', 'Cursor'],
    ['  code', 'VS Code'],
    ['code -n', 'Custom'],
    ['Zed', 'Custom'],
    ['', 'Custom'],
  ])('the field %j selects %s', (text, label) => {
    expect(editorPresetFor(text)).toBe(label);
  });

  it('the settings field stores its trimmed text at once, and nothing while it is empty', () => {
    const storage = memoryStorage({ 'orlesk-editor': 'zed' });
    const s = new EditorService(storage);
    s.applyField('cursor ');
    expect([s.command, storage.data['orlesk-editor']]).toEqual(['cursor', 'cursor']);
    s.applyField('  ');
    expect([s.command, storage.data['orlesk-editor']]).toEqual(['cursor', 'cursor']);
  });

  it('opens a folder with the current command', async () => {
    const core = new ScriptedBridge(() => null);
    const s = new EditorService(memoryStorage({ 'orlesk-editor': 'code -n' }), core);
    await s.open('/src/web');
    expect(core.log).toEqual([{ cmd: 'open_in_editor', args: { path: '/src/web', command: 'code -n' } }]);
  });
});

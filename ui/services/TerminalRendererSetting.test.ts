// The terminal renderer preference: stored, read back, unknown values read as automatic.
import { describe, expect, it } from 'vitest';
import { TERMINAL_RENDERER_KEY, TerminalRendererSetting } from './TerminalRendererSetting.svelte';

function storage(initial?: string) {
  const map = new Map<string, string>(initial === undefined ? [] : [[TERMINAL_RENDERER_KEY, initial]]);
  return { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), map };
}

describe('TerminalRendererSetting', () => {
  it.each([
    [undefined, 'auto'],
    ['webgl', 'webgl'],
    ['dom', 'dom'],
    ['canvas', 'auto'],
  ])('reads %s as %s', (stored, choice) => {
    expect(new TerminalRendererSetting(storage(stored)).choice).toBe(choice);
  });

  it('stores a choice so that the next page reads it', () => {
    const s = storage();
    new TerminalRendererSetting(s).set('dom');
    expect(new TerminalRendererSetting(s).choice).toBe('dom');
  });
});

// Copy and paste of a terminal: the selection to the clipboard, the browser's own paste first and
// the clipboard read only where the browser pasted nothing, failures recorded.
import { describe, expect, it, vi } from 'vitest';
import type { Terminal } from '@xterm/xterm';
import { ClipboardAddon } from './clipboard';

function setup({ selection = '', clipboardText = 'from clipboard', refuse = false } = {}) {
  const element = new EventTarget() as unknown as HTMLElement;
  const pasted: string[] = [];
  let selected = selection;
  const terminal = {
    hasSelection: () => selected !== '',
    getSelection: () => selected,
    clearSelection: () => (selected = ''),
    paste: (text: string) => pasted.push(text),
    selectAll: () => (selected = 'everything'),
  } as unknown as Terminal;
  const written: string[] = [];
  const failures: unknown[] = [];
  const clipboard = {
    writeText: async (text: string) => {
      if (refuse) throw new Error('write refused');
      written.push(text);
    },
    readText: vi.fn(async () => {
      if (refuse) throw new Error('read refused');
      return clipboardText;
    }),
  };
  const addon = new ClipboardAddon(element, clipboard, (e) => failures.push(e));
  addon.activate(terminal);
  return { addon, element, pasted, written, failures, clipboard, selection: () => selected };
}

const nextTask = () => new Promise((r) => setTimeout(r, 0));

describe('ClipboardAddon', () => {
  it.each([
    ['keeps the selection', false, 'npm run dev'],
    ['clears the selection when asked', true, ''],
  ])('copy writes the selection and %s', async (_, clear, left) => {
    const t = setup({ selection: 'npm run dev' });
    t.addon.copy(clear);
    await nextTask();
    expect(t.written).toEqual(['npm run dev']);
    expect(t.selection()).toBe(left);
  });

  it('copy without a selection writes nothing', async () => {
    const t = setup();
    t.addon.copy(true);
    await nextTask();
    expect(t.written).toEqual([]);
  });

  it("paste leaves it to the browser's own paste when one happens", async () => {
    const t = setup();
    t.addon.paste();
    t.element.dispatchEvent(new Event('paste'));
    await nextTask();
    expect(t.clipboard.readText).not.toHaveBeenCalled();
    expect(t.pasted).toEqual([]);
  });

  it('paste reads the clipboard where the browser pasted nothing', async () => {
    const t = setup();
    t.addon.paste();
    await nextTask();
    await nextTask();
    expect(t.pasted).toEqual(['from clipboard']);
  });

  it('records a refused write or read', async () => {
    const t = setup({ selection: 'x', refuse: true });
    t.addon.copy(false);
    await t.addon.pasteFromClipboard();
    await nextTask();
    expect(t.failures.map(String).sort()).toEqual(['Error: read refused', 'Error: write refused']);
    expect(t.pasted).toEqual([]);
  });
});

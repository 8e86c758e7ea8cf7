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
    paste: (text: string) => {
      pasted.push(text);
      addon.inOrder(() => sent.push(text));
    },
    selectAll: () => (selected = 'everything'),
  } as unknown as Terminal;
  const written: string[] = [];
  const sent: string[] = []; // what reaches the shell, in order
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
  const type = (key: string) => addon.inOrder(() => sent.push(key));
  return { addon, element, pasted, written, sent, type, failures, clipboard, selection: () => selected };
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

  it.each([
    ['from the menu', (t: ReturnType<typeof setup>) => void t.addon.pasteFromClipboard()],
    ['by the keys, where the browser pasted nothing', (t: ReturnType<typeof setup>) => t.addon.paste()],
  ])('keys typed while a paste %s is read follow the pasted text', async (_, start) => {
    const t = setup();
    t.type('a');
    start(t);
    t.type('\r');
    expect(t.sent).toEqual(['a']);
    for (let i = 0; i < 4; i++) await nextTask();
    expect(t.sent).toEqual(['a', 'from clipboard', '\r']);
    t.type('b');
    expect(t.sent.at(-1)).toBe('b');
  });

  it('keys typed after a refused read are still sent', async () => {
    const t = setup({ refuse: true });
    const reading = t.addon.pasteFromClipboard();
    t.type('\r');
    await reading;
    expect(t.sent).toEqual(['\r']);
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

// The window request: a popup first, the opener when the browser refuses it.
import { describe, expect, it } from 'vitest';
import { installWindowOpener } from './windowOpener';
import { ScriptedBridge } from './testing';

describe('installWindowOpener', () => {
  it('opens a popup by label and size, and falls back to the opener when it is refused', () => {
    const core = new ScriptedBridge(() => null);
    const opened: unknown[][] = [];
    let allow = true;
    installWindowOpener(core, ((...args: unknown[]) => {
      opened.push(args);
      return allow ? ({} as Window) : null;
    }) as typeof window.open);
    const request = { label: 'doc-web', title: 'Storybook', url: 'http://127.0.0.1:6006/', width: 1200, height: 800 };
    core.emit('plugin:window|open', request);
    expect(opened).toEqual([['http://127.0.0.1:6006/', 'doc-web', 'popup,width=1200,height=800']]);
    expect(core.log).toEqual([]);
    allow = false;
    core.emit('plugin:window|open', request);
    expect(core.log).toEqual([{ cmd: 'plugin:opener|open_url', args: { url: 'http://127.0.0.1:6006/' } }]);
  });
});

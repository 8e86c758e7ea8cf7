// The open dialog: native answers, and the page's own picker when the host has none.
import { describe, expect, it } from 'vitest';
import { DialogService } from './DialogService.svelte';
import { ScriptedBridge, flush } from './testing';

const options = { directory: true, multiple: false, title: 'Choose a folder of projects' };

describe('DialogService', () => {
  it.each([
    ['/home/me/src', '/home/me/src'],
    [null, null],
    [['/a', '/b'], null],
    [{ path: '/a' }, null],
  ])('a native answer %j gives %j', async (answer, expected) => {
    const core = new ScriptedBridge(() => answer ?? null);
    expect(await new DialogService(core).open(options)).toBe(expected);
    expect(core.log).toEqual([{ cmd: 'plugin:dialog|open', args: options }]);
  });

  it('asks the page picker when the host has no dialog, and resolves with its choice', async () => {
    const core = new ScriptedBridge(() => ({ unavailable: true }));
    const dialogs = new DialogService(core);
    const chosen = dialogs.open(options);
    await flush();
    expect(dialogs.request?.options.title).toBe('Choose a folder of projects');
    dialogs.choose('/srv/projects');
    expect(await chosen).toBe('/srv/projects');
    expect(dialogs.request).toBeNull();
    const cancelled = dialogs.open(options);
    await flush();
    dialogs.cancel();
    expect(await cancelled).toBeNull();
  });

  it('lists folders through the host, passing extensions only when given', async () => {
    const core = new ScriptedBridge(() => ({ path: '/', parent: null, folders: [], files: [] }));
    const dialogs = new DialogService(core);
    await dialogs.listFolders('');
    await dialogs.listFolders('/w', ['code-workspace']);
    expect(core.log.map((c) => c.args)).toEqual([{ path: '' }, { path: '/w', extensions: ['code-workspace'] }]);
  });
});

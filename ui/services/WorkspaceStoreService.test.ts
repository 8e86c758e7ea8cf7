// The workspace list in the key-value store: opened once, read whole, saved at once.
import { describe, expect, it } from 'vitest';
import { WorkspaceStoreService } from './WorkspaceStoreService';
import { ScriptedBridge } from './testing';

describe('WorkspaceStoreService', () => {
  it('loads the store once, reads the key and writes the whole list then saves', async () => {
    let value: unknown = null;
    const core = new ScriptedBridge((cmd) => (cmd === 'plugin:store|get' ? value : null));
    const store = new WorkspaceStoreService(core);
    expect(await store.getWorkspaces()).toEqual([]);
    await store.saveWorkspaces([]);
    expect(core.log).toEqual([
      { cmd: 'plugin:store|load', args: { store: 'workspaces.bin' } },
      { cmd: 'plugin:store|get', args: { store: 'workspaces.bin', key: 'workspaces_list' } },
      { cmd: 'plugin:store|set', args: { store: 'workspaces.bin', key: 'workspaces_list', value: [] } },
      { cmd: 'plugin:store|save', args: { store: 'workspaces.bin' } },
    ]);
    value = { not: 'a list' };
    await expect(store.getWorkspaces()).rejects.toThrow('not a list');
  });

  it('reads the list in the same round trip as it opens the store', async () => {
    const core = new ScriptedBridge();
    const read = new WorkspaceStoreService(core).getWorkspaces();
    await Promise.resolve();
    expect(core.calls.map((c) => c.cmd)).toEqual(['plugin:store|load', 'plugin:store|get']);
    // The answers may come in either order.
    core.calls[1].resolve([{ id: 'w' }]);
    core.calls[0].resolve(null);
    expect(await read).toEqual([{ id: 'w' }]);
  });

  it('tries to open the store again after a failed open', async () => {
    let fail = true;
    const core = new ScriptedBridge((cmd) => {
      if (cmd === 'plugin:store|load' && fail) throw 'unreadable';
      return cmd === 'plugin:store|get' ? [] : null;
    });
    const store = new WorkspaceStoreService(core);
    await expect(store.getWorkspaces()).rejects.toBe('unreadable');
    fail = false;
    expect(await store.getWorkspaces()).toEqual([]);
  });
});

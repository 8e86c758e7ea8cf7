// Lease bookkeeping: the core's list sorted by port, kept when the call fails, and forgetting.
import { describe, expect, it } from 'vitest';
import { PortLeaseService } from './PortLeaseService.svelte';
import type { Bridge } from './bridge';
import type { PortRecord } from './types';

const record = (id: string, port: number): PortRecord => ({
  project_id: id, project_name: id, port, preferred: port, moved: false, listening: false, command: 'x',
});

function bridgeAnswering(answer: () => unknown): Bridge {
  return { invoke: async () => answer() as any, listen: () => () => {} };
}

describe('PortLeaseService', () => {
  it('refresh replaces the list with the core list sorted, and keeps it when the call fails', async () => {
    let fail = false;
    const s = new PortLeaseService(bridgeAnswering(() => { if (fail) throw 'down'; return [record('x', 9000), record('y', 80)]; }));
    await s.refresh();
    expect(s.leases).toEqual([record('y', 80), record('x', 9000)]);
    fail = true;
    await expect(s.refresh()).rejects.toBe('down');
    expect(s.leases).toHaveLength(2);
  });

  it('forget drops the lease of one session only', async () => {
    const s = new PortLeaseService(bridgeAnswering(() => [record('b', 2000), record('a', 3000)]));
    await s.refresh();
    s.forget('b');
    s.forget('unknown');
    expect(s.leaseFor('a')?.port).toBe(3000);
    expect(s.leaseFor('b')).toBeUndefined();
  });
});

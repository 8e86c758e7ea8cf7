// Lease bookkeeping: replace-and-sort, refresh from the core, preview claims.
import { describe, expect, it } from 'vitest';
import { PortLeaseService } from './PortLeaseService.svelte';
import type { Bridge } from './bridge';
import type { PortLease, PortRecord, Project } from './types';
import { sampleProject } from '../preview/samples';

const record = (id: string, port: number): PortRecord => ({
  project_id: id, project_name: id, port, preferred: port, moved: false, listening: false, command: 'x',
});
const lease = (id: string, port: number): PortLease => {
  const { project_id, ...rest } = record(id, port);
  return { session_id: project_id, ...rest };
};

function bridgeAnswering(answer: () => unknown): Bridge {
  return { invoke: async () => answer() as any, listen: () => () => {} };
}

describe('PortLeaseService', () => {
  it('remember replaces the lease of the same session and keeps the list sorted', () => {
    const s = new PortLeaseService(bridgeAnswering(() => []), true);
    s.remember(lease('b', 4201));
    s.remember(lease('a', 3000));
    s.remember(lease('b', 2000));
    expect(s.leases.map((l) => [l.session_id, l.port])).toEqual([['b', 2000], ['a', 3000]]);
    s.forget('b');
    expect(s.leaseFor('a')?.port).toBe(3000);
    expect(s.leaseFor('b')).toBeUndefined();
  });

  it('refresh replaces the list with the core list sorted, and keeps it when the call fails', async () => {
    let fail = false;
    const s = new PortLeaseService(bridgeAnswering(() => { if (fail) throw 'down'; return [record('x', 9000), record('y', 80)]; }), true);
    await s.refresh();
    expect(s.leases).toEqual([lease('y', 80), lease('x', 9000)]);
    fail = true;
    await expect(s.refresh()).rejects.toBe('down');
    expect(s.leases).toHaveLength(2);
  });

  it('claimLocal moves past ports other sessions hold and rewrites the command', () => {
    const s = new PortLeaseService(bridgeAnswering(() => []), false);
    for (let p = 4200; p < 4240; p++) s.remember(lease(`other-${p}`, p));
    const web = sampleProject('web', 'Angular', 'npm start');
    const claimed = s.claimLocal(web);
    expect(claimed).toMatchObject({ port: 4240, preferred: 4200, moved: true, command: 'npm start -- --port 4240' });
    // Claiming again for the same session does not count its own lease as taken.
    expect(s.claimLocal(web).port).toBe(4240);
    const build = s.claimLocal(sampleProject('lib', 'Node', 'npm run build'));
    expect(build).toMatchObject({ port: 3000, moved: false, command: 'npm run build' });
    expect(s.leaseFor('lib')).toBeUndefined();
    s.markListening('web');
    expect(s.leaseFor('web')?.listening).toBe(true);
  });

  it('seedRunning gives one listening lease per project at its preferred port', () => {
    const s = new PortLeaseService(bridgeAnswering(() => []), false);
    s.seedRunning([sampleProject('web-console', 'Angular', 'npm start'), sampleProject('billing-api', 'Node', 'npm run dev') as Project]);
    expect(s.leases.map((l) => [l.session_id, l.port, l.listening])).toEqual([['billing-api', 3000, true], ['web-console', 4200, true]]);
  });
});

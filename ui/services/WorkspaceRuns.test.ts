// Start all / Stop all against the real PtyService over a scripted core whose starts and stops
// the test answers: which projects, how many at once, progress, failures and a batch replaced.
import { describe, expect, it } from 'vitest';
import { BATCH_IN_FLIGHT, WorkspaceRuns } from './WorkspaceRuns.svelte';
import { PtyService } from './PtyService.svelte';
import { PortLeaseService } from './PortLeaseService.svelte';
import { ScriptedBridge, flush } from './testing';
import { sampleProject } from '../preview/samples';
import type { Workspace } from './types';

function setup(count: number) {
  // start_project and stop_project wait for the test; everything else answers at once.
  const core = new ScriptedBridge((cmd) => {
    if (cmd === 'list_ports') return [];
    if (cmd === 'start_project' || cmd === 'stop_project') return undefined;
    return null;
  });
  const pty = new PtyService({ bridge: core, ports: new PortLeaseService(core) });
  const errors: unknown[] = [];
  const runs = new WorkspaceRuns({ pty, errors: { record: (e) => errors.push(e) } });
  const workspace: Workspace = {
    id: 'ws', name: 'ws', rootPath: '/w', createdAt: '', icon: { kind: 'lucide', name: 'box' },
    projects: Array.from({ length: count }, (_, i) => sampleProject(`p${i}`, 'Node', 'npm run dev', { root: '/w' })),
  };
  return { core, pty, runs, workspace, errors };
}

const sessions = (core: ScriptedBridge, cmd: string) => core.log.filter((c) => c.cmd === cmd).map((c) => c.args.projectId);

/** Answers held calls of `cmd` one at a time, oldest first, recording the most held at once. */
async function drain(core: ScriptedBridge, cmd: string, answer: (args: any) => unknown = () => ({})) {
  let peak = 0;
  await flush();
  while (core.held(cmd) > 0) {
    peak = Math.max(peak, core.held(cmd));
    const call = core.calls.find((c) => c.cmd === cmd)!;
    const value = answer(call.args);
    if (value instanceof Error) core.fail(cmd, value.message);
    else core.answer(cmd, value);
    await flush();
  }
  return peak;
}

describe('WorkspaceRuns', () => {
  it('starts every stopped project once, in list order, a bounded number at once, with progress', async () => {
    const { core, pty, runs, workspace } = setup(7);
    const early = pty.startProject('ws', workspace.projects[2]);
    await drain(core, 'start_project');
    await early;

    const done = runs.startAll(workspace);
    await flush();
    expect(runs.progress).toEqual({ workspaceId: 'ws', kind: 'start', done: 0, total: 6, failed: 0 });
    const seen: number[] = [];
    let peak = 0;
    while (core.held('start_project') > 0) {
      peak = Math.max(peak, core.held('start_project'));
      core.answer('start_project', {});
      await flush();
      if (runs.progress) seen.push(runs.progress.done);
    }
    await done;
    expect(peak).toBe(BATCH_IN_FLIGHT);
    expect(sessions(core, 'start_project')).toEqual(['ws/p2', 'ws/p0', 'ws/p1', 'ws/p3', 'ws/p4', 'ws/p5', 'ws/p6']);
    expect(seen).toEqual([1, 2, 3, 4, 5]);
    expect(runs.progress).toBeNull();
    expect(workspace.projects.every((p) => pty.isProjectRunning('ws', p.id))).toBe(true);
  });

  it('a failing start is recorded and the others still start', async () => {
    const { core, pty, runs, workspace, errors } = setup(3);
    const done = runs.startAll(workspace);
    await drain(core, 'start_project', (args) => (args.projectId === 'ws/p1' ? new Error('no shell') : {}));
    await done;
    expect(errors).toEqual(['no shell']);
    expect(workspace.projects.map((p) => pty.isProjectRunning('ws', p.id))).toEqual([true, false, true]);
  });

  it('stops only running projects; a Stop all during a Start all takes no further start and stops those it let finish', async () => {
    const { core, pty, runs, workspace } = setup(10);
    const starting = runs.startAll(workspace);
    await flush();
    // The first starts are under way when the user asks to stop everything.
    core.answer('start_project', {});
    core.answer('start_project', {});
    await flush();
    const stopping = runs.stopAll(workspace);
    await drain(core, 'start_project');
    await starting;
    expect(sessions(core, 'start_project')).toHaveLength(BATCH_IN_FLIGHT + 2);
    expect(runs.progress).toMatchObject({ kind: 'stop', total: BATCH_IN_FLIGHT + 2 });
    await drain(core, 'stop_project', () => null);
    await stopping;
    expect(sessions(core, 'stop_project')).toEqual(['ws/p0', 'ws/p1', 'ws/p2', 'ws/p3', 'ws/p4', 'ws/p5']);
    expect(workspace.projects.some((p) => pty.isProjectRunning('ws', p.id))).toBe(false);
    expect(runs.progress).toBeNull();
  });
});

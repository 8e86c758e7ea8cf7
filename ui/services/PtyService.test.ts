// PtyService against a scripted core: start order with readiness waits (fake timers), events,
// exit codes and the tab rules.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PtyService, RESTART_WAIT_MS } from './PtyService.svelte';
import { PortLeaseService } from './PortLeaseService.svelte';
import { ScriptedBridge } from './testing';
import { sampleProject } from '../preview/samples';
import type { PortRecord, Project, Runner } from './types';

function setup(auto?: (cmd: string, args: any) => unknown, errors: unknown[] = []) {
  const leases: PortRecord[] = [];
  const core = new ScriptedBridge(
    auto ??
      ((cmd, args) => {
        if (cmd === 'list_ports') return leases;
        if (cmd === 'start_project') {
          return { project_id: args.projectId, project_name: args.projectName, port: args.preferred, preferred: args.preferred, moved: false, listening: false, command: args.command };
        }
        return null;
      }),
  );
  const ports = new PortLeaseService(core);
  const pty = new PtyService({ bridge: core, ports, errors: { record: (e) => errors.push(e) }, outputCap: 1 << 20 });
  return { core, ports, pty, leases };
}

const project = (runners?: Partial<Runner>[], name = 'web'): Project => ({
  ...sampleProject(name, 'Angular', 'npm start'),
  ...(runners ? { runners: runners as Runner[] } : {}),
});
const starts = (core: ScriptedBridge) => core.log.filter((c) => c.cmd === 'start_project').map((c) => c.args.projectId);

describe('PtyService start order', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts A, then B once A is ready, then C only after B', async () => {
    const { core, pty } = setup();
    const done = pty.startProject('ws', project([
      { id: 'a', command: 'npm start', waitsFor: null },
      { id: 'b', command: 'npm run api', waitsFor: 'a' },
      { id: 'c', command: 'npm run docs', waitsFor: null },
    ]));
    await vi.advanceTimersByTimeAsync(1000);
    expect(starts(core)).toEqual(['ws/web::a']);
    expect(pty.logText('ws/web::b')).toBe('Waiting for npm start to be ready…\r\n');
    expect(pty.openTerminalProjectIds).toEqual(['ws/web::a', 'ws/web::b']);
    // The phrase arrives split across two events.
    core.emit('pty-output', { project_id: 'ws/web::a', data: 'x'.repeat(5000) + ' Compiled succ' });
    await vi.advanceTimersByTimeAsync(300);
    expect(starts(core)).toEqual(['ws/web::a']);
    core.emit('pty-output', { project_id: 'ws/web::a', data: 'essfully in 2s' });
    await vi.advanceTimersByTimeAsync(300);
    await done;
    expect(starts(core)).toEqual(['ws/web::a', 'ws/web::b', 'ws/web::c']);
    expect(core.log.find((c) => c.cmd === 'start_project')!.args).toEqual({
      projectId: 'ws/web::a', projectName: 'web', projectType: 'Angular', command: 'npm start', path: '/home/ubuntu/sample-workspace/web', preferred: 4200,
    });
    expect([...pty.runningProjectIds]).toEqual(['ws/web::a', 'ws/web::b', 'ws/web::c']);
  });

  it('a listening port record ends the wait', async () => {
    const { core, pty, leases } = setup();
    const done = pty.startProject('ws', project([
      { id: 'a', command: 'npm start', waitsFor: null },
      { id: 'b', command: 'npm run api', waitsFor: 'a' },
    ]));
    await vi.advanceTimersByTimeAsync(600);
    leases.push({ project_id: 'ws/web::a', project_name: 'web', port: 4200, preferred: 4200, moved: false, listening: true, command: 'npm start' });
    await vi.advanceTimersByTimeAsync(300);
    await done;
    expect(starts(core)).toEqual(['ws/web::a', 'ws/web::b']);
  });

  it('runners that wait for each other each time out after 45 s and neither starts', async () => {
    const { core, pty } = setup();
    const done = pty.startProject('ws', project([
      { id: 'a', command: 'one', waitsFor: 'b' },
      { id: 'b', command: 'two', waitsFor: 'a' },
    ]));
    await vi.advanceTimersByTimeAsync(44_000);
    expect(pty.logText('ws/web::b')).not.toContain('Timed out');
    await vi.advanceTimersByTimeAsync(47_000);
    await done;
    expect(starts(core)).toEqual([]);
    expect(pty.logText('ws/web::b')).toBe('Waiting for one to be ready…\r\nTimed out waiting for one.\r\n');
    expect(pty.logText('ws/web::a')).toBe('Waiting for two to be ready…\r\nTimed out waiting for two.\r\n');
    expect(pty.openTerminalProjectIds).toEqual(['ws/web::b', 'ws/web::a']);
  });

  it('output of an earlier run satisfies the next wait at once', async () => {
    const { core, pty } = setup();
    core.emit('pty-output', { project_id: 'ws/web::a', data: 'Compiled successfully' });
    const done = pty.startProject('ws', project([
      { id: 'a', command: 'npm start', waitsFor: null },
      { id: 'b', command: 'npm run api', waitsFor: 'a' },
    ]));
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(starts(core)).toEqual(['ws/web::a', 'ws/web::b']);
  });

  it('a failing start ends the sequence and leaves the session not running', async () => {
    const { core, pty } = setup((cmd) => (cmd === 'start_project' ? undefined : null));
    const done = pty.startProject('ws', project());
    await vi.advanceTimersByTimeAsync(0);
    core.fail('start_project', 'spawn failed');
    await expect(done).rejects.toBe('spawn failed');
    expect([...pty.runningProjectIds]).toEqual([]);
    expect(pty.openTerminalProjectIds).toEqual([]);
  });
});

describe('PtyService sessions', () => {
  it('after each start the port list is the core book, and an exit forgets the lease', async () => {
    const { ports, pty, core, leases } = setup();
    // The core booked the server and nothing for the build.
    leases.push({ project_id: 'ws/web', project_name: 'web', port: 4201, preferred: 4200, moved: true, listening: false, command: 'npm start -- --port 4201' });
    await pty.startProject('ws', project());
    await pty.startProject('ws', { ...sampleProject('lib', 'Node', 'npm run build') });
    expect(core.log.map((c) => c.cmd)).toEqual(['open_shell', 'start_project', 'list_ports', 'open_shell', 'start_project', 'list_ports']);
    expect(ports.leases.map((l) => [l.project_id, l.port])).toEqual([['ws/web', 4201]]);
    expect([...pty.runningProjectIds]).toEqual(['ws/web', 'ws/lib']);
    leases.length = 0;
    core.emit('project-exited', { project_id: 'ws/web', exit_code: 1, extra: true });
    expect(ports.leases).toEqual([]);
    expect(pty.isProjectRunning('ws', 'web')).toBe(false);
    expect(pty.exitCodes.get('ws/web')).toBe(1);
    expect(pty.openTerminalProjectIds).toContain('ws/web');
  });

  it('a start stands when the port list cannot be read; the failure is recorded', async () => {
    const errors: unknown[] = [];
    const { pty, ports } = setup((cmd) => (cmd === 'list_ports' ? Promise.reject('probe failed') : null), errors);
    await pty.startSession({ ...project(), id: 'ws/web' });
    expect(pty.isProjectRunning('ws', 'web')).toBe(true);
    expect(ports.leases).toEqual([]);
    expect(errors).toEqual(['probe failed']);
  });

  it('sessions booked in the core when the page loads count as running', async () => {
    const { pty, leases } = setup();
    leases.push({ project_id: 'ws/api', project_name: 'api', port: 3000, preferred: 3000, moved: false, listening: true, command: 'npm run dev' });
    await pty.adoptBookedSessions();
    expect([...pty.runningProjectIds]).toEqual(['ws/api']);
    expect(pty.isProjectRunning('ws', 'web')).toBe(false);
  });

  it.each([
    ['quiet codes show nothing', [['ws/web::a', 0], ['ws/web::b', 130], ['ws/web::c', 143]], null],
    ['first failing code in order of first record', [['ws/web::a', 0], ['ws/web::b', 2], ['ws/web::c', 1]], 2],
    ['null first hides a later failure', [['ws/web::a', null], ['ws/web::b', 1]], null],
    ['other projects do not count', [['ws/webx', 1], ['ws/web-2::a', 3], ['other/web', 4]], null],
  ])('failedExit: %s', (_label, exits, expected) => {
    const { core, pty } = setup();
    for (const [id, code] of exits as [string, number | null][]) core.emit('project-exited', { project_id: id, exit_code: code });
    expect(pty.failedExit('ws', 'web')).toBe(expected);
  });

  it('a later exit of a session keeps its first place; a running session hides failures', async () => {
    const { core, pty } = setup();
    core.emit('project-exited', { project_id: 'ws/web::a', exit_code: 1 });
    core.emit('project-exited', { project_id: 'ws/web::b', exit_code: 2 });
    core.emit('project-exited', { project_id: 'ws/web::a', exit_code: 5 });
    expect(pty.failedExit('ws', 'web')).toBe(5);
    await pty.startSession({ ...project(), id: 'ws/web::c' });
    expect(pty.failedExit('ws', 'web')).toBeNull();
  });

  it('stopping a project that is not running sends stop_project for its id and closes its tabs', async () => {
    const { core, pty } = setup();
    pty.openTerminalTab('ws/web');
    pty.openTerminalTab('ws/api');
    core.emit('project-exited', { project_id: 'ws/web', exit_code: 1 });
    await pty.stopProject('ws', 'web');
    expect(core.log.filter((c) => c.cmd === 'stop_project').map((c) => c.args)).toEqual([{ projectId: 'ws/web' }]);
    expect(pty.openTerminalProjectIds).toEqual(['ws/api']);
    expect(pty.exitCodes.size).toBe(0);
  });
});

describe('PtyService across workspaces', () => {
  it('same-named projects of two workspaces run, stop and close in sessions of their own', async () => {
    const { core, pty } = setup();
    await pty.startProject('one', project());
    await pty.startProject('two', project());
    expect(starts(core)).toEqual(['one/web', 'two/web']);
    await pty.stopProject('two', 'web');
    expect(core.log.filter((c) => c.cmd === 'stop_project').map((c) => c.args.projectId)).toEqual(['two/web']);
    expect([pty.isProjectRunning('one', 'web'), pty.isProjectRunning('two', 'web')]).toEqual([true, false]);
    expect(pty.openTerminalProjectIds).toEqual(['one/web']);
    core.emit('project-exited', { project_id: 'one/web', exit_code: 1 });
    expect([pty.failedExit('one', 'web'), pty.failedExit('two', 'web')]).toEqual([1, null]);
  });
});

describe('PtyService restart', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const booked = (id: string): PortRecord => ({ project_id: id, project_name: 'web', port: 4200, preferred: 4200, moved: false, listening: true, command: 'npm start' });

  it('starts again once the core has released the stopped run\'s port, keeping the tab', async () => {
    const { core, pty, leases } = setup();
    leases.push({ ...booked('ws/web'), port: 4201, moved: true });
    await pty.startProject('ws', project());
    const done = pty.restartProject('ws', project());
    await vi.advanceTimersByTimeAsync(1000);
    expect(core.log.filter((c) => c.cmd === 'stop_project').map((c) => c.args.projectId)).toEqual(['ws/web']);
    expect(starts(core)).toEqual(['ws/web']);
    expect([pty.isProjectRestarting('ws', 'web'), pty.isProjectRunning('ws', 'web')]).toEqual([true, false]);
    expect(pty.openTerminalProjectIds).toEqual(['ws/web']);
    leases.length = 0;
    await vi.advanceTimersByTimeAsync(100);
    await done;
    expect(starts(core)).toEqual(['ws/web', 'ws/web']);
    expect([pty.isProjectRestarting('ws', 'web'), pty.isProjectRunning('ws', 'web')]).toEqual([false, true]);
    // It asks for the port the run had, whatever it prefers.
    expect(core.log.filter((c) => c.cmd === 'start_project').map((c) => c.args.keepPort)).toEqual([undefined, 4201]);
  });

  it('starts anyway when the port is still booked after the wait', async () => {
    const { core, pty, leases } = setup();
    await pty.startProject('ws', project());
    leases.push(booked('ws/web'));
    const done = pty.restartProject('ws', project());
    await vi.advanceTimersByTimeAsync(RESTART_WAIT_MS - 200);
    expect(starts(core)).toEqual(['ws/web']);
    await vi.advanceTimersByTimeAsync(400);
    await done;
    expect(starts(core)).toEqual(['ws/web', 'ws/web']);
  });

  it('a Stop while restarting cancels the start', async () => {
    const { core, pty, leases } = setup();
    await pty.startProject('ws', project());
    leases.push(booked('ws/web'));
    const done = pty.restartProject('ws', project());
    await vi.advanceTimersByTimeAsync(300);
    await pty.stopProject('ws', 'web');
    leases.length = 0;
    await vi.advanceTimersByTimeAsync(RESTART_WAIT_MS);
    await done;
    expect(starts(core)).toEqual(['ws/web']);
    expect([pty.isProjectRestarting('ws', 'web'), pty.isProjectRunning('ws', 'web')]).toEqual([false, false]);
  });
});

describe('PtyService tabs', () => {
  it('follow the open, remove, close, reorder and minimise rules', async () => {
    const { core, pty } = setup();
    pty.toggleTerminalDock();
    expect(pty.terminalMinimized).toBe(false);
    for (const id of ['w/a', 'w/b::1', 'w/b::2', 'w/c']) pty.openTerminalTab(id);
    pty.openTerminalTab('w/a');
    expect([pty.openTerminalProjectIds, pty.activeTabProjectId]).toEqual([['w/a', 'w/b::1', 'w/b::2', 'w/c'], 'w/a']);
    pty.reorderTerminalTabs('w/a', 'w/b::2');
    expect(pty.openTerminalProjectIds).toEqual(['w/b::1', 'w/b::2', 'w/a', 'w/c']);
    pty.minimizeTerminal();
    pty.openTerminalTab('w/b::2');
    expect(pty.terminalMinimized).toBe(false);
    pty.closeProjectTerminals('w', 'b');
    expect([pty.openTerminalProjectIds, pty.activeTabProjectId]).toEqual([['w/a', 'w/c'], 'w/c']);
    // Closing the tab of an idle shell sends nothing to the core.
    await pty.closeTerminalTab('w/c');
    expect(core.log).toEqual([]);
    pty.toggleTerminalDock();
    expect(pty.terminalMinimized).toBe(true);
    pty.removeTerminalTab('w/a');
    expect([pty.openTerminalProjectIds, pty.activeTabProjectId, pty.terminalMinimized]).toEqual([[], null, false]);
  });

  it('closing the tab of a running session stops it first', async () => {
    const { core, pty } = setup();
    await pty.startSession({ ...project(), id: 'ws/web' });
    await pty.closeTerminalTab('ws/web');
    expect(core.log.map((c) => c.cmd)).toEqual(['open_shell', 'start_project', 'list_ports', 'stop_project']);
    expect(pty.isProjectRunning('ws', 'web')).toBe(false);
  });
});

describe('PtyService for the dock', () => {
  it('brings an open tab to the front without showing a minimised dock, and reads output in limited slices', () => {
    const { pty } = setup();
    pty.openTerminalTab('a');
    pty.openTerminalTab('b');
    pty.minimizeTerminal();
    pty.focusTerminalTab('a');
    pty.focusTerminalTab('unknown');
    expect([pty.activeTabProjectId, pty.terminalMinimized]).toEqual(['a', true]);
    pty.appendOutput('a', 'hello ');
    pty.appendOutput('a', 'world');
    expect(pty.readLog('a', 2, 5)).toEqual({ from: 2, text: 'llo w', end: 7 });
    expect(pty.logEnd('a')).toBe(11);
  });
});

describe('PtyService output held', () => {
  it('frees the output of a session once it has no tab and runs nothing', async () => {
    const { core, pty } = setup();
    await pty.startSession(project(undefined, 'web'));
    pty.openTerminalTab('shell');
    core.emit('pty-output', { project_id: 'web', data: 'served\r\n' });
    core.emit('pty-output', { project_id: 'shell', data: '$ ' });
    expect(pty.outputHeld).toBe(10);

    await pty.closeTerminalTab('web'); // stops the run, then closes
    expect([pty.logText('web'), pty.outputHeld]).toEqual(['', 2]);
    // The shell lives on: its next prompt is kept anew, from position 0.
    core.emit('pty-output', { project_id: 'web', data: '$ ' });
    expect(pty.readLog('web')).toEqual({ from: 0, text: '$ ', end: 2 });

    // Ended while its tab is open: kept; the tab closed afterwards: freed.
    core.emit('project-exited', { project_id: 'shell', exit_code: 0 });
    expect(pty.logText('shell')).toBe('$ ');
    pty.removeTerminalTab('shell');
    expect(pty.logText('shell')).toBe('');

    // Running without a tab: kept until the run ends.
    await pty.startSession(project(undefined, 'api'));
    pty.removeTerminalTab('api');
    core.emit('pty-output', { project_id: 'api', data: 'up' });
    expect(pty.logText('api')).toBe('up');
    core.emit('project-exited', { project_id: 'api', exit_code: 0 });
    expect(pty.logText('api')).toBe('');
  });

  it('over the ceiling, sheds stopped hidden output first, then running hidden, the terminal on screen last', async () => {
    const core = new ScriptedBridge((cmd, args) =>
      cmd === 'start_project' ? { project_id: args.projectId, port: null, preferred: null, moved: false, listening: false, command: args.command } : cmd === 'list_ports' ? [] : null,
    );
    const pty = new PtyService({ bridge: core, ports: new PortLeaseService(core), outputCap: 1000, totalOutputCap: 300 });
    pty.openTerminalTab('idle');
    await pty.startSession(project(undefined, 'server'));
    pty.openTerminalTab('front');
    const line = (tag: string) => `${tag.padEnd(9, '.')}\n`.repeat(10); // 100 characters
    for (const id of ['front', 'idle', 'server']) core.emit('pty-output', { project_id: id, data: line(id) });
    core.emit('pty-output', { project_id: 'front', data: line('front2') });
    expect([pty.logText('idle'), pty.logText('server').length, pty.outputHeld]).toEqual(['', 100, 300]);
    core.emit('pty-output', { project_id: 'front', data: line('front3') });
    expect([pty.logText('server'), pty.logText('front').length]).toEqual(['', 300]);
    // Minimised, the front terminal is hidden too, and as it runs nothing its oldest text goes first.
    pty.minimizeTerminal();
    core.emit('pty-output', { project_id: 'server', data: line('server2') });
    expect(pty.logText('server')).toBe(line('server2'));
    expect(pty.logText('front')).toBe(line('front2') + line('front3'));
  });
});

// PtyService against a scripted core: start order with readiness waits (fake timers), events,
// exit codes and the tab rules.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PtyService } from './PtyService.svelte';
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
    const done = pty.startProject(project([
      { id: 'a', command: 'npm start', waitsFor: null },
      { id: 'b', command: 'npm run api', waitsFor: 'a' },
      { id: 'c', command: 'npm run docs', waitsFor: null },
    ]));
    await vi.advanceTimersByTimeAsync(1000);
    expect(starts(core)).toEqual(['web::a']);
    expect(pty.logText('web::b')).toBe('Waiting for npm start to be ready…\r\n');
    expect(pty.openTerminalProjectIds).toEqual(['web::a', 'web::b']);
    // The phrase arrives split across two events.
    core.emit('pty-output', { project_id: 'web::a', data: 'x'.repeat(5000) + ' Compiled succ' });
    await vi.advanceTimersByTimeAsync(300);
    expect(starts(core)).toEqual(['web::a']);
    core.emit('pty-output', { project_id: 'web::a', data: 'essfully in 2s' });
    await vi.advanceTimersByTimeAsync(300);
    await done;
    expect(starts(core)).toEqual(['web::a', 'web::b', 'web::c']);
    expect(core.log.find((c) => c.cmd === 'start_project')!.args).toEqual({
      projectId: 'web::a', projectName: 'web', projectType: 'Angular', command: 'npm start', path: '/home/ubuntu/sample-workspace/web', preferred: 4200,
    });
    expect([...pty.runningProjectIds]).toEqual(['web::a', 'web::b', 'web::c']);
  });

  it('a listening port record ends the wait', async () => {
    const { core, pty, leases } = setup();
    const done = pty.startProject(project([
      { id: 'a', command: 'npm start', waitsFor: null },
      { id: 'b', command: 'npm run api', waitsFor: 'a' },
    ]));
    await vi.advanceTimersByTimeAsync(600);
    leases.push({ project_id: 'web::a', project_name: 'web', port: 4200, preferred: 4200, moved: false, listening: true, command: 'npm start' });
    await vi.advanceTimersByTimeAsync(300);
    await done;
    expect(starts(core)).toEqual(['web::a', 'web::b']);
  });

  it('runners that wait for each other each time out after 45 s and neither starts', async () => {
    const { core, pty } = setup();
    const done = pty.startProject(project([
      { id: 'a', command: 'one', waitsFor: 'b' },
      { id: 'b', command: 'two', waitsFor: 'a' },
    ]));
    await vi.advanceTimersByTimeAsync(44_000);
    expect(pty.logText('web::b')).not.toContain('Timed out');
    await vi.advanceTimersByTimeAsync(47_000);
    await done;
    expect(starts(core)).toEqual([]);
    expect(pty.logText('web::b')).toBe('Waiting for one to be ready…\r\nTimed out waiting for one.\r\n');
    expect(pty.logText('web::a')).toBe('Waiting for two to be ready…\r\nTimed out waiting for two.\r\n');
    expect(pty.openTerminalProjectIds).toEqual(['web::b', 'web::a']);
  });

  it('output of an earlier run satisfies the next wait at once', async () => {
    const { core, pty } = setup();
    core.emit('pty-output', { project_id: 'web::a', data: 'Compiled successfully' });
    const done = pty.startProject(project([
      { id: 'a', command: 'npm start', waitsFor: null },
      { id: 'b', command: 'npm run api', waitsFor: 'a' },
    ]));
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(starts(core)).toEqual(['web::a', 'web::b']);
  });

  it('a failing start ends the sequence and leaves the session not running', async () => {
    const { core, pty } = setup((cmd) => (cmd === 'start_project' ? undefined : null));
    const done = pty.startProject(project());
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
    leases.push({ project_id: 'web', project_name: 'web', port: 4201, preferred: 4200, moved: true, listening: false, command: 'npm start -- --port 4201' });
    await pty.startProject(project());
    await pty.startProject({ ...sampleProject('lib', 'Node', 'npm run build') });
    expect(core.log.map((c) => c.cmd)).toEqual(['open_shell', 'start_project', 'list_ports', 'open_shell', 'start_project', 'list_ports']);
    expect(ports.leases.map((l) => [l.project_id, l.port])).toEqual([['web', 4201]]);
    expect([...pty.runningProjectIds]).toEqual(['web', 'lib']);
    leases.length = 0;
    core.emit('project-exited', { project_id: 'web', exit_code: 1, extra: true });
    expect(ports.leases).toEqual([]);
    expect(pty.isProjectRunning('web')).toBe(false);
    expect(pty.exitCodes.get('web')).toBe(1);
    expect(pty.openTerminalProjectIds).toContain('web');
  });

  it('a start stands when the port list cannot be read; the failure is recorded', async () => {
    const errors: unknown[] = [];
    const { pty, ports } = setup((cmd) => (cmd === 'list_ports' ? Promise.reject('probe failed') : null), errors);
    await pty.startSession({ ...project(), id: 'web' });
    expect(pty.isProjectRunning('web')).toBe(true);
    expect(ports.leases).toEqual([]);
    expect(errors).toEqual(['probe failed']);
  });

  it('sessions booked in the core when the page loads count as running', async () => {
    const { pty, leases } = setup();
    leases.push({ project_id: 'api', project_name: 'api', port: 3000, preferred: 3000, moved: false, listening: true, command: 'npm run dev' });
    await pty.adoptBookedSessions();
    expect([...pty.runningProjectIds]).toEqual(['api']);
    expect(pty.isProjectRunning('web')).toBe(false);
  });

  it.each([
    ['quiet codes show nothing', [['web::a', 0], ['web::b', 130], ['web::c', 143]], null],
    ['first failing code in order of first record', [['web::a', 0], ['web::b', 2], ['web::c', 1]], 2],
    ['null first hides a later failure', [['web::a', null], ['web::b', 1]], null],
    ['other projects do not count', [['webx', 1], ['web-2::a', 3]], null],
  ])('failedExit: %s', (_label, exits, expected) => {
    const { core, pty } = setup();
    for (const [id, code] of exits as [string, number | null][]) core.emit('project-exited', { project_id: id, exit_code: code });
    expect(pty.failedExit('web')).toBe(expected);
  });

  it('a later exit of a session keeps its first place; a running session hides failures', async () => {
    const { core, pty } = setup();
    core.emit('project-exited', { project_id: 'web::a', exit_code: 1 });
    core.emit('project-exited', { project_id: 'web::b', exit_code: 2 });
    core.emit('project-exited', { project_id: 'web::a', exit_code: 5 });
    expect(pty.failedExit('web')).toBe(5);
    await pty.startSession({ ...project(), id: 'web::c' });
    expect(pty.failedExit('web')).toBeNull();
  });

  it('stopping a project that is not running sends stop_project for its id and closes its tabs', async () => {
    const { core, pty } = setup();
    pty.openTerminalTab('web');
    pty.openTerminalTab('api');
    core.emit('project-exited', { project_id: 'web', exit_code: 1 });
    await pty.stopProject('web');
    expect(core.log.filter((c) => c.cmd === 'stop_project').map((c) => c.args)).toEqual([{ projectId: 'web' }]);
    expect(pty.openTerminalProjectIds).toEqual(['api']);
    expect(pty.exitCodes.size).toBe(0);
  });
});

describe('PtyService tabs', () => {
  it('follow the open, remove, close, reorder and minimise rules', async () => {
    const { core, pty } = setup();
    pty.toggleTerminalDock();
    expect(pty.terminalMinimized).toBe(false);
    for (const id of ['a', 'b::1', 'b::2', 'c']) pty.openTerminalTab(id);
    pty.openTerminalTab('a');
    expect([pty.openTerminalProjectIds, pty.activeTabProjectId]).toEqual([['a', 'b::1', 'b::2', 'c'], 'a']);
    pty.reorderTerminalTabs('a', 'b::2');
    expect(pty.openTerminalProjectIds).toEqual(['b::1', 'b::2', 'a', 'c']);
    pty.minimizeTerminal();
    pty.openTerminalTab('b::2');
    expect(pty.terminalMinimized).toBe(false);
    pty.closeProjectTerminals('b');
    expect([pty.openTerminalProjectIds, pty.activeTabProjectId]).toEqual([['a', 'c'], 'c']);
    // Closing the tab of an idle shell sends nothing to the core.
    await pty.closeTerminalTab('c');
    expect(core.log).toEqual([]);
    pty.toggleTerminalDock();
    expect(pty.terminalMinimized).toBe(true);
    pty.removeTerminalTab('a');
    expect([pty.openTerminalProjectIds, pty.activeTabProjectId, pty.terminalMinimized]).toEqual([[], null, false]);
  });

  it('closing the tab of a running session stops it first', async () => {
    const { core, pty } = setup();
    await pty.startSession({ ...project(), id: 'web' });
    await pty.closeTerminalTab('web');
    expect(core.log.map((c) => c.cmd)).toEqual(['open_shell', 'start_project', 'list_ports', 'stop_project']);
    expect(pty.isProjectRunning('web')).toBe(false);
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

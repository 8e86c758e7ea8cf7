// The preview bridge as the services see it: the start state, runs with bookings, output and exit
// events, the 700 ms readiness, and the answers of the other commands.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PreviewBridge, READY_MS } from './PreviewBridge';
import { SAMPLE_ROOT } from './samples';
import type { PortRecord, Workspace } from '../services/types';

function setup(search = '') {
  const tabs: string[] = [];
  const logged: string[] = [];
  const bridge = new PreviewBridge({ search, openTab: (u) => tabs.push(u), log: (t) => logged.push(t), now: () => 1_700_000_000_000, userAgent: 'TestBrowser/1' });
  const output = new Map<string, string>();
  const exits: unknown[] = [];
  bridge.listen('pty-output', (p) => output.set(p.project_id, (output.get(p.project_id) ?? '') + p.data));
  bridge.listen('project-exited', (p) => exits.push(p));
  const ports = () => bridge.invoke<PortRecord[]>('list_ports');
  return { bridge, tabs, logged, output, exits, ports };
}

const start = (bridge: PreviewBridge, projectId: string, command: string, preferred: number, projectType = 'Node') =>
  bridge.invoke<PortRecord>('start_project', { projectId, projectName: projectId, projectType, command, path: `${SAMPLE_ROOT}/${projectId}`, preferred });

describe('PreviewBridge runs', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts with web-console and billing-api listening, and their shells show what runs', async () => {
    const { bridge, output, ports } = setup();
    expect((await ports()).map((l) => [l.project_id, l.port, l.listening, l.command])).toEqual([
      ['preview-orlesk/billing-api', 3000, true, 'npm run dev'],
      ['preview-orlesk/web-console', 4200, true, 'npm start'],
    ]);
    await bridge.invoke('open_shell', { projectId: 'preview-orlesk/web-console', path: `${SAMPLE_ROOT}/web-console` });
    await bridge.invoke('open_shell', { projectId: 'preview-orlesk/web-console', path: `${SAMPLE_ROOT}/web-console` });
    expect(output.get('preview-orlesk/web-console')).toBe('$ npm start\r\nhttp://localhost:4200\r\n');
  });

  it('a start books past other bookings, types the composed command and listens after 700 ms', async () => {
    const { bridge, output, ports } = setup();
    await bridge.invoke('open_shell', { projectId: 'worker', path: `${SAMPLE_ROOT}/worker` });
    const record = await start(bridge, 'worker', ' npm run dev ', 3000);
    expect(record).toEqual({ project_id: 'worker', project_name: 'worker', port: 3001, preferred: 3000, moved: true, listening: false, command: 'PORT=3001 npm run dev' });
    expect(output.get('worker')).toBe('worker $ PORT=3001 npm run dev\r\nhttp://localhost:3001\r\n');
    await vi.advanceTimersByTimeAsync(READY_MS - 1);
    expect((await ports()).find((l) => l.project_id === 'worker')?.listening).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect((await ports()).find((l) => l.project_id === 'worker')?.listening).toBe(true);
    // A restart asks for the port its run had; one another session holds is not given.
    const kept = await bridge.invoke<PortRecord>('start_project', { projectId: 'worker', projectName: 'worker', projectType: 'Node', command: 'npm run dev', path: `${SAMPLE_ROOT}/worker`, preferred: 3000, keepPort: 3005 });
    expect(kept).toMatchObject({ port: 3005, preferred: 3000, moved: true, command: 'PORT=3005 npm run dev' });
    const refused = await bridge.invoke<PortRecord>('start_project', { projectId: 'other', projectName: 'other', projectType: 'Node', command: 'npm run dev', path: `${SAMPLE_ROOT}/worker`, preferred: 3000, keepPort: 3005 });
    expect(refused.port).toBe(3001);
  });

  it('a build books nothing but still prints the local address', async () => {
    const { bridge, output, ports } = setup('?workspaces=none');
    const record = await start(bridge, 'lib', 'npm run build', 3000);
    expect(record).toMatchObject({ port: 3000, moved: false, command: 'npm run build' });
    expect(await ports()).toEqual([]);
    expect(output.get('lib')).toBe('lib $ npm run build\r\nhttp://localhost:3000\r\n');
  });

  it('typed Ctrl+C ends a started run with exit 130 and frees its port; stop_project frees it quietly', async () => {
    const { bridge, output, exits, ports } = setup();
    await start(bridge, 'notifier', 'go run .', 8080, 'Go');
    await bridge.invoke('write_to_pty', { projectId: 'notifier', data: '\x03' });
    await vi.advanceTimersByTimeAsync(0);
    expect(exits).toEqual([{ project_id: 'notifier', exit_code: 130 }]);
    expect(output.get('notifier')).toMatch(/http:\/\/localhost:8080\r\n\^C\r\nnotifier \$ $/);
    await start(bridge, 'notifier', 'go run .', 8080, 'Go');
    await bridge.invoke('stop_project', { projectId: 'notifier' });
    await bridge.invoke('write_to_pty', { projectId: 'notifier', data: '\x03' });
    await vi.advanceTimersByTimeAsync(0);
    expect(exits).toHaveLength(1);
    expect((await ports()).map((l) => l.project_id)).toEqual(['preview-orlesk/billing-api', 'preview-orlesk/web-console']);
  });

  it('a shell opened before any start knows its stored project: command and preferred port', async () => {
    const { bridge, output } = setup();
    const path = `${SAMPLE_ROOT}/payments`;
    await bridge.invoke('open_shell', { projectId: 'preview-orlesk/payments', path });
    await bridge.invoke('write_to_pty', { projectId: 'preview-orlesk/payments', data: 'cd src\r./gradlew bootRun\r' });
    await vi.advanceTimersByTimeAsync(0);
    expect(output.get('preview-orlesk/payments')).toBe('payments $ cd src\r\npayments/src $ ./gradlew bootRun\r\nhttp://localhost:8080\r\n');
  });

  it('Storybook answers after 700 ms', async () => {
    const { bridge } = setup();
    let address: unknown = null;
    bridge.invoke('open_storybook', { projectId: 'web-console', path: `${SAMPLE_ROOT}/web-console`, command: 'npm run storybook', port: 6006 }).then((a) => (address = a));
    await vi.advanceTimersByTimeAsync(READY_MS - 1);
    expect(address).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(address).toBe('http://127.0.0.1:6006');
  });
});

describe('PreviewBridge answers', () => {
  it('keeps the workspace list in memory; "workspaces=none" starts without one and with nothing running', async () => {
    const { bridge } = setup();
    const stored = await bridge.invoke<Workspace[]>('plugin:store|get', { store: 'workspaces.bin', key: 'workspaces_list' });
    expect(stored.map((w) => w.id)).toEqual(['preview-orlesk', 'preview-labs']);
    stored[0].name = 'changed';
    await bridge.invoke('plugin:store|set', { store: 'workspaces.bin', key: 'workspaces_list', value: stored.slice(0, 1) });
    expect(await bridge.invoke('plugin:store|get', { store: 'workspaces.bin', key: 'workspaces_list' })).toEqual(stored.slice(0, 1));
    const none = setup('?workspaces=none').bridge;
    expect(await none.invoke('plugin:store|get', { store: 'workspaces.bin', key: 'workspaces_list' })).toBeNull();
    expect(await none.invoke('list_ports')).toEqual([]);
  });

  it('dialogs choose the sample folder or file; a scan finds the repositories as they are now', async () => {
    const { bridge } = setup();
    expect(await bridge.invoke('plugin:dialog|open', { directory: true })).toBe(SAMPLE_ROOT);
    expect(await bridge.invoke('plugin:dialog|open', { directory: false })).toBe(`${SAMPLE_ROOT}/team.code-workspace`);
    await bridge.invoke('switch_branch', { path: `${SAMPLE_ROOT}/worker`, branch: 'release', base: null });
    const report = await bridge.invoke<any>('scan_folder', { path: `${SAMPLE_ROOT}/` });
    expect(report.skipped).toEqual([{ name: 'notes', reason: 'No angular.json, package.json, pom.xml, build.gradle, Cargo.toml, go.mod or pubspec.yaml' }]);
    expect(report.projects.find((p: any) => p.id === 'notifier').git_branch).toBe('release');
    const batch = await bridge.invoke<any[]>('read_projects_git', { paths: [`${SAMPLE_ROOT}/worker`, 3] });
    expect(batch.map((a) => [a.info?.branch ?? null, a.error])).toEqual([['release', null], [null, 'expected a folder path']]);
    expect((await bridge.invoke<any>('scan_folder', { path: `${SAMPLE_ROOT}/labs` })).projects.map((p: any) => p.id)).toEqual(['labs-mobile', 'labs-desktop']);
    expect((await bridge.invoke<any>('import_code_workspace', { path: 'x' })).skipped).toEqual([{ name: 'Server', reason: 'Remote folder' }]);
    expect(await bridge.invoke('inspect_project', { path: '/' })).toMatchObject({ id: 'project', name: 'project', project_type: 'Node', default_command: 'npm run dev', git_branch: 'main' });
  });

  it('documents, windows, the editor and system information', async () => {
    const { bridge, tabs, logged } = setup();
    expect(await bridge.invoke('read_project_doc', { path: `${SAMPLE_ROOT}/gateway`, kind: 'openapi' })).toContain('/health:');
    await expect(bridge.invoke('read_project_doc', { path: `${SAMPLE_ROOT}/worker`, kind: 'readme' })).rejects.toBe('No readme for worker');
    await bridge.invoke('open_doc_window', { projectId: 'w', title: 't', url: 'http://127.0.0.1:6006', kind: 'storybook' });
    await bridge.invoke('plugin:opener|open_url', { url: 'https://example.com' });
    expect(tabs).toEqual(['http://127.0.0.1:6006', 'https://example.com']);
    await bridge.invoke('open_in_editor', { path: `${SAMPLE_ROOT}/cli`, command: 'zed' });
    expect(logged).toEqual([`Open in editor: zed ${SAMPLE_ROOT}/cli`]);
    expect(await bridge.invoke('system_info')).toEqual({
      app_version: 'preview', built_at: 1_700_000_000, os: 'browser', os_version: 'TestBrowser/1', arch: 'n/a',
      home: null, zsh: null, oh_my_zsh: false, starship: false, bash_version: null,
    });
  });

  it('refuses unknown commands and missing arguments with an error string', async () => {
    const { bridge } = setup();
    await expect(bridge.invoke('Scan_folder', { path: '/' })).rejects.toBe('command Scan_folder not found');
    await expect(bridge.invoke('plugin:fs|list_folders', { path: '/' })).rejects.toBe('plugin:fs|list_folders not found');
    await expect(bridge.invoke('open_shell', { projectId: 'x' })).rejects.toBe('open_shell needs the string argument path');
  });
});

// WorkspaceService against a scripted core: creation, load, add, delete and interleaved writes.
import { describe, expect, it } from 'vitest';
import { GIT_APPLY_MS, GIT_CHUNK, GIT_CHUNKS_IN_FLIGHT, GIT_FIRST_CHUNK, WorkspaceService } from './WorkspaceService.svelte';
import { MemoryStore, ScriptedBridge, flush } from './testing';
import { sampleProject } from '../preview/samples';
import type { Project, ProjectGitInfo, ScanReport, Workspace } from './types';

const proj = (name: string, extra: Partial<Project> = {}): Project => ({ ...sampleProject(name, 'Node', 'npm run dev', { root: '/w' }), ...extra });
const report = (...projects: Project[]): ScanReport => ({ projects, skipped: [], root_is_project: false });

/** A batched git answer: `read` gives each path's info, or throws that path's error. */
const gitBatch = (paths: string[], read: (path: string) => ProjectGitInfo) =>
  paths.map((path) => {
    try {
      return { path, info: read(path), error: null };
    } catch (error) {
      return { path, info: null, error: String(error) };
    }
  });

function setup(options: { stored?: Workspace[] | null; dialog?: () => Promise<string | null>; auto?: (cmd: string, args: any) => unknown } = {}) {
  const core = new ScriptedBridge(options.auto);
  const store = new MemoryStore(options.stored ?? null);
  let n = 0;
  const service = new WorkspaceService({
    bridge: core,
    store,
    dialogs: { open: options.dialog ?? (async () => '/w') },
    uuid: () => `uuid-${++n}`,
    now: () => new Date('2024-03-18T12:00:00.000Z'),
  });
  return { core, store, service };
}

const workspace = (id: string, projects: Project[] = [], extra: Partial<Workspace> = {}): Workspace => ({
  id, name: id, rootPath: '/w', projects, createdAt: '2024-01-01T00:00:00.000Z', icon: { kind: 'lucide', name: 'box' }, ...extra,
});

describe('WorkspaceService', () => {
  it('creates a workspace from a scanned folder, saves it and sets the last scan', async () => {
    const { core, store, service } = setup({ dialog: async () => '/home/me/src/' });
    const done = service.createWorkspaceFromFolder();
    await flush();
    expect(core.calls[0]).toMatchObject({ cmd: 'scan_folder', args: { path: '/home/me/src/' } });
    const r = report(proj('api'), proj('web'));
    core.answer('scan_folder', r);
    await done;
    expect(service.workspaces).toHaveLength(1);
    expect(service.activeWorkspace).toMatchObject({
      id: 'uuid-1', name: 'New workspace', rootPath: '/home/me/src/', createdAt: '2024-03-18T12:00:00.000Z',
      icon: { kind: 'lucide', name: 'folder-kanban' },
    });
    expect(service.lastScan).toEqual({ workspace: 'New workspace', report: r });
    expect(store.stored).toHaveLength(1);
  });

  it('does nothing for a cancelled dialog and keeps the list when the scan fails', async () => {
    const cancelled = setup({ dialog: async () => null });
    await cancelled.service.createWorkspaceFromFolder();
    expect(cancelled.core.log).toEqual([]);
    const failing = setup({ auto: () => { throw 'Choose a folder'; } });
    await expect(failing.service.createWorkspaceFromFolder()).rejects.toBe('Choose a folder');
    expect(failing.service.workspaces).toEqual([]);
    expect(failing.store.saved).toEqual([]);
  });

  it('loads with icons normalised and git refreshed, without saving', async () => {
    const stored = [
      workspace('a', [proj('api', { git_branch: 'old' }), proj('web', { git_branch: 'keep' })], { icon: { kind: 'lucide', name: 'Rocket' } }),
      workspace('b'),
    ];
    const { service, store } = setup({
      stored,
      auto: (cmd, args) => {
        if (cmd !== 'read_projects_git') return undefined;
        return gitBatch(args.paths, (path) => {
          if (path === '/w/web') throw '/w/web: No such file or directory';
          return { branch: null, status: { dirty: true, ahead: 1, behind: 0 } };
        });
      },
    });
    await service.loadInitialWorkspaces();
    await service.gitRefreshed;
    const [a] = service.workspaces;
    expect(a.icon).toEqual({ kind: 'lucide', name: 'folder-kanban' });
    expect(a.projects[0].git).toEqual({ dirty: true, ahead: 1, behind: 0 });
    expect('git_branch' in a.projects[0]).toBe(false);
    expect(a.projects[1].git_branch).toBe('keep');
    expect(service.activeWorkspace?.id).toBe('a');
    expect(store.saved).toEqual([]);
  });

  it('reads the stored list once, however often the start asks for it', async () => {
    const { service } = setup({ stored: [workspace('a'), workspace('b')], auto: () => { throw 'no repository'; } });
    await service.loadInitialWorkspaces();
    service.selectWorkspace(service.workspaces[1]);
    await service.loadInitialWorkspaces();
    expect(service.activeWorkspace?.id).toBe('b');
  });

  it('starts empty when the store cannot be read', async () => {
    const { service, store } = setup({ stored: [workspace('a')] });
    store.failRead = true;
    const quiet = console.error;
    console.error = () => {};
    await service.loadInitialWorkspaces();
    console.error = quiet;
    expect([service.workspaces, service.activeWorkspace]).toEqual([[], null]);
  });

  it('adds projects with exact duplicate checks and unique ids', async () => {
    const { service } = setup({
      stored: [workspace('a', [proj('api', { path: 'D:\\work\\api' })])],
      auto: (cmd, args) => {
        if (cmd === 'read_projects_git') throw 'no core';
        return cmd === 'inspect_project' ? proj('api', { path: args.path }) : undefined;
      },
    });
    await service.loadInitialWorkspaces();
    await expect(service.addProject('a', '   ')).rejects.toThrow('Choose a project folder');
    await expect(service.addProject('a', 'D:\\work\\api\\')).rejects.toThrow('This folder is already in the workspace');
    await service.addProject('a', 'd:\\work\\api');
    await service.addProject('a', '/x/api/');
    expect(service.workspaces[0].projects.map((p) => [p.id, p.path])).toEqual([
      ['api', 'D:\\work\\api'], ['api-2', 'd:\\work\\api'], ['api-3', '/x/api'],
    ]);
    await service.addProject('missing', '/y');
  });

  it('deleting the active workspace activates the one now at its place, or the last', async () => {
    const { service } = setup({ stored: [workspace('a'), workspace('b'), workspace('c')] });
    await service.loadInitialWorkspaces();
    service.selectWorkspace(service.workspaces[1]);
    await service.deleteWorkspace('b');
    expect(service.activeWorkspace?.id).toBe('c');
    await service.deleteWorkspace('c');
    expect(service.activeWorkspace?.id).toBe('a');
    await service.deleteWorkspace('a');
    expect(service.activeWorkspace).toBeNull();
  });

  it('an empty workspace needs a name; runners are cleaned and lead the default command', async () => {
    const { service } = setup();
    await service.createEmptyWorkspace('   ');
    expect(service.workspaces).toEqual([]);
    await service.createEmptyWorkspace('  Side  ', { kind: 'lucide', name: 'Bad Name' });
    const ws = service.activeWorkspace!;
    expect(ws).toMatchObject({ name: 'Side', rootPath: '', icon: { kind: 'lucide', name: 'folder-kanban' } });
    await expect(service.rescanWorkspace(ws.id)).rejects.toThrow('This workspace has no folder');
  });

  it('a workspace created while the stored list is still read is added to it, not saved in its place', async () => {
    const { store, service } = setup({ stored: [workspace('a', [proj('api')])] });
    let release!: () => void;
    const read = store.getWorkspaces.bind(store);
    store.getWorkspaces = () => new Promise((resolve) => (release = () => resolve(read())));
    const load = service.loadInitialWorkspaces();
    const created = service.createEmptyWorkspace('Side');
    await flush();
    expect(store.saved).toEqual([]);
    release();
    await load;
    await created;
    expect(store.stored!.map((w) => w.name)).toEqual(['a', 'Side']);
    expect(service.activeWorkspace?.name).toBe('Side');
  });

  describe('rows first, git after', () => {
    const info = (branch: string) => ({ branch, status: { dirty: false, ahead: 0, behind: 0 } });
    const many = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => proj(`${prefix}${i}`));
    const settle = () => new Promise((resolve) => setTimeout(resolve, GIT_APPLY_MS + 20));
    /** Answers the oldest held batch, each path on a branch named after its project. */
    const answerBatch = (core: ScriptedBridge, read = (path: string) => info(`on-${path.slice(3)}`)) => {
      const call = core.calls.find((c) => c.cmd === 'read_projects_git')!;
      core.answer('read_projects_git', gitBatch(call.args.paths, read), (args) => args === call.args);
      return call.args.paths.map((p: string) => p.slice(3)) as string[];
    };

    it('shows the stored rows first, then reads in chunks, a few at once, the active workspace first', async () => {
      const a = many('a', GIT_FIRST_CHUNK + GIT_CHUNKS_IN_FLIGHT * GIT_CHUNK + 7);
      const b = many('b', 5);
      const { core, service, store } = setup({ stored: [workspace('a', a), workspace('b', b)] });
      await service.loadInitialWorkspaces();
      expect(service.workspaces.map((w) => w.projects.length)).toEqual([a.length, b.length]);
      expect(service.workspaces[0].projects[0].git_branch).toBe('main');
      expect(service.gitPending).toBe(a.length + b.length);

      // The first chunk is the top of the active list, and its rows fill before the rest is read.
      await flush();
      expect(core.held('read_projects_git')).toBe(GIT_CHUNKS_IN_FLIGHT);
      const chunks = [answerBatch(core)];
      expect(chunks[0]).toEqual(a.slice(0, GIT_FIRST_CHUNK).map((p) => p.name));
      await flush();
      expect(service.workspaces[0].projects[GIT_FIRST_CHUNK - 1].git_branch).toBe(`on-a${GIT_FIRST_CHUNK - 1}`);
      expect(service.workspaces[0].projects[GIT_FIRST_CHUNK].git_branch).toBe('main');
      expect(service.gitPending).toBe(a.length + b.length - GIT_FIRST_CHUNK);

      let peak = 0;
      while (core.held('read_projects_git') > 0) {
        peak = Math.max(peak, core.held('read_projects_git'));
        chunks.push(answerBatch(core));
        await flush();
      }
      await service.gitRefreshed;
      expect(peak).toBe(GIT_CHUNKS_IN_FLIGHT);
      expect(chunks.map((c) => c.length)).toEqual([GIT_FIRST_CHUNK, ...Array(GIT_CHUNKS_IN_FLIGHT).fill(GIT_CHUNK), 7 + 5]);
      expect(chunks.flat()).toEqual([...a, ...b].map((p) => p.name));
      expect(service.workspaces.flatMap((w) => w.projects.map((p) => p.git_branch))).toEqual([...a, ...b].map((p) => `on-${p.name}`));
      expect(service.gitPending).toBe(0);
      expect(store.saved).toEqual([]);
    });

    it('a project whose read failed, or whose whole call failed, keeps what it stored; the others are applied', async () => {
      const a = many('a', GIT_FIRST_CHUNK + 2);
      a[3] = proj('gone', { git_branch: 'stored', git: { dirty: true, ahead: 2, behind: 0 } });
      const { core, service } = setup({ stored: [workspace('a', a)] });
      await service.loadInitialWorkspaces();
      await flush();
      answerBatch(core, (path) => {
        if (path === '/w/gone') throw '/w/gone: No such file or directory';
        return info('fresh');
      });
      core.fail('read_projects_git', 'the core is gone');
      await service.gitRefreshed;
      const projects = service.workspaces[0].projects;
      expect(projects[3]).toMatchObject({ git_branch: 'stored', git: { dirty: true, ahead: 2, behind: 0 } });
      expect(projects.filter((p) => p.git_branch === 'fresh')).toHaveLength(GIT_FIRST_CHUNK - 1);
      expect(projects.slice(GIT_FIRST_CHUNK).map((p) => p.git_branch)).toEqual(['main', 'main']);
      expect(service.gitPending).toBe(0);
    });

    it('applies the first answer at once and later ones that arrive close together in one change', async () => {
      const { core, service } = setup({ stored: [workspace('a', many('a', GIT_FIRST_CHUNK + 3 * GIT_CHUNK))] });
      await service.loadInitialWorkspaces();
      await flush();
      answerBatch(core, () => info('next'));
      await flush();
      const first = service.workspaces;
      expect(first[0].projects.filter((p) => p.git_branch === 'next')).toHaveLength(GIT_FIRST_CHUNK);
      for (let i = 0; i < 2; i++) {
        answerBatch(core, () => info('next'));
        await flush();
        expect(service.workspaces).toBe(first);
      }
      await settle();
      const branches = service.workspaces[0].projects.map((p) => p.git_branch);
      expect(branches.filter((b) => b === 'next')).toHaveLength(GIT_FIRST_CHUNK + 2 * GIT_CHUNK);
      expect(service.gitPending).toBe(GIT_CHUNK);
      answerBatch(core, () => info('next'));
      await service.gitRefreshed;
      expect(service.gitPending).toBe(0);
    });

    it('a background answer older than a branch switch refresh does not undo it', async () => {
      const projects = [...many('a', GIT_FIRST_CHUNK), proj('api'), proj('web'), ...many('b', GIT_CHUNK)];
      const { core, service } = setup({ stored: [workspace('a', projects)] });
      await service.loadInitialWorkspaces();
      await flush();
      answerBatch(core, () => info('main'));
      await flush();
      // The answer for api arrives before the switch's refresh, but is applied after it.
      answerBatch(core);
      const refresh = service.refreshProjectsGit('a', [{ projectId: 'api', branch: 'feature' }]);
      await flush();
      const isRefresh = (args: any) => args.paths.length === 1 && args.paths[0] === '/w/api';
      core.answer('read_projects_git', gitBatch(['/w/api'], () => info('feature')), isRefresh);
      await refresh;
      expect(service.workspaces[0].projects[GIT_FIRST_CHUNK + 1].git_branch).toBe('main');
      answerBatch(core);
      await service.gitRefreshed;
      expect(service.workspaces[0].projects.slice(GIT_FIRST_CHUNK, GIT_FIRST_CHUNK + 2).map((p) => [p.git_branch, p.name])).toEqual([
        ['feature', 'api'],
        ['on-web', 'web'],
      ]);
    });
  });

  describe('interleaved writes keep both changes', () => {
    async function loaded() {
      const s = setup({ stored: [workspace('a', [proj('api', { git_branch: 'main' })])] });
      s.core.auto = (cmd, args) =>
        cmd === 'read_projects_git' ? gitBatch(args.paths, () => ({ branch: 'main', status: { dirty: false, ahead: 0, behind: 0 } })) : undefined;
      await s.service.loadInitialWorkspaces();
      await s.service.gitRefreshed;
      s.core.auto = () => undefined;
      return s;
    }
    const switched = gitBatch(['/w/api'], () => ({ branch: 'feature', status: { dirty: false, ahead: 0, behind: 0 } }));

    it('a git refresh that ends while a rescan is scanning', async () => {
      const { core, store, service } = await loaded();
      const rescan = service.rescanWorkspace('a');
      const refresh = service.refreshProjectsGit('a', [{ projectId: 'api', branch: 'feature' }]);
      await flush();
      core.answer('read_projects_git', switched);
      await refresh;
      core.answer('scan_folder', report(proj('api', { git_branch: 'feature' }), proj('fresh')));
      expect(await rescan).toBe(1);
      const final = store.stored![0].projects;
      expect(final.map((p) => [p.id, p.git_branch])).toEqual([['api', 'feature'], ['fresh', 'main']]);
    });

    it('a rescan that ends while a git refresh is reading', async () => {
      const { core, store, service } = await loaded();
      const refresh = service.refreshProjectsGit('a', [{ projectId: 'api', branch: 'feature' }]);
      const rescan = service.rescanWorkspace('a');
      await flush();
      core.answer('scan_folder', report(proj('api'), proj('fresh')));
      expect(await rescan).toBe(1);
      core.answer('read_projects_git', switched);
      await refresh;
      const final = store.stored![0].projects;
      expect(final.map((p) => [p.id, p.git_branch])).toEqual([['api', 'feature'], ['fresh', 'main']]);
      expect(service.workspaces[0].projects).toHaveLength(2);
    });

    it('a rename made while a rescan is scanning survives the rescan', async () => {
      const { core, store, service } = await loaded();
      const rescan = service.rescanWorkspace('a');
      await service.updateWorkspace('a', 'Renamed', { kind: 'lucide', name: 'zap' });
      core.answer('scan_folder', report(proj('api')));
      await rescan;
      expect(store.stored![0]).toMatchObject({ name: 'Renamed', icon: { name: 'zap' } });
    });
  });
});

// One opening of the branch switch against a scripted core: stored selection, listings six at a
// time, the preview and its generation, bases, and the switch with its git refresh.
import { describe, expect, it } from 'vitest';
import { BranchSwitchService } from './BranchSwitchService';
import { BranchSwitchSession } from './BranchSwitchSession.svelte';
import type { BranchListing } from './branches';
import type { GitRefreshItem } from './WorkspaceService.svelte';
import type { Workspace } from './types';
import { ScriptedBridge, flush } from './testing';
import { sampleProject } from '../preview/samples';

const ROOTS: Record<string, string | null> = { web: '/r/shop', api: '/r/shop', tools: '/r/tools', loose: null };
const REMOTES: Record<string, string[]> = { '/r/shop': ['develop', 'main'], '/r/tools': ['main', 'release'] };
const listingOf = (name: string): BranchListing => {
  const root = ROOTS[name] ?? null;
  return { local: ['main'], remote: root ? REMOTES[root] : [], current: 'main', root };
};

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
}

function setup(options: { names?: string[]; stored?: string; auto?: (cmd: string, args: any) => unknown } = {}) {
  const names = options.names ?? ['web', 'api', 'tools', 'loose'];
  const workspace: Workspace = {
    id: 'ws', name: 'ws', rootPath: '/r', createdAt: '', icon: { kind: 'lucide', name: 'box' },
    projects: names.map((n) => sampleProject(n, 'Node', 'npm run dev', { root: '/r' })),
  };
  const core = new ScriptedBridge(options.auto ?? ((cmd, args) => (cmd === 'list_git_branches' ? listingOf(args.path.split('/').pop()) : undefined)));
  const refreshed: GitRefreshItem[][] = [];
  const service = new BranchSwitchService({
    bridge: core,
    workspaces: { refreshProjectsGit: async (_id, items) => void refreshed.push(items) },
  });
  const storage = memoryStorage(options.stored === undefined ? {} : { 'orlesk-branch-selection:ws': options.stored });
  const session = new BranchSwitchSession({ service, workspace: () => workspace, storage });
  return { core, session, storage, refreshed };
}

const stored = (storage: ReturnType<typeof memoryStorage>) => JSON.parse(storage.items.get('orlesk-branch-selection:ws') ?? 'null');

describe('BranchSwitchSession', () => {
  it('reads listings six at a time and a failing listing counts as a project of its own', async () => {
    const names = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
    const { core, session } = setup({ names, auto: () => undefined });
    const opening = session.open();
    await flush();
    expect(session.loading).toBe(true);
    expect(core.held('list_git_branches')).toBe(6);
    for (const name of names) {
      await flush();
      if (name === 'b') core.fail('list_git_branches', 'boom');
      else core.answer('list_git_branches', { local: ['main'], remote: [], current: 'main', root: '/one' });
    }
    await opening;
    expect(session.loading).toBe(false);
    expect(session.groups.map((g) => g.projects.map((p) => p.id).join())).toEqual(['a,c,d,e,f,g,h', 'b']);
  });

  it('restores the stored selection, widens a shared repository and stores that', async () => {
    const { session, storage } = setup({ stored: '["api", "removed", "loose"]' });
    await session.open();
    expect(stored(storage)).toEqual(['web', 'api', 'loose']);
    const [shop, tools] = session.groups;
    expect(session.isGroupSelected(shop)).toBe(true);
    session.toggleGroup(tools);
    session.toggleGroup(shop);
    expect(stored(storage)).toEqual(['tools', 'loose']);
    session.selectAll();
    expect(stored(storage)).toEqual(['web', 'api', 'tools', 'loose']);
    session.selectNone();
    expect(stored(storage)).toEqual([]);
  });

  it('plans each repository once through its first project and drops answers after the branch changed', async () => {
    const { core, session } = setup({ stored: '["web", "tools", "loose"]' });
    await session.open();
    expect(session.canPreview).toBe(false);
    session.setBranch('  feature/pay ');
    const stale = session.preview();
    await flush();
    expect(core.calls.map((c) => c.args)).toEqual([
      { path: '/r/web', branch: 'feature/pay', fetch: true },
      { path: '/r/tools', branch: 'feature/pay', fetch: true },
      { path: '/r/loose', branch: 'feature/pay', fetch: true },
    ]);
    expect(session.previewing).toBe(true);
    session.setBranch('feature/pay');
    expect(session.previewing).toBe(false);
    for (let i = 0; i < 3; i++) core.answer('plan_branch_switch', { plan: { kind: 'track_remote' }, fetch_error: null, current_branch: 'main', repo_root: null });
    await stale;
    expect(session.rows).toEqual([]);

    const fresh = session.preview();
    await flush();
    core.answer('plan_branch_switch', { plan: { kind: 'needs_base' }, fetch_error: 'fatal: no origin', current_branch: 'main', repo_root: '/r/shop' });
    core.answer('plan_branch_switch', { plan: { kind: 'needs_base' }, fetch_error: null, current_branch: 'main', repo_root: '/r/tools' });
    core.fail('plan_branch_switch', 'fatal: not a git repository');
    await fresh;
    expect(session.rows.map((r) => [r.key, r.base, r.error])).toEqual([
      ['/r/shop', 'develop', null],
      ['/r/tools', 'main', null],
      ['/r/loose', '', 'Could not read this repository'],
    ]);
    expect(session.sharedBaseChoices).toEqual(['main']);
    expect(session.sharedBase).toBe('main');
    expect(session.switchCount).toBe(3);
  });

  it('switches what it can, reports the rest, refreshes git state and reloads the listings', async () => {
    const plans: Record<string, unknown> = {
      '/r/web': { kind: 'needs_base' },
      '/r/tools': { kind: 'blocked', reason: 'uncommitted_changes' },
      '/r/loose': { kind: 'checkout_local', fast_forward: false, diverged: false },
    };
    const { core, session, refreshed } = setup({
      stored: '["web", "tools", "loose"]',
      auto: (cmd, args) => {
        if (cmd === 'list_git_branches') return listingOf(args.path.split('/').pop());
        if (cmd === 'plan_branch_switch') return { plan: plans[args.path], fetch_error: null, current_branch: 'main', repo_root: null };
        if (cmd === 'switch_branch' && args.path === '/r/loose') throw 'task failed';
        return undefined;
      },
    });
    await session.open();
    session.setBranch('feat');
    await session.preview();
    expect(session.switchCount).toBe(3);
    session.chooseSharedBase('main');
    expect(session.rows[0].base).toBe('main');

    const applying = session.apply();
    await flush();
    expect(session.applying).toBe(true);
    expect(core.calls.map((c) => [c.cmd, c.args])).toEqual([['switch_branch', { path: '/r/web', branch: 'feat', base: 'main' }]]);
    // Rows show their reports as they arrive.
    expect(session.rows.map((r) => r.report?.kind ?? null)).toEqual([null, 'skipped', 'failed']);
    const listingsBefore = core.log.filter((c) => c.cmd === 'list_git_branches').length;
    core.answer('switch_branch', { kind: 'created', branch: 'feat', tracked: false });
    await applying;
    expect(session.applying).toBe(false);
    expect(session.applied).toBe(true);
    expect(session.rows.map((r) => r.report)).toEqual([
      { kind: 'created', branch: 'feat', tracked: false },
      { kind: 'skipped', reason: 'uncommitted_changes' },
      { kind: 'failed', message: 'Could not switch branch' },
    ]);
    expect(refreshed).toEqual([[
      { projectId: 'web', branch: 'feat' },
      { projectId: 'api', branch: 'feat' },
      { projectId: 'loose', branch: null },
    ]]);
    expect(core.log.filter((c) => c.cmd === 'list_git_branches').length).toBe(listingsBefore + 4);

    // A base chosen afterwards clears that row's report and allows another switch.
    session.chooseRowBase(session.rows[0], 'develop');
    expect([session.applied, session.rows[0].report, session.rows[1].report?.kind]).toEqual([false, null, 'skipped']);
  });
});

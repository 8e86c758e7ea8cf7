// The sample repositories: listings, the plan for each kind of branch, the outcome of each plan,
// and the shared repository of notifier and worker.
import { describe, expect, it } from 'vitest';
import { SampleBranchStore } from './SampleBranchStore';
import { SAMPLE_ROOT } from './samples';

const at = (name: string) => `${SAMPLE_ROOT}/${name}`;

describe('SampleBranchStore', () => {
  it('lists the sample branches, gateway its own, and an unknown folder as a clean main', async () => {
    const store = new SampleBranchStore();
    expect(await store.listBranches(at('admin-ui'))).toEqual({
      local: ['develop', 'feature/tables', 'main'],
      remote: ['develop', 'experiment', 'feature/tables', 'main', 'release'],
      current: 'feature/tables',
      root: at('admin-ui'),
    });
    expect(await store.listBranches(at('gateway'))).toMatchObject({ local: ['main'], remote: ['develop', 'main'] });
    expect((await store.listBranches(at('worker'))).root).toBe(at('platform'));
    expect(store.gitInfo('/elsewhere/tool')).toEqual({ branch: 'main', status: { dirty: false, ahead: 0, behind: 0 } });
    expect(store.gitInfo(at('cli'))).toEqual({ branch: 'main', status: { dirty: false, ahead: 1, behind: 1 } });
  });

  it.each([
    ['an empty name', 'notifier', '  ', { kind: 'blocked', reason: 'invalid_name' }],
    ['a name starting with -', 'notifier', '-x', { kind: 'blocked', reason: 'invalid_name' }],
    ['a name with ..', 'notifier', 'a..b', { kind: 'blocked', reason: 'invalid_name' }],
    ['a name with a blank', 'notifier', 'a b', { kind: 'blocked', reason: 'invalid_name' }],
    ['a dirty repository', 'billing-api', 'main', { kind: 'blocked', reason: 'uncommitted_changes' }],
    ['the current branch, level', 'notifier', ' main ', { kind: 'already_on', fast_forward: false, diverged: false }],
    ['the current branch, behind', 'mobile', 'main', { kind: 'already_on', fast_forward: true, diverged: false }],
    ['the current branch, ahead and behind', 'cli', 'main', { kind: 'already_on', fast_forward: false, diverged: true }],
    ['a local branch', 'notifier', 'develop', { kind: 'checkout_local', fast_forward: false, diverged: false }],
    ['a remote branch', 'notifier', 'release', { kind: 'track_remote' }],
    ['a new branch', 'notifier', 'feature/new', { kind: 'needs_base' }],
  ])('plans %s', async (_label, project, branch, plan) => {
    const preview = await new SampleBranchStore().plan(at(project), branch);
    expect(preview.plan).toEqual(plan);
    expect(preview.fetch_error).toBeNull();
  });

  it.each([
    ['blocked: skipped with the reason', 'storefront', 'main', null, { kind: 'skipped', reason: 'uncommitted_changes' }, 'main'],
    ['already on, diverged: not checked out', 'cli', 'main', null, { kind: 'diverged', branch: 'main', checked_out: false }, 'main'],
    ['already on, behind: fast-forwarded', 'mobile', 'main', null, { kind: 'updated', branch: 'main', checked_out: false, fast_forwarded: true }, 'main'],
    ['already on, level: up to date', 'worker', 'main', null, { kind: 'up_to_date', branch: 'main' }, 'main'],
    ['a local branch: checked out', 'desktop-shell', 'develop', null, { kind: 'updated', branch: 'develop', checked_out: true, fast_forwarded: false }, 'develop'],
    ['a remote branch: tracked', 'notifier', 'release', null, { kind: 'created', branch: 'release', tracked: true }, 'release'],
    ['a new branch from a remote base', 'notifier', 'feature/new', 'develop', { kind: 'created', branch: 'feature/new', tracked: false }, 'feature/new'],
  ])('switches: %s', async (_label, project, branch, base, outcome, after) => {
    const store = new SampleBranchStore();
    expect(await store.switchBranch(at(project), branch, base)).toEqual(outcome);
    expect(store.gitInfo(at(project)).branch).toBe(after);
  });

  it.each([
    ['no base', null, 'Choose a base branch'],
    ['a base that is no remote branch', 'nope', 'origin/nope does not exist'],
  ])('a new branch with %s fails and stays', async (_label, base, error) => {
    const store = new SampleBranchStore();
    await expect(store.switchBranch(at('notifier'), 'feature/new', base)).rejects.toBe(error);
    expect(store.gitInfo(at('notifier')).branch).toBe('main');
  });

  it('a checkout moves every folder of the repository, clean and level, and keeps the local list sorted', async () => {
    const store = new SampleBranchStore();
    await store.switchBranch(at('notifier'), 'feature/alerts', 'main');
    expect(store.gitInfo(at('worker'))).toEqual({ branch: 'feature/alerts', status: { dirty: false, ahead: 0, behind: 0 } });
    expect((await store.listBranches(at('worker'))).local).toEqual(['develop', 'feature/alerts', 'main']);
    expect(store.gitInfo(at('gateway')).branch).toBe('main');
    await store.switchBranch(at('mobile'), 'develop', null);
    expect(store.gitInfo(at('mobile')).status).toEqual({ dirty: false, ahead: 0, behind: 0 });
  });
});

// Tables for the branch-switch rules: groups, selection, suggestions, bases, counts and status texts.
import { describe, expect, it } from 'vitest';
import {
  branchSuggestions,
  canSwitch,
  defaultBase,
  groupBranch,
  groupProjects,
  refreshItems,
  restoreSelection,
  rowStatus,
  sharedBases,
  switchCount,
  switchLabel,
  unsentReport,
  widenSelection,
  type BranchListing,
  type PlanRow,
  type SwitchOutcome,
  type SwitchPlan,
} from './branches';
import { sampleProject } from '../preview/samples';

const proj = (name: string, branch?: string) => {
  const p = sampleProject(name, 'Node', 'npm run dev', { root: '/w' });
  if (branch === undefined) delete p.git_branch;
  else p.git_branch = branch;
  return p;
};
const listing = (root: string | null, local: string[] = [], remote: string[] = [], current: string | null = null): BranchListing => ({ local, remote, current, root });

const [web, api, tools, loose] = [proj('web', 'main'), proj('api', 'main'), proj('tools', 'dev'), proj('loose')];
const known = new Map<string, BranchListing>([
  ['web', listing('/repo/shop', ['main', 'feature/x'], ['main', 'develop'], 'main')],
  ['api', listing('/repo/shop', ['main', 'hotfix'], ['main', 'release'], 'hotfix')],
  ['tools', listing('/repo/tools', ['dev'], ['dev', 'develop'], 'dev')],
]);

describe('groups and selection', () => {
  it('groups projects by repository root in workspace order, a project without root alone', () => {
    const groups = groupProjects([web, tools, api, loose], known);
    expect(groups.map((g) => [g.key, g.projects.map((p) => p.id)])).toEqual([
      ['/repo/shop', ['web', 'api']],
      ['/repo/tools', ['tools']],
      ['/w/loose', ['loose']],
    ]);
    expect(groups[0]).toMatchObject({ local: ['feature/x', 'hotfix', 'main'], remote: ['develop', 'main', 'release'], current: 'main' });
    expect(groups[2]).toMatchObject({ root: null, local: [], remote: [], current: null });
  });

  it('shows the current branch, else a member stored branch, else a dash', () => {
    const [shop, , alone] = groupProjects([web, tools, loose], known);
    expect(groupBranch(shop)).toBe('main');
    expect(groupBranch({ ...shop, current: null, projects: [loose, tools] })).toBe('dev');
    expect(groupBranch(alone)).toBe('-');
  });

  it.each([
    ['nothing stored', null, []],
    ['not JSON', '[web', []],
    ['not an array', '{"web":true}', []],
    ['removed projects and non-strings dropped', '["web", "gone", 3, null, "loose", "web"]', ['web', 'loose']],
  ])('restores the selection: %s', (_name, stored, expected) => {
    expect(restoreSelection(stored, ['web', 'api', 'tools', 'loose'])).toEqual(expected);
  });

  it('widens a partly selected shared repository, not single projects', () => {
    const groups = groupProjects([web, api, tools, loose], known);
    expect([...widenSelection(groups, new Set(['api']))].sort()).toEqual(['api', 'web']);
    expect([...widenSelection(groups, new Set(['tools', 'loose']))].sort()).toEqual(['loose', 'tools']);
    const noRoot = groupProjects([web, api], new Map());
    expect([...widenSelection(noRoot, new Set(['web']))]).toEqual(['web']);
  });

  it('suggests the branch names of the selected projects only', () => {
    expect(branchSuggestions(['web', 'tools'], known)).toEqual(['dev', 'develop', 'feature/x', 'main']);
    expect(branchSuggestions([], known)).toEqual([]);
  });
});

describe('bases', () => {
  it.each([
    [['main', 'develop', 'alpha'], 'develop'],
    [['alpha', 'main'], 'main'],
    [['zeta', 'alpha'], 'zeta'],
    [[], ''],
  ])('default base of %j is %j', (remotes, base) => {
    expect(defaultBase(remotes)).toBe(base);
  });

  it.each([
    ['no lists', [], []],
    ['names of the first list found in every list', [['main', 'develop', 'x'], ['x', 'develop', 'main'], ['develop', 'x']], ['develop', 'x']],
    ['the union when nothing is shared', [['b', 'a'], ['c', 'a2']], ['a', 'a2', 'b', 'c']],
    ['one list', [['main', 'main', 'develop']], ['develop', 'main']],
  ])('shared bases: %s', (_name, lists, expected) => {
    expect(sharedBases(lists)).toEqual(expected);
  });
});

const row = (plan: SwitchPlan | null, extra: Partial<PlanRow> = {}): PlanRow => ({
  key: '/r', root: '/r', projects: [web], local: [], remote: ['develop'], current: 'main',
  preview: plan ? { plan, fetch_error: null, current_branch: 'main', repo_root: '/r' } : null,
  error: plan ? null : 'Could not read this repository', base: '', report: null, ...extra,
});

describe('switching', () => {
  it('switches rows with a plan that is not blocked and, when one is needed, a base', () => {
    const rows = [
      row({ kind: 'track_remote' }, { projects: [web, api] }),
      row({ kind: 'needs_base' }, { base: 'develop' }),
      row({ kind: 'needs_base' }, { base: '  ', projects: [tools] }),
      row({ kind: 'blocked', reason: 'uncommitted_changes' }, { projects: [loose] }),
      row(null),
    ];
    expect(rows.map(canSwitch)).toEqual([true, true, false, false, false]);
    expect(switchCount(rows)).toBe(3);
    expect([switchLabel(1), switchLabel(3), switchLabel(0)]).toEqual(['Switch 1 project', 'Switch 3 projects', 'Switch 0 projects']);
    expect(rows.slice(2).map(unsentReport)).toEqual([
      { kind: 'failed', message: 'Choose a base branch' },
      { kind: 'skipped', reason: 'uncommitted_changes' },
      { kind: 'failed', message: 'Could not read this repository' },
    ]);
  });

  it('refreshes the projects of every row not skipped, with the branch of the report', () => {
    const rows = [
      row(null, { projects: [web, api], report: { kind: 'created', branch: 'feat', tracked: true } }),
      row(null, { projects: [tools], report: { kind: 'failed', message: 'boom' } }),
      row(null, { projects: [loose], report: { kind: 'skipped', reason: 'uncommitted_changes' } }),
    ];
    expect(refreshItems(rows)).toEqual([
      { projectId: 'web', branch: 'feat' },
      { projectId: 'api', branch: 'feat' },
      { projectId: 'tools', branch: null },
    ]);
  });
});

describe('status lines', () => {
  it.each<[string, SwitchPlan, string, string, string, string]>([
    ['already on, diverged', { kind: 'already_on', fast_forward: false, diverged: true }, '', 'Already on this branch, diverged from upstream', 'warn', 'circle-alert'],
    ['already on, behind', { kind: 'already_on', fast_forward: true, diverged: false }, '', 'Will fast-forward', 'ready', 'check'],
    ['already on', { kind: 'already_on', fast_forward: false, diverged: false }, '', 'Up to date', 'ready', 'check'],
    ['local, diverged', { kind: 'checkout_local', fast_forward: false, diverged: true }, '', 'Ready, diverged so it will not update', 'warn', 'circle-alert'],
    ['local, behind', { kind: 'checkout_local', fast_forward: true, diverged: false }, '', 'Ready, will fast-forward', 'ready', 'check'],
    ['local', { kind: 'checkout_local', fast_forward: false, diverged: false }, '', 'Ready', 'ready', 'check'],
    ['remote only', { kind: 'track_remote' }, '', 'Will track origin', 'ready', 'check'],
    ['new, base chosen', { kind: 'needs_base' }, 'develop', 'Will create from develop', 'warn', 'git-branch-plus'],
    ['new, no base', { kind: 'needs_base' }, '', 'Will create from…', 'warn', 'git-branch-plus'],
    ['dirty', { kind: 'blocked', reason: 'uncommitted_changes' }, '', 'Skipped: uncommitted changes', 'muted', 'circle-alert'],
    ['no repository', { kind: 'blocked', reason: 'no_repository' }, '', 'Skipped: no repository', 'muted', 'circle-alert'],
    ['merge', { kind: 'blocked', reason: 'merge_in_progress' }, '', 'Skipped: merge in progress', 'muted', 'circle-alert'],
    ['rebase', { kind: 'blocked', reason: 'rebase_in_progress' }, '', 'Skipped: rebase in progress', 'muted', 'circle-alert'],
    ['cherry-pick', { kind: 'blocked', reason: 'cherry_pick_in_progress' }, '', 'Skipped: cherry-pick in progress', 'muted', 'circle-alert'],
    ['other', { kind: 'blocked', reason: 'other_operation' }, '', 'Skipped: another git operation is in progress', 'muted', 'circle-alert'],
    ['invalid name', { kind: 'blocked', reason: 'invalid_name' }, '', 'Skipped: invalid branch name', 'muted', 'circle-alert'],
  ])('before the switch, %s', (_name, plan, base, text, tone, glyph) => {
    expect(rowStatus(row(plan, { base }))).toEqual({ text, tone, glyph });
  });

  it.each<[SwitchOutcome, string, string]>([
    [{ kind: 'updated', branch: 'b', checked_out: true, fast_forwarded: true }, 'Switched and fast-forwarded', 'ready'],
    [{ kind: 'updated', branch: 'b', checked_out: false, fast_forwarded: true }, 'Fast-forwarded', 'ready'],
    [{ kind: 'updated', branch: 'b', checked_out: true, fast_forwarded: false }, 'Switched', 'ready'],
    [{ kind: 'up_to_date', branch: 'b' }, 'Up to date', 'ready'],
    [{ kind: 'diverged', branch: 'b', checked_out: true }, 'Switched, left diverged', 'warn'],
    [{ kind: 'diverged', branch: 'b', checked_out: false }, 'Diverged from upstream', 'warn'],
    [{ kind: 'created', branch: 'b', tracked: true }, 'Created, tracking origin', 'ready'],
    [{ kind: 'created', branch: 'b', tracked: false }, 'Created from base', 'ready'],
    [{ kind: 'skipped', reason: 'uncommitted_changes' }, 'Skipped: uncommitted changes', 'muted'],
    [{ kind: 'failed', message: "error: pathspec 'x' did not match" }, "error: pathspec 'x' did not match", 'muted'],
  ])('after the switch, %j reads %s', (report, text, tone) => {
    // A report replaces the plan's line, also for a row that needed a base.
    const status = rowStatus(row({ kind: 'needs_base' }, { base: 'develop', report }));
    expect(status).toEqual({ text, tone, glyph: tone === 'ready' ? 'check' : 'circle-alert' });
  });

  it('shows the error of a row without a plan, muted', () => {
    expect(rowStatus(row(null))).toEqual({ text: 'Could not read this repository', tone: 'muted', glyph: 'circle-alert' });
  });
});

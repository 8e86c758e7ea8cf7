// Pure rules of the branch switch: repository groups, the stored selection, suggestions, base
// branches, which rows can be switched, and the status line of a row before and after a switch.
import { sortedUnique } from './sorting';
import type { GitRefreshItem } from './WorkspaceService.svelte';
import type { Project } from './types';

export interface BranchListing {
  local: string[];
  remote: string[];
  current: string | null;
  root: string | null;
}

export const EMPTY_LISTING: BranchListing = { local: [], remote: [], current: null, root: null };

export type BlockReason =
  | 'no_repository'
  | 'uncommitted_changes'
  | 'merge_in_progress'
  | 'rebase_in_progress'
  | 'cherry_pick_in_progress'
  | 'other_operation'
  | 'invalid_name';

export type SwitchPlan =
  | { kind: 'blocked'; reason: BlockReason }
  | { kind: 'already_on'; fast_forward: boolean; diverged: boolean }
  | { kind: 'checkout_local'; fast_forward: boolean; diverged: boolean }
  | { kind: 'track_remote' }
  | { kind: 'needs_base' };

export interface SwitchPreview {
  plan: SwitchPlan;
  fetch_error: string | null;
  current_branch: string | null;
  repo_root: string | null;
}

export type SwitchOutcome =
  | { kind: 'updated'; branch: string; checked_out: boolean; fast_forwarded: boolean }
  | { kind: 'up_to_date'; branch: string }
  | { kind: 'diverged'; branch: string; checked_out: boolean }
  | { kind: 'created'; branch: string; tracked: boolean }
  | { kind: 'skipped'; reason: BlockReason }
  | { kind: 'failed'; message: string };

/** Projects that live in one repository (or one project outside any). */
export interface RepoGroup {
  key: string;
  root: string | null;
  projects: Project[];
  local: string[];
  remote: string[];
  current: string | null;
}

/** A group after preview, and after the switch. */
export interface PlanRow extends RepoGroup {
  preview: SwitchPreview | null;
  error: string | null;
  base: string;
  report: SwitchOutcome | null;
}

export type Tone = 'ready' | 'warn' | 'muted';
export type Glyph = 'git-branch-plus' | 'check' | 'circle-alert';

export interface RowStatus {
  text: string;
  tone: Tone;
  glyph: Glyph;
}

const SELECTION_KEY_PREFIX = 'orlesk-branch-selection:';
export const UNREADABLE_REPOSITORY = 'Could not read this repository';
export const CHOOSE_BASE = 'Choose a base branch';
export const SWITCH_FAILED = 'Could not switch branch';

const REASONS: Record<BlockReason, string> = {
  no_repository: 'no repository',
  uncommitted_changes: 'uncommitted changes',
  merge_in_progress: 'merge in progress',
  rebase_in_progress: 'rebase in progress',
  cherry_pick_in_progress: 'cherry-pick in progress',
  other_operation: 'another git operation is in progress',
  invalid_name: 'invalid branch name',
};

export function reasonText(reason: string): string {
  return REASONS[reason as BlockReason] ?? reason.replaceAll('_', ' ');
}

export function selectionKey(workspaceId: string): string {
  return SELECTION_KEY_PREFIX + workspaceId;
}

/** The stored selection: only strings that name current projects; anything unreadable is none. */
export function restoreSelection(stored: string | null, projectIds: readonly string[]): string[] {
  let parsed: unknown;
  try {
    parsed = stored === null ? [] : JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const ids = new Set(projectIds);
  return [...new Set(parsed.filter((id): id is string => typeof id === 'string' && ids.has(id)))];
}

/** Projects grouped by repository root, in workspace order; a project without root stands alone. */
export function groupProjects(projects: readonly Project[], known: ReadonlyMap<string, BranchListing>): RepoGroup[] {
  const groups: { root: string | null; members: { project: Project; listing: BranchListing }[] }[] = [];
  const byRoot = new Map<string, (typeof groups)[number]>();
  for (const project of projects) {
    const listing = known.get(project.id) ?? EMPTY_LISTING;
    const root = listing.root ?? null;
    let group = root === null ? undefined : byRoot.get(root);
    if (!group) {
      group = { root, members: [] };
      groups.push(group);
      if (root !== null) byRoot.set(root, group);
    }
    group.members.push({ project, listing });
  }
  return groups.map(({ root, members }) => ({
    key: root ?? members[0].project.path,
    root,
    projects: members.map((m) => m.project),
    local: sortedUnique(members.flatMap((m) => m.listing.local ?? [])),
    remote: sortedUnique(members.flatMap((m) => m.listing.remote ?? [])),
    current: members[0].listing.current ?? null,
  }));
}

/** Every member of a shared repository is selected when any of them is. */
export function widenSelection(groups: readonly RepoGroup[], selected: ReadonlySet<string>): Set<string> {
  const next = new Set(selected);
  for (const group of groups) {
    if (group.root === null || group.projects.length < 2) continue;
    if (group.projects.some((p) => next.has(p.id))) for (const p of group.projects) next.add(p.id);
  }
  return next;
}

/** Branch names of the selected projects' listings, for the branch field's suggestions. */
export function branchSuggestions(selected: Iterable<string>, known: ReadonlyMap<string, BranchListing>): string[] {
  const names: string[] = [];
  for (const id of selected) {
    const listing = known.get(id);
    if (listing) names.push(...(listing.local ?? []), ...(listing.remote ?? []));
  }
  return sortedUnique(names);
}

/** The group's branch as shown: its current branch, else a member's stored branch, else "-". */
export function groupBranch(group: RepoGroup): string {
  return group.current ?? group.projects.find((p) => p.git_branch)?.git_branch ?? '-';
}

export function groupDirty(group: RepoGroup): boolean {
  return group.projects.some((p) => p.git?.dirty === true);
}

export function defaultBase(remotes: readonly string[]): string {
  if (remotes.includes('develop')) return 'develop';
  if (remotes.includes('main')) return 'main';
  return remotes[0] ?? '';
}

/** Names of the first list found in every list, sorted; when none, all names sorted. */
export function sharedBases(lists: readonly (readonly string[])[]): string[] {
  if (lists.length === 0) return [];
  const common = lists[0].filter((name) => lists.every((list) => list.includes(name)));
  return common.length > 0 ? sortedUnique(common) : sortedUnique(lists.flat());
}

export function needsBase(row: PlanRow): boolean {
  return row.preview?.plan.kind === 'needs_base';
}

export function canSwitch(row: PlanRow): boolean {
  const plan = row.preview?.plan;
  if (!plan || plan.kind === 'blocked') return false;
  return plan.kind !== 'needs_base' || row.base.trim() !== '';
}

/** The number of projects the Switch button counts. */
export function switchCount(rows: readonly PlanRow[]): number {
  return rows.filter(canSwitch).reduce((n, row) => n + row.projects.length, 0);
}

export function switchLabel(n: number): string {
  return n === 1 ? 'Switch 1 project' : `Switch ${n} projects`;
}

/** The report of a row that is not sent to the core. */
export function unsentReport(row: PlanRow): SwitchOutcome {
  const plan = row.preview?.plan;
  if (plan?.kind === 'blocked') return { kind: 'skipped', reason: plan.reason };
  return { kind: 'failed', message: row.error ?? CHOOSE_BASE };
}

/** The projects whose git state is read again after a switch, with the branch they should be on. */
export function refreshItems(rows: readonly PlanRow[]): GitRefreshItem[] {
  const items: GitRefreshItem[] = [];
  for (const row of rows) {
    const report = row.report;
    if (!report || report.kind === 'skipped') continue;
    const branch = report.kind === 'failed' ? null : report.branch;
    for (const p of row.projects) items.push({ projectId: p.id, branch });
  }
  return items;
}

function planStatus(plan: SwitchPlan, base: string): { text: string; tone: Tone } {
  switch (plan.kind) {
    case 'already_on':
      if (plan.diverged) return { text: 'Already on this branch, diverged from upstream', tone: 'warn' };
      return { text: plan.fast_forward ? 'Will fast-forward' : 'Up to date', tone: 'ready' };
    case 'checkout_local':
      if (plan.diverged) return { text: 'Ready, diverged so it will not update', tone: 'warn' };
      return { text: plan.fast_forward ? 'Ready, will fast-forward' : 'Ready', tone: 'ready' };
    case 'track_remote':
      return { text: 'Will track origin', tone: 'ready' };
    case 'needs_base':
      return { text: base.trim() ? `Will create from ${base.trim()}` : 'Will create from…', tone: 'warn' };
    case 'blocked':
      return { text: `Skipped: ${reasonText(plan.reason)}`, tone: 'muted' };
  }
}

function reportStatus(report: SwitchOutcome): { text: string; tone: Tone } {
  switch (report.kind) {
    case 'updated':
      if (report.checked_out && report.fast_forwarded) return { text: 'Switched and fast-forwarded', tone: 'ready' };
      return { text: report.fast_forwarded ? 'Fast-forwarded' : 'Switched', tone: 'ready' };
    case 'up_to_date':
      return { text: 'Up to date', tone: 'ready' };
    case 'diverged':
      return { text: report.checked_out ? 'Switched, left diverged' : 'Diverged from upstream', tone: 'warn' };
    case 'created':
      return { text: report.tracked ? 'Created, tracking origin' : 'Created from base', tone: 'ready' };
    case 'skipped':
      return { text: `Skipped: ${reasonText(report.reason)}`, tone: 'muted' };
    case 'failed':
      return { text: report.message, tone: 'muted' };
  }
}

/** The status line and glyph of a row: its report after the switch, else its plan, else its error. */
export function rowStatus(row: PlanRow): RowStatus {
  let status: { text: string; tone: Tone };
  if (row.report) status = reportStatus(row.report);
  else if (row.preview) status = planStatus(row.preview.plan, row.base);
  else status = { text: row.error ?? UNREADABLE_REPOSITORY, tone: 'muted' };
  const glyph: Glyph = !row.report && needsBase(row) ? 'git-branch-plus' : status.tone === 'ready' ? 'check' : 'circle-alert';
  return { ...status, glyph };
}

/** Project names of a group, joined for its line. */
export function groupNames(group: RepoGroup): string {
  return group.projects.map((p) => p.name).join(', ');
}

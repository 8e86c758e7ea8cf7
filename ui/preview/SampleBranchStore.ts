// The sample projects' git repositories, kept in memory: listings, switch plans and switches with
// the core's answers. A folder is known by its last segment; notifier and worker share one
// repository, so switching one moves the other.
import type { BlockReason, BranchListing, SwitchOutcome, SwitchPlan, SwitchPreview } from '../services/branches';
import type { ProjectGitInfo } from '../services/types';
import { SAMPLE_ROOT, sampleWorkspaces } from './samples';

interface Repository {
  root: string;
  branch: string;
  dirty: boolean;
  ahead: number;
  behind: number;
  local: string[];
  remote: string[];
}

const REMOTE = ['develop', 'experiment', 'feature/tables', 'main', 'release'];
const SHARED: Record<string, string> = { notifier: `${SAMPLE_ROOT}/platform`, worker: `${SAMPLE_ROOT}/platform` };

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? '';
const sorted = (names: Iterable<string>) => [...new Set(names)].sort();

function sampleRepositories(): Map<string, Repository> {
  const repositories = new Map<string, Repository>();
  for (const project of sampleWorkspaces().flatMap((w) => w.projects)) {
    const branch = project.git_branch ?? 'main';
    const gateway = project.name === 'gateway';
    repositories.set(project.name, {
      root: SHARED[project.name] ?? project.path,
      branch,
      ...project.git,
      local: gateway ? ['main'] : sorted([branch, 'main', 'develop']),
      remote: gateway ? ['develop', 'main'] : [...REMOTE],
    });
  }
  return repositories;
}

/** The error of a needs_base switch, or null when it can go ahead. */
function baseError(base: string | null, remote: readonly string[]): string | null {
  if (!base) return 'Choose a base branch';
  return remote.includes(base) ? null : `origin/${base} does not exist`;
}

export class SampleBranchStore {
  /** Made on first use, all at once, so a shared repository is never made twice. */
  #repositories: Map<string, Repository> | null = null;

  #repository(path: string): Repository {
    this.#repositories ??= sampleRepositories();
    const key = lastSegment(path);
    let repository = this.#repositories.get(key);
    if (!repository) {
      repository = { root: path, branch: 'main', dirty: false, ahead: 0, behind: 0, local: ['main'], remote: [] };
      this.#repositories.set(key, repository);
    }
    return repository;
  }

  gitInfo(path: string): ProjectGitInfo {
    const { branch, dirty, ahead, behind } = this.#repository(path);
    return { branch, status: { dirty, ahead, behind } };
  }

  async listBranches(path: string): Promise<BranchListing> {
    const r = this.#repository(path);
    return { local: [...r.local], remote: [...r.remote], current: r.branch, root: r.root };
  }

  async plan(path: string, branch: string): Promise<SwitchPreview> {
    const r = this.#repository(path);
    return { plan: this.#plan(r, branch.trim()), fetch_error: null, current_branch: r.branch, repo_root: r.root };
  }

  async switchBranch(path: string, branch: string, base: string | null): Promise<SwitchOutcome> {
    const r = this.#repository(path);
    const b = branch.trim();
    const plan = this.#plan(r, b);
    switch (plan.kind) {
      case 'blocked':
        return { kind: 'skipped', reason: plan.reason };
      case 'already_on':
        if (plan.diverged) return { kind: 'diverged', branch: b, checked_out: false };
        if (!plan.fast_forward) return { kind: 'up_to_date', branch: b };
        this.#checkout(r, b);
        return { kind: 'updated', branch: b, checked_out: false, fast_forwarded: true };
      case 'checkout_local':
        this.#checkout(r, b);
        return plan.diverged
          ? { kind: 'diverged', branch: b, checked_out: true }
          : { kind: 'updated', branch: b, checked_out: true, fast_forwarded: plan.fast_forward };
      case 'track_remote':
        this.#checkout(r, b);
        return { kind: 'created', branch: b, tracked: true };
      case 'needs_base': {
        const error = baseError(base?.trim() ?? null, r.remote);
        if (error) throw error;
        this.#checkout(r, b);
        return { kind: 'created', branch: b, tracked: false };
      }
    }
  }

  #plan(r: Repository, b: string): SwitchPlan {
    const blocked = (reason: BlockReason): SwitchPlan => ({ kind: 'blocked', reason });
    if (b === '' || b.startsWith('-') || b.includes('..') || /\s/.test(b)) return blocked('invalid_name');
    if (r.dirty) return blocked('uncommitted_changes');
    if (b === r.branch) {
      return { kind: 'already_on', fast_forward: r.behind > 0 && r.ahead === 0, diverged: r.behind > 0 && r.ahead > 0 };
    }
    if (r.local.includes(b)) return { kind: 'checkout_local', fast_forward: false, diverged: false };
    if (r.remote.includes(b)) return { kind: 'track_remote' };
    return { kind: 'needs_base' };
  }

  /** Every repository with the same root moves to `b`, clean and level with its upstream. */
  #checkout(moved: Repository, b: string): void {
    for (const r of this.#repositories!.values()) {
      if (r.root !== moved.root) continue;
      Object.assign(r, { branch: b, dirty: false, ahead: 0, behind: 0, local: sorted([...r.local, b]) });
    }
  }
}

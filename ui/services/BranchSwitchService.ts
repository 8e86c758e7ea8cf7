// Branch switching across a workspace: listings per project, a plan per repository and the switch
// per repository, each six at a time, then the git state of the switched projects read again.
import type { Bridge } from './bridge';
import { mapLimit } from './parallel';
import {
  EMPTY_LISTING,
  SWITCH_FAILED,
  UNREADABLE_REPOSITORY,
  canSwitch,
  defaultBase,
  refreshItems,
  unsentReport,
  type BranchListing,
  type PlanRow,
  type RepoGroup,
  type SwitchOutcome,
  type SwitchPreview,
} from './branches';
import type { WorkspaceService } from './WorkspaceService.svelte';
import type { Project } from './types';

/** At most this many listings, plans or switches run at once. */
export const BRANCH_PARALLELISM = 6;

export interface BranchSwitchServiceOptions {
  bridge: Bridge;
  workspaces: Pick<WorkspaceService, 'refreshProjectsGit'>;
  /** Where a failed git refresh is recorded; the switch itself has happened by then. */
  errors?: { record(error: unknown): void };
}

export class BranchSwitchService {
  #bridge: Bridge;
  #workspaces: BranchSwitchServiceOptions['workspaces'];
  #errors: BranchSwitchServiceOptions['errors'];

  constructor(options: BranchSwitchServiceOptions) {
    this.#bridge = options.bridge;
    this.#workspaces = options.workspaces;
    this.#errors = options.errors;
  }

  /** The listing of every project by project id; a project whose listing fails gets the empty one. */
  async describe(projects: readonly Project[]): Promise<Map<string, BranchListing>> {
    const listings = await mapLimit(projects, BRANCH_PARALLELISM, (p) =>
      this.#bridge.invoke<BranchListing>('list_git_branches', { path: p.path }).catch(() => EMPTY_LISTING),
    );
    return new Map(projects.map((p, i) => [p.id, listings[i]]));
  }

  /** A plan row per group, planned through the group's first project. */
  preview(groups: readonly RepoGroup[], branch: string): Promise<PlanRow[]> {
    return mapLimit(groups, BRANCH_PARALLELISM, async (group): Promise<PlanRow> => {
      const row: PlanRow = { ...group, preview: null, error: null, base: '', report: null };
      const first = group.projects[0];
      if (!first) return { ...row, error: UNREADABLE_REPOSITORY };
      try {
        const preview = await this.#bridge.invoke<SwitchPreview>('plan_branch_switch', { path: first.path, branch, fetch: true });
        return { ...row, preview, base: preview.plan.kind === 'needs_base' ? defaultBase(group.remote) : '' };
      } catch {
        return { ...row, error: UNREADABLE_REPOSITORY };
      }
    });
  }

  /**
   * Switches every row that can be switched and reports the others as the core would, then reads
   * the git state of the projects of every row that was not skipped. Never rejects for one row.
   * `onReport` hears each row as soon as its report is known, for progress.
   */
  async apply(
    workspaceId: string,
    rows: readonly PlanRow[],
    branch: string,
    onReport?: (row: PlanRow, index: number) => void,
  ): Promise<PlanRow[]> {
    const reported = await mapLimit(rows, BRANCH_PARALLELISM, async (row, index) => {
      const done = { ...row, report: await this.#switchRow(row, branch) };
      onReport?.(done, index);
      return done;
    });
    try {
      await this.#workspaces.refreshProjectsGit(workspaceId, refreshItems(reported));
    } catch (error) {
      this.#errors?.record(error);
    }
    return reported;
  }

  async #switchRow(row: PlanRow, branch: string): Promise<SwitchOutcome> {
    if (!canSwitch(row)) return unsentReport(row);
    try {
      const base = row.base.trim() || null;
      return await this.#bridge.invoke<SwitchOutcome>('switch_branch', { path: row.projects[0].path, branch, base });
    } catch {
      return { kind: 'failed', message: SWITCH_FAILED };
    }
  }
}

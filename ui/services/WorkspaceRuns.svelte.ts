// Start all and Stop all of a workspace: one action over many projects, with its progress. Each
// project starts as a single Start does (its runners in their waiting order); a few projects are
// started or stopped at once, so thirty services come up without thirty clicks and without
// thirty starts in flight.
import type { PtyService } from './PtyService.svelte';
import type { Workspace } from './types';

/** Projects started or stopped at once by one batch. */
export const BATCH_IN_FLIGHT = 4;

export type BatchKind = 'start' | 'stop';

export interface BatchProgress {
  workspaceId: string;
  kind: BatchKind;
  /** Projects finished (or failed) so far, of `total`. */
  done: number;
  total: number;
  failed: number;
}

export interface WorkspaceRunsOptions {
  pty: Pick<PtyService, 'isProjectRunning' | 'isProjectRestarting' | 'startProject' | 'stopProject'>;
  /** Where the failure of one project's start or stop is recorded; the batch goes on. */
  errors: { record(error: unknown): void };
  limit?: number;
}

export class WorkspaceRuns {
  #progress = $state<BatchProgress | null>(null);
  #pty: WorkspaceRunsOptions['pty'];
  #errors: WorkspaceRunsOptions['errors'];
  #limit: number;
  /** The batch that runs; a newer one replaces it, and the older takes no further project. */
  #current: object | null = null;
  /** Settles when the batch that runs has nothing in flight any more. */
  #settled: Promise<void> = Promise.resolve();

  constructor(options: WorkspaceRunsOptions) {
    this.#pty = options.pty;
    this.#errors = options.errors;
    this.#limit = Math.max(1, options.limit ?? BATCH_IN_FLIGHT);
  }

  /** The running batch's progress, or null when none runs. */
  get progress(): BatchProgress | null {
    return this.#progress;
  }

  /** Starts every project of the workspace that neither runs nor restarts, in list order. */
  startAll(workspace: Workspace): Promise<void> {
    return this.#run(workspace.id, 'start', () =>
      workspace.projects
        .filter((p) => !this.#pty.isProjectRunning(workspace.id, p.id) && !this.#pty.isProjectRestarting(workspace.id, p.id))
        .map((p) => () => this.#pty.startProject(workspace.id, p)),
    );
  }

  /** Stops every project of the workspace that runs (or is between a Restart's stop and start). */
  stopAll(workspace: Workspace): Promise<void> {
    return this.#run(workspace.id, 'stop', () =>
      workspace.projects
        .filter((p) => this.#pty.isProjectRunning(workspace.id, p.id) || this.#pty.isProjectRestarting(workspace.id, p.id))
        .map((p) => () => this.#pty.stopProject(workspace.id, p.id)),
    );
  }

  /**
   * Replaces the running batch: that one takes no further project, and the projects are chosen
   * once what it has in flight has ended (a Stop all then also stops the starts it let finish).
   */
  #run(workspaceId: string, kind: BatchKind, choose: () => (() => Promise<void>)[]): Promise<void> {
    const token = {};
    this.#current = token;
    const run = this.#settled.then(() => (this.#current === token ? this.#work(token, workspaceId, kind, choose()) : undefined));
    this.#settled = run;
    return run;
  }

  async #work(token: object, workspaceId: string, kind: BatchKind, jobs: (() => Promise<void>)[]): Promise<void> {
    if (jobs.length === 0) {
      this.#current = null;
      this.#progress = null;
      return;
    }
    const progress: BatchProgress = { workspaceId, kind, done: 0, total: jobs.length, failed: 0 };
    this.#progress = progress;
    let next = 0;
    const worker = async () => {
      while (this.#current === token && next < jobs.length) {
        const job = jobs[next++];
        try {
          await job();
        } catch (e) {
          progress.failed++;
          this.#errors.record(e);
        }
        progress.done++;
        if (this.#current === token) this.#progress = { ...progress };
      }
    };
    await Promise.all(Array.from({ length: Math.min(this.#limit, jobs.length) }, worker));
    if (this.#current === token) {
      this.#current = null;
      this.#progress = null;
    }
  }
}

// The state of one opening of the branch-switch dialog for a workspace: the typed branch, the
// selected projects (stored per workspace at every change), the listings, the plan rows and the
// switch. A generation counter drops preview answers that arrive after the plan was cleared.
import { SvelteSet } from 'svelte/reactivity';
import type { BranchSwitchService } from './BranchSwitchService';
import {
  branchSuggestions,
  defaultBase,
  groupProjects,
  needsBase,
  restoreSelection,
  selectionKey,
  sharedBases,
  switchCount,
  widenSelection,
  type BranchListing,
  type PlanRow,
  type RepoGroup,
} from './branches';
import { readKey, writeKey, type KeyValueStorage } from './preferences';
import type { Workspace } from './types';

export interface BranchSwitchSessionOptions {
  service: Pick<BranchSwitchService, 'describe' | 'preview' | 'apply'>;
  /** The workspace as it is now (its projects change when their git state is refreshed). */
  workspace: () => Workspace;
  storage: KeyValueStorage | undefined;
}

export class BranchSwitchSession {
  #service: BranchSwitchSessionOptions['service'];
  #workspace: () => Workspace;
  #storage: KeyValueStorage | undefined;
  #branch = $state('');
  #selected = new SvelteSet<string>();
  #known = $state.raw<Map<string, BranchListing> | null>(null);
  #loading = $state(false);
  #previewing = $state(false);
  #applying = $state(false);
  #applied = $state(false);
  #rows = $state.raw<PlanRow[]>([]);
  #sharedBase = $state('');
  #generation = 0;

  #groups: RepoGroup[];

  constructor(options: BranchSwitchSessionOptions) {
    this.#service = options.service;
    this.#workspace = options.workspace;
    this.#storage = options.storage;
    this.#groups = $derived(this.#known ? groupProjects(this.#workspace().projects, this.#known) : []);
  }

  get branch(): string {
    return this.#branch;
  }
  get loading(): boolean {
    return this.#loading;
  }
  get previewing(): boolean {
    return this.#previewing;
  }
  get applying(): boolean {
    return this.#applying;
  }
  get applied(): boolean {
    return this.#applied;
  }
  get rows(): PlanRow[] {
    return this.#rows;
  }
  get sharedBase(): string {
    return this.#sharedBase;
  }
  /** The repository groups, once the listings have been read. */
  get groups(): RepoGroup[] {
    return this.#groups;
  }
  get suggestions(): string[] {
    return this.#known ? branchSuggestions(this.#selected, this.#known) : [];
  }
  get canPreview(): boolean {
    return this.#branch.trim() !== '' && this.#selected.size > 0 && !this.#previewing && !this.#applying && this.#known !== null;
  }
  /** Projects in rows that can be switched. */
  get switchCount(): number {
    return switchCount(this.#rows);
  }
  /** Choices of the shared base: names common to the remotes of every row that needs a base. */
  get sharedBaseChoices(): string[] {
    return sharedBases(this.#rows.filter(needsBase).map((r) => r.remote));
  }

  isGroupSelected(group: RepoGroup): boolean {
    return group.projects.every((p) => this.#selected.has(p.id));
  }

  // --- opening ------------------------------------------------------------------------------

  /** Restores the stored selection, reads the listings and widens a partly selected repository. */
  async open(): Promise<void> {
    const ids = this.#workspace().projects.map((p) => p.id);
    for (const id of restoreSelection(readKey(this.#storage, this.#key()), ids)) this.#selected.add(id);
    await this.#loadListings();
    const widened = widenSelection(this.#groups, this.#selected);
    if (widened.size !== this.#selected.size) {
      for (const id of widened) this.#selected.add(id);
      this.#store();
    }
  }

  async #loadListings(): Promise<void> {
    this.#loading = true;
    try {
      this.#known = await this.#service.describe(this.#workspace().projects);
    } finally {
      this.#loading = false;
    }
  }

  // --- branch and selection -----------------------------------------------------------------

  setBranch(branch: string): void {
    this.#branch = branch;
    this.#clearPlan();
  }

  toggleGroup(group: RepoGroup): void {
    const select = !this.isGroupSelected(group);
    for (const p of group.projects) {
      if (select) this.#selected.add(p.id);
      else this.#selected.delete(p.id);
    }
    this.#selectionChanged();
  }

  selectAll(): void {
    for (const p of this.#workspace().projects) this.#selected.add(p.id);
    this.#selectionChanged();
  }

  selectNone(): void {
    this.#selected.clear();
    this.#selectionChanged();
  }

  #selectionChanged(): void {
    this.#store();
    this.#clearPlan();
  }

  #key(): string {
    return selectionKey(this.#workspace().id);
  }

  /** Stored in workspace order; kept for the workspace even after it is deleted. */
  #store(): void {
    const ids = this.#workspace().projects.map((p) => p.id).filter((id) => this.#selected.has(id));
    writeKey(this.#storage, this.#key(), JSON.stringify(ids));
  }

  #clearPlan(): void {
    this.#generation++;
    this.#rows = [];
    this.#applied = false;
    this.#previewing = false;
  }

  // --- preview, bases, switch ---------------------------------------------------------------

  async preview(): Promise<void> {
    if (!this.canPreview) return;
    const generation = ++this.#generation;
    this.#previewing = true;
    this.#applied = false;
    this.#rows = [];
    const groups = this.#groups.filter((g) => g.projects.some((p) => this.#selected.has(p.id)));
    try {
      const rows = await this.#service.preview(groups, this.#branch.trim());
      if (generation !== this.#generation) return;
      this.#rows = rows;
      this.#sharedBase = defaultBase(this.sharedBaseChoices);
    } finally {
      if (generation === this.#generation) this.#previewing = false;
    }
  }

  /** Sets the base of every row that needs one and whose origin has the name. */
  chooseSharedBase(name: string): void {
    this.#sharedBase = name;
    this.#rows = this.#rows.map((row) => (needsBase(row) && row.remote.includes(name) ? this.#rebased(row, name) : row));
  }

  chooseRowBase(row: PlanRow, name: string): void {
    this.#rows = this.#rows.map((r) => (r === row ? this.#rebased(r, name) : r));
  }

  #rebased(row: PlanRow, base: string): PlanRow {
    this.#applied = false;
    return { ...row, base, report: null };
  }

  async apply(): Promise<void> {
    if (this.switchCount === 0 || this.#applying || this.#previewing || this.#applied) return;
    this.#applying = true;
    try {
      this.#rows = await this.#service.apply(this.#workspace().id, this.#rows, this.#branch.trim(), (row, index) => {
        this.#rows = this.#rows.map((r, i) => (i === index ? row : r));
      });
      this.#applied = true;
      await this.#loadListings();
    } finally {
      this.#applying = false;
    }
  }
}

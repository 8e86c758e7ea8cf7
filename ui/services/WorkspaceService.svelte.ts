// The user's workspaces and the selected one. Every change goes through here and is saved whole.
//
// Loading shows the stored list at once; the git state of every project is then read in the
// background, many projects per core call (a first small chunk for the rows in view, then
// chunks of GIT_CHUNK, GIT_CHUNKS_IN_FLIGHT calls at a time, the active workspace first), and
// applied together at most every GIT_APPLY_MS, so a large list is usable before its
// repositories have been read.
//
// Writes never lose each other's change: an operation that awaits the core (scan, inspection, git
// read) builds its new list from the list current when its answer arrives, with no await between
// reading that list and replacing it, and saves run one after another in the order the changes were
// made, so the last save always holds every change.
import type { Bridge } from './bridge';
import type { DialogService } from './DialogService.svelte';
import type { WorkspaceStoreService } from './WorkspaceStoreService';
import {
  cleanRunners,
  codeWorkspaceName,
  codeWorkspaceRoot,
  folderWorkspaceName,
  mergeProjects,
  moveItem,
  normaliseIcon,
  normalisePath,
  uniqueId,
} from './workspaces';
import { mapLimit } from './parallel';
import {
  DEFAULT_ICON,
  type GitSummary,
  type Project,
  type ProjectGitInfo,
  type Runner,
  type ScanReport,
  type Workspace,
  type WorkspaceIcon,
} from './types';

export interface LastScan {
  workspace: string;
  report: ScanReport;
}

export interface GitRefreshItem {
  projectId: string;
  branch: string | null;
}

export interface WorkspaceServiceOptions {
  bridge: Bridge;
  store: Pick<WorkspaceStoreService, 'getWorkspaces' | 'saveWorkspaces'>;
  dialogs: Pick<DialogService, 'open'>;
  uuid?: () => string;
  now?: () => Date;
}

/** Projects of the first git read after a load: about the rows a list shows at once. */
export const GIT_FIRST_CHUNK = 25;
/** Projects per later git read (the core reads each call's folders in parallel). */
export const GIT_CHUNK = 60;
/**
 * Git reads (calls) in flight at once. The core reads them in its background lane, after any
 * scan or branch listing that waits, so they may queue deep: the core keeps reading while the
 * page is busy drawing, instead of waiting for the page to take an answer and send the next call.
 */
export const GIT_CHUNKS_IN_FLIGHT = 8;
/** Answers of the background refresh are applied at most this often (the first at once): about a frame. */
export const GIT_APPLY_MS = 16;

/** A failure raised by this service itself (as opposed to a core command's error string). */
export class WorkspaceError extends Error {}

const CLEAN: GitSummary = { dirty: false, ahead: 0, behind: 0 };

const gitKey = (workspaceId: string, projectId: string) => `${workspaceId}\n${projectId}`;

/** One item of a `read_projects_git` answer: the project's git state, or why it alone failed. */
interface GitReadAnswer {
  path: string | null;
  info: ProjectGitInfo | null;
  error: string | null;
}

/** Splits `count` items into index ranges: `first` items, then `size` at a time. */
function chunkRanges(count: number, first: number, size: number): [number, number][] {
  const ranges: [number, number][] = [];
  for (let start = 0; start < count; ) {
    const end = Math.min(count, start + (ranges.length === 0 ? first : size));
    ranges.push([start, end]);
    start = end;
  }
  return ranges;
}

export class WorkspaceService {
  // Raw, not deeply reactive: every change replaces the list (and the records it touches), so
  // readers need no proxy, and reading a field of 500 projects costs no signal per field.
  #workspaces = $state.raw<Workspace[]>([]);
  #activeId = $state<string | null>(null);
  #lastScan = $state<LastScan | null>(null);
  #bridge: Bridge;
  #store: WorkspaceServiceOptions['store'];
  #dialogs: WorkspaceServiceOptions['dialogs'];
  #uuid: () => string;
  #now: () => Date;
  #saves: Promise<void> = Promise.resolve();
  /** Settles when the stored list is in memory; new workspaces wait for it so none is lost. */
  #loaded: Promise<void> = Promise.resolve();
  #initialRead: Promise<void> | null = null;
  /** Projects (by workspace and project id) whose background git read has not been applied yet. */
  #gitPending = $state(0);
  #gitRefreshed: Promise<void> = Promise.resolve();
  /**
   * Projects whose git state a later change already set (a branch switch's refresh, a rescan):
   * a background answer that arrives after it is older and is dropped.
   */
  #gitSettled = new Set<string>();

  constructor(options: WorkspaceServiceOptions) {
    this.#bridge = options.bridge;
    this.#store = options.store;
    this.#dialogs = options.dialogs;
    this.#uuid = options.uuid ?? (() => crypto.randomUUID());
    this.#now = options.now ?? (() => new Date());
  }

  get workspaces(): Workspace[] {
    return this.#workspaces;
  }

  get activeWorkspace(): Workspace | null {
    return this.#workspaces.find((w) => w.id === this.#activeId) ?? null;
  }

  /** How many projects still wait for their background git read after loading. */
  get gitPending(): number {
    return this.#gitPending;
  }

  /** Settles when every background git read of the load has been applied. */
  get gitRefreshed(): Promise<void> {
    return this.#gitRefreshed;
  }

  get lastScan(): LastScan | null {
    return this.#lastScan;
  }

  clearLastScan(): void {
    this.#lastScan = null;
  }

  selectWorkspace(workspace: Workspace): void {
    this.#activeId = workspace.id;
  }

  // --- commit -------------------------------------------------------------------------------

  /** Replaces the list in memory at once, then saves it after every earlier save. */
  #commit(next: Workspace[], changedId: string | null): Promise<void> {
    this.#workspaces = next;
    if (changedId !== null && (this.#activeId === null || this.#activeId === changedId)) {
      this.#activeId = next.some((w) => w.id === changedId) ? changedId : null;
    }
    const save = this.#saves.then(() => this.#store.saveWorkspaces(next));
    this.#saves = save.catch(() => {});
    return save;
  }

  /** Applies `change` to the current record of workspace `id`; nothing when it is gone. */
  #updateWorkspace(id: string, change: (w: Workspace) => Workspace | null): Promise<void> {
    const index = this.#workspaces.findIndex((w) => w.id === id);
    if (index < 0) return Promise.resolve();
    const updated = change(this.#workspaces[index]);
    if (!updated) return Promise.resolve();
    const next = [...this.#workspaces];
    next[index] = updated;
    return this.#commit(next, id);
  }

  #newWorkspace(name: string, rootPath: string, projects: Project[], icon: WorkspaceIcon = DEFAULT_ICON): Workspace {
    return { id: this.#uuid(), name, rootPath, projects, createdAt: this.#now().toISOString(), icon: normaliseIcon(icon) };
  }

  async #append(workspace: Workspace): Promise<void> {
    await this.#loaded;
    this.#activeId = workspace.id;
    await this.#commit([...this.#workspaces, workspace], workspace.id);
  }

  // --- load ---------------------------------------------------------------------------------

  /** Reads the stored list; the first call starts the read, later ones answer the same read. */
  loadInitialWorkspaces(): Promise<void> {
    if (!this.#initialRead) this.#loaded = this.#initialRead = this.#load();
    return this.#initialRead;
  }

  /** Resolves once the stored list is shown; the git reads continue behind it (`gitRefreshed`). */
  async #load(): Promise<void> {
    let stored: Workspace[];
    try {
      stored = await this.#store.getWorkspaces();
    } catch (error) {
      console.error(error);
      this.#workspaces = [];
      this.#activeId = null;
      return;
    }
    const list = stored.map((w) => ({ ...w, icon: normaliseIcon(w.icon), projects: w.projects ?? [] }));
    this.#workspaces = list;
    this.#activeId = list[0]?.id ?? null;
    this.#gitRefreshed = this.#refreshAllGit(list);
  }

  /**
   * Reads the git state of `paths` in calls of `first`, then `size` paths, GIT_CHUNKS_IN_FLIGHT
   * calls at a time, and hands each call's answers to `take` with the index of its first path.
   * A project whose read failed answers null (kept as stored), and so does every project of a
   * call that failed as a whole.
   */
  async #readGit(
    paths: string[],
    first: number,
    size: number,
    take: (start: number, infos: (ProjectGitInfo | null)[]) => void,
  ): Promise<void> {
    await mapLimit(chunkRanges(paths.length, first, size), GIT_CHUNKS_IN_FLIGHT, async ([start, end]) => {
      let answers: GitReadAnswer[] = [];
      try {
        const answered = await this.#bridge.invoke<GitReadAnswer[]>('read_projects_git', { paths: paths.slice(start, end) });
        if (Array.isArray(answered)) answers = answered;
      } catch {
        // The whole call failed: its projects keep what they have.
      }
      take(start, Array.from({ length: end - start }, (_, i) => answers[i]?.info ?? null));
    });
  }

  async #refreshAllGit(list: Workspace[]): Promise<void> {
    // The active workspace first: its rows are the ones on screen.
    const ordered = [...list.filter((w) => w.id === this.#activeId), ...list.filter((w) => w.id !== this.#activeId)];
    const items = ordered.flatMap((w) => w.projects.map((p) => ({ workspaceId: w.id, projectId: p.id, path: p.path })));
    this.#gitPending = items.length;
    this.#gitSettled.clear();
    let answers = new Map<string, ProjectGitInfo | null>();
    let timer: ReturnType<typeof setTimeout> | null = null;
    let lastApply = -Infinity;
    const apply = () => {
      timer = null;
      lastApply = performance.now();
      const batch = answers;
      answers = new Map();
      if (batch.size === 0) return;
      this.#applyGit(batch);
      this.#gitPending = Math.max(0, this.#gitPending - batch.size);
    };
    const paths = items.map((item) => item.path);
    await this.#readGit(paths, GIT_FIRST_CHUNK, GIT_CHUNK, (start, infos) => {
      infos.forEach((info, i) => answers.set(gitKey(items[start + i].workspaceId, items[start + i].projectId), info));
      // The first answer (the rows in view) at once; later ones at most every GIT_APPLY_MS.
      if (timer !== null) return;
      const wait = lastApply + GIT_APPLY_MS - performance.now();
      if (wait <= 0) apply();
      else timer = setTimeout(apply, wait);
    });
    if (timer !== null) clearTimeout(timer);
    apply();
    this.#gitPending = 0;
  }

  /** Applies background answers to the projects as they are now, without saving. */
  #applyGit(answers: Map<string, ProjectGitInfo | null>): void {
    let changed = false;
    const next = this.#workspaces.map((w) => {
      let touched = false;
      const projects = w.projects.map((p) => {
        const key = gitKey(w.id, p.id);
        const info = answers.get(key);
        if (!info || this.#gitSettled.has(key)) return p;
        touched = true;
        const updated: Project = { ...p, git: info.status };
        if (info.branch === null || info.branch === undefined) delete updated.git_branch;
        else updated.git_branch = info.branch;
        return updated;
      });
      if (!touched) return w;
      changed = true;
      return { ...w, projects };
    });
    if (changed) this.#workspaces = next;
  }

  // --- create -------------------------------------------------------------------------------

  async createWorkspaceFromFolder(): Promise<void> {
    const path = await this.#dialogs.open({ directory: true, multiple: false, title: 'Choose a folder of projects' });
    if (typeof path !== 'string') return;
    const report = await this.#bridge.invoke<ScanReport>('scan_folder', { path });
    const name = folderWorkspaceName(path);
    await this.#append(this.#newWorkspace(name, path, report.projects));
    this.#lastScan = { workspace: name, report };
  }

  async createWorkspaceFromCodeWorkspace(): Promise<void> {
    const path = await this.#dialogs.open({
      directory: false,
      multiple: false,
      title: 'Choose a VS Code workspace file',
      filters: [{ name: 'VS Code workspace', extensions: ['code-workspace'] }],
    });
    if (typeof path !== 'string') return;
    const report = await this.#bridge.invoke<ScanReport>('import_code_workspace', { path });
    const name = codeWorkspaceName(path);
    const workspace: Workspace = {
      ...this.#newWorkspace(name, codeWorkspaceRoot(path), report.projects),
      source: { kind: 'code-workspace', path },
    };
    await this.#append(workspace);
    this.#lastScan = { workspace: name, report };
  }

  async createEmptyWorkspace(name: string, icon: WorkspaceIcon = DEFAULT_ICON): Promise<void> {
    const trimmed = name.trim();
    if (!trimmed) return;
    await this.#append(this.#newWorkspace(trimmed, '', [], icon));
  }

  // --- projects -----------------------------------------------------------------------------

  async rescanWorkspace(id: string): Promise<number> {
    const workspace = this.#workspaces.find((w) => w.id === id);
    if (!workspace) return 0;
    const root = workspace.rootPath.trim();
    if (!root && !workspace.source) throw new WorkspaceError('This workspace has no folder');
    let scanned: Project[];
    if (workspace.source?.kind === 'code-workspace') {
      scanned = (await this.#bridge.invoke<ScanReport>('import_code_workspace', { path: workspace.source.path })).projects;
    } else {
      scanned = (await this.#bridge.invoke<ScanReport>('scan_folder', { path: root })).projects;
    }
    // Merge into the projects as they are now, not as they were before the scan.
    let added = 0;
    await this.#updateWorkspace(id, (current) => {
      const known = new Set(current.projects.map((p) => normalisePath(p.path)));
      const merged = mergeProjects(current.projects, scanned);
      added = merged.filter((p) => !known.has(normalisePath(p.path))).length;
      const scannedPaths = new Set(scanned.map((p) => normalisePath(p.path)));
      for (const p of merged) if (scannedPaths.has(normalisePath(p.path))) this.#gitSettled.add(gitKey(id, p.id));
      return { ...current, projects: merged };
    });
    return added;
  }

  async pickFolder(title: string): Promise<string | null> {
    const path = await this.#dialogs.open({ directory: true, multiple: false, title });
    return typeof path === 'string' ? path : null;
  }

  async addProject(workspaceId: string, folder: string): Promise<void> {
    const path = normalisePath(folder.trim());
    if (!path) throw new WorkspaceError('Choose a project folder');
    const alreadyThere = () => {
      const w = this.#workspaces.find((x) => x.id === workspaceId);
      if (w && w.projects.some((p) => p.path === path)) throw new WorkspaceError('This folder is already in the workspace');
      return !w;
    };
    if (alreadyThere()) return;
    const project = await this.#bridge.invoke<Project>('inspect_project', { path });
    // The same folder may have been added while the core inspected it.
    if (alreadyThere()) return;
    await this.#updateWorkspace(workspaceId, (current) => {
      const ids = new Set(current.projects.map((p) => p.id));
      const added = { ...project, path: normalisePath(project.path), id: uniqueId(project.id, ids) };
      return { ...current, projects: [...current.projects, added] };
    });
  }

  removeProject(workspaceId: string, projectId: string): Promise<void> {
    return this.#updateWorkspace(workspaceId, (w) =>
      w.projects.some((p) => p.id === projectId) ? { ...w, projects: w.projects.filter((p) => p.id !== projectId) } : null,
    );
  }

  reorderProjects(workspaceId: string, movedId: string, targetId: string): Promise<void> {
    return this.#updateWorkspace(workspaceId, (w) => {
      const projects = moveItem(w.projects, (p) => p.id, movedId, targetId);
      return projects ? { ...w, projects } : null;
    });
  }

  updateProjectRunners(workspaceId: string, projectId: string, runners: Runner[]): Promise<void> {
    return this.#updateWorkspace(workspaceId, (w) => {
      if (!w.projects.some((p) => p.id === projectId)) return null;
      const kept = cleanRunners(runners);
      return {
        ...w,
        projects: w.projects.map((p) =>
          p.id === projectId ? { ...p, default_command: kept[0]?.command ?? p.default_command, runners: kept } : p,
        ),
      };
    });
  }

  async refreshProjectsGit(workspaceId: string, items: GitRefreshItem[]): Promise<void> {
    if (items.length === 0) return;
    const workspace = this.#workspaces.find((w) => w.id === workspaceId);
    if (!workspace) return;
    const asked = items.flatMap((item) => {
      const project = workspace.projects.find((p) => p.id === item.projectId);
      return project ? [{ projectId: item.projectId, path: project.path }] : [];
    });
    const answers = new Map<string, ProjectGitInfo | null>();
    await this.#readGit(
      asked.map((a) => a.path),
      GIT_CHUNK,
      GIT_CHUNK,
      (start, infos) => infos.forEach((info, i) => answers.set(asked[start + i].projectId, info)),
    );
    for (const item of items) this.#gitSettled.add(gitKey(workspaceId, item.projectId));
    // Expected values and answers are applied to the projects as they are now.
    await this.#updateWorkspace(workspaceId, (current) => ({
      ...current,
      projects: current.projects.map((p) => {
        const item = items.find((i) => i.projectId === p.id);
        if (!item) return p;
        let branch: string | null | undefined = item.branch ?? p.git_branch;
        let git: GitSummary = item.branch !== null ? { ...CLEAN } : (p.git ?? { ...CLEAN });
        const answer = answers.get(p.id);
        if (answer && answer.branch) {
          branch = answer.branch;
          git = answer.status;
        }
        const next: Project = { ...p, git };
        if (branch === null || branch === undefined) delete next.git_branch;
        else next.git_branch = branch;
        return next;
      }),
    }));
  }

  // --- workspaces ---------------------------------------------------------------------------

  updateWorkspace(id: string, name: string, icon: WorkspaceIcon): Promise<void> {
    return this.#updateWorkspace(id, (w) => ({ ...w, name, icon: normaliseIcon(icon) }));
  }

  async deleteWorkspace(id: string): Promise<void> {
    const index = this.#workspaces.findIndex((w) => w.id === id);
    if (index < 0) return;
    const removed = this.#workspaces[index];
    const next = this.#workspaces.filter((w) => w.id !== id);
    if (this.#activeId === id) this.#activeId = (next[index] ?? next[next.length - 1])?.id ?? null;
    if (this.#lastScan?.workspace === removed.name) this.#lastScan = null;
    await this.#commit(next, null);
  }
}

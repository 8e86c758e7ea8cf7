// Which project dialog the window shows: the environment dialog of one project, or the branch
// switch of the active workspace. Buttons and the command palette open them through here.
import type { Project, Workspace } from './types';

export class ProjectDialogs {
  #environment = $state<Project | null>(null);
  #branchSwitch = $state(false);
  #activeWorkspace: () => Workspace | null;

  constructor(activeWorkspace: () => Workspace | null) {
    this.#activeWorkspace = activeWorkspace;
  }

  /** The project whose environment dialog is open, or null. */
  get environmentProject(): Project | null {
    return this.#environment;
  }

  /** Whether the branch-switch dialog of the active workspace is open. */
  get branchSwitchOpen(): boolean {
    return this.#branchSwitch;
  }

  openEnvironment(project: Project): void {
    this.#environment = project;
  }

  closeEnvironment(): void {
    this.#environment = null;
  }

  /** Opens the branch switch for the active workspace; false when it has no project to switch. */
  openBranchSwitch(): boolean {
    if ((this.#activeWorkspace()?.projects.length ?? 0) === 0) return false;
    this.#branchSwitch = true;
    return true;
  }

  /** Closes it; the dialog itself refuses to close while a switch runs. */
  closeBranchSwitch(): void {
    this.#branchSwitch = false;
  }
}

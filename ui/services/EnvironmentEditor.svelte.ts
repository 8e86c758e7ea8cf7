// The state of one opening of the environment dialog: the project's files as the core last answered
// them, unsaved edits, the new-variable rows, the file being created and the one error line.
// It lives as long as the dialog; nothing of it is kept after the dialog closes.
import { SvelteMap } from 'svelte/reactivity';
import type { EnvironmentService, EnvProject } from './EnvironmentService';
import { draftKey, missingEnvFiles, withFile, type EnvFile, type EnvVariable, type SuggestedFile } from './environment';

export interface Addition {
  name: string;
  value: string;
}

const EMPTY: Addition = { name: '', value: '' };

/**
 * A failure raised by the page itself (an error object) shows its own message; a failing core
 * command, whose failure is a plain string, shows the fixed text of the action.
 */
function failureText(error: unknown, fixed: string): string {
  return error instanceof Error ? error.message : fixed;
}

export class EnvironmentEditor {
  #service: Pick<EnvironmentService, 'list' | 'save' | 'remove'>;
  #project: EnvProject;
  #files = $state<EnvFile[]>([]);
  #loading = $state(false);
  #error = $state('');
  #drafts = new SvelteMap<string, string>();
  #additions = new SvelteMap<string, Addition>();
  #creating = $state<SuggestedFile | null>(null);

  constructor(service: Pick<EnvironmentService, 'list' | 'save' | 'remove'>, project: EnvProject) {
    this.#service = service;
    this.#project = project;
  }

  get files(): EnvFile[] {
    return this.#files;
  }
  get loading(): boolean {
    return this.#loading;
  }
  get error(): string {
    return this.#error;
  }
  get creating(): SuggestedFile | null {
    return this.#creating;
  }
  /** The suggested files still to be offered as "Add {label}" buttons. */
  get missing(): SuggestedFile[] {
    return missingEnvFiles(this.#project.project_type, this.#files, this.#creating?.path ?? null);
  }

  async load(): Promise<void> {
    this.#loading = true;
    this.#error = '';
    try {
      this.#files = await this.#service.list(this.#project);
    } catch (error) {
      this.#error = failureText(error, 'Could not read environment files');
    } finally {
      this.#loading = false;
    }
  }

  // --- values of listed variables -----------------------------------------------------------

  /** What the value field shows: the unsaved edit, else the saved value. */
  valueOf(file: EnvFile, variable: EnvVariable): string {
    return this.#drafts.get(draftKey(file.path, variable.key)) ?? variable.value;
  }

  isChanged(file: EnvFile, variable: EnvVariable): boolean {
    return this.valueOf(file, variable) !== variable.value;
  }

  edit(file: EnvFile, variable: EnvVariable, value: string): void {
    const key = draftKey(file.path, variable.key);
    if (value === variable.value) this.#drafts.delete(key);
    else this.#drafts.set(key, value);
  }

  saveVariable(file: EnvFile, variable: EnvVariable): Promise<boolean> {
    return this.#save(file.path, file.format, variable.key, this.valueOf(file, variable));
  }

  async deleteVariable(file: EnvFile, key: string): Promise<boolean> {
    this.#error = '';
    try {
      this.#files = withFile(this.#files, await this.#service.remove(this.#project, file.path, key));
      return true;
    } catch (error) {
      this.#error = failureText(error, 'Could not delete the variable');
      return false;
    }
  }

  // --- new variables ------------------------------------------------------------------------

  /** The new-variable row of a listed file, or of the file being created (by its path). */
  addition(path: string): Addition {
    return this.#additions.get(path) ?? EMPTY;
  }

  setAddition(path: string, change: Partial<Addition>): void {
    this.#additions.set(path, { ...this.addition(path), ...change });
  }

  async addVariable(file: EnvFile): Promise<boolean> {
    const row = this.addition(file.path);
    const saved = await this.#save(file.path, file.format, row.name, row.value);
    if (saved) this.#additions.delete(file.path);
    return saved;
  }

  /** Shows the creation section for a missing file. */
  startCreating(file: SuggestedFile): void {
    this.#error = '';
    this.#creating = file;
  }

  /** Saves the first variable of the file being created, which creates it. */
  async createFile(): Promise<boolean> {
    const file = this.#creating;
    if (!file) return false;
    const row = this.addition(file.path);
    const saved = await this.#save(file.path, file.format, row.name, row.value);
    if (saved) {
      if (this.#creating?.path === file.path) this.#creating = null;
      this.#additions.delete(file.path);
    }
    return saved;
  }

  async #save(path: string, format: string, key: string, value: string): Promise<boolean> {
    this.#error = '';
    try {
      const file = await this.#service.save(this.#project, path, format, key, value);
      this.#files = withFile(this.#files, file);
      this.#drafts.delete(draftKey(path, key.trim()));
      return true;
    } catch (error) {
      this.#error = failureText(error, 'Could not save the variable');
      return false;
    }
  }
}

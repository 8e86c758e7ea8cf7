// Environment files of one project: the store that reaches them, and the service that checks a
// name and value before anything is sent.
import type { Bridge } from './bridge';
import { envValidationMessage, type EnvFile } from './environment';
import type { Project } from './types';

/** What the environment commands need of a project. */
export type EnvProject = Pick<Project, 'path' | 'project_type'>;

/** Where environment files are read and written; a failure is the store's own error value. */
export interface EnvironmentStore {
  list(project: EnvProject): Promise<EnvFile[]>;
  save(project: EnvProject, file: string, key: string, value: string): Promise<EnvFile>;
  remove(project: EnvProject, file: string, key: string): Promise<EnvFile>;
}

/** The store over the core's environment commands; a failing command rejects with its error string. */
export class HostEnvironmentStore implements EnvironmentStore {
  #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  list(project: EnvProject): Promise<EnvFile[]> {
    return this.#bridge.invoke<EnvFile[]>('list_project_env', { path: project.path, projectType: project.project_type });
  }

  save(project: EnvProject, file: string, key: string, value: string): Promise<EnvFile> {
    return this.#bridge.invoke<EnvFile>('save_project_env', { path: project.path, projectType: project.project_type, file, key, value });
  }

  remove(project: EnvProject, file: string, key: string): Promise<EnvFile> {
    return this.#bridge.invoke<EnvFile>('delete_project_env', { path: project.path, projectType: project.project_type, file, key });
  }
}

/** A change refused by the page's own checks, before the store was asked. */
export class EnvironmentValidationError extends Error {}

export class EnvironmentService {
  #store: EnvironmentStore;

  constructor(store: EnvironmentStore) {
    this.#store = store;
  }

  list(project: EnvProject): Promise<EnvFile[]> {
    return this.#store.list(project);
  }

  /** Trims the key, checks key and value for the format, and sends the untrimmed value. */
  async save(project: EnvProject, file: string, format: string, key: string, value: string): Promise<EnvFile> {
    const trimmed = key.trim();
    const message = envValidationMessage(format, trimmed, value);
    if (message) throw new EnvironmentValidationError(message);
    return this.#store.save(project, file, trimmed, value);
  }

  remove(project: EnvProject, file: string, key: string): Promise<EnvFile> {
    return this.#store.remove(project, file, key);
  }
}

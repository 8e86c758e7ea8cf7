// Environment files of one project over the core's environment commands: the service checks a
// name and value before anything is sent.
import type { Bridge } from './bridge';
import { envValidationMessage, type EnvFile } from './environment';
import type { Project } from './types';

/** What the environment commands need of a project. */
export type EnvProject = Pick<Project, 'path' | 'project_type'>;

/** A change refused by the page's own checks, before the store was asked. */
export class EnvironmentValidationError extends Error {}

/** A failing core command rejects with its error string; a refused check with EnvironmentValidationError. */
export class EnvironmentService {
  #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  list(project: EnvProject): Promise<EnvFile[]> {
    return this.#bridge.invoke<EnvFile[]>('list_project_env', { path: project.path, projectType: project.project_type });
  }

  /** Trims the key, checks key and value for the format, and sends the untrimmed value. */
  async save(project: EnvProject, file: string, format: string, key: string, value: string): Promise<EnvFile> {
    const trimmed = key.trim();
    const message = envValidationMessage(format, trimmed, value);
    if (message) throw new EnvironmentValidationError(message);
    return this.#bridge.invoke<EnvFile>('save_project_env', { path: project.path, projectType: project.project_type, file, key: trimmed, value });
  }

  remove(project: EnvProject, file: string, key: string): Promise<EnvFile> {
    return this.#bridge.invoke<EnvFile>('delete_project_env', { path: project.path, projectType: project.project_type, file, key });
  }
}

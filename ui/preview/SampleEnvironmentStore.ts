// Environment files of the sample projects, kept in memory: each project works on its own copy,
// and a failure is the error text the core would give.
import type { EnvProject } from '../services/EnvironmentService';
import { envFormatOf, envLabel, envValidationMessage, type EnvFile } from '../services/environment';

const file = (path: string, format: string, label: string, variables: [string, string][]): EnvFile => ({
  path,
  format,
  label,
  variables: variables.map(([key, value]) => ({ key, value })),
});

/** The sample files by project id (the folder's last segment). */
function sampleFiles(id: string): EnvFile[] {
  switch (id) {
    case 'web-console':
      return [
        file('src/environments/environment.ts', 'angular', 'Production', [['production', 'true'], ['apiUrl', 'https://api.example.com']]),
        file('src/environments/environment.development.ts', 'angular', 'Dev', [['production', 'false'], ['apiUrl', 'http://localhost:4200/api']]),
      ];
    case 'mobile':
      return [
        file('.env', 'dotenv', '.env', [['API_URL', 'https://mobile.example.com'], ['DEBUG', 'true']]),
        file('env.json', 'json', 'Dart define', [['API_URL', 'https://mobile.example.com'], ['ENABLE_LOGS', 'false']]),
      ];
    case 'billing-api':
      return [file('.env', 'dotenv', '.env', [['PORT', '3000'], ['DATABASE_URL', 'postgres://localhost:5432/billing']])];
    case 'payments':
      return [
        file('src/main/resources/application.properties', 'properties', 'Default', [['server.port', '8080'], ['spring.application.name', 'payments']]),
      ];
    default:
      return [];
  }
}

const copy = (f: EnvFile): EnvFile => ({ ...f, variables: f.variables.map((v) => ({ ...v })) });
const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? '';

export class SampleEnvironmentStore {
  #projects = new Map<string, EnvFile[]>();

  #files(project: EnvProject): EnvFile[] {
    const id = lastSegment(project.path);
    let files = this.#projects.get(id);
    if (!files) this.#projects.set(id, (files = sampleFiles(id)));
    return files;
  }

  async list(project: EnvProject): Promise<EnvFile[]> {
    return this.#files(project).map(copy);
  }

  async save(project: EnvProject, path: string, key: string, value: string): Promise<EnvFile> {
    const files = this.#files(project);
    let target = files.find((f) => f.path === path);
    const format = target?.format ?? envFormatOf(path, project.project_type);
    if (!format) throw 'This file is not an environment file for the project';
    const refused = envValidationMessage(format, key, value);
    if (refused) throw refused;
    if (!target) files.push((target = file(path, format, envLabel(path, format), [])));
    const variable = target.variables.find((v) => v.key === key);
    if (variable) variable.value = value;
    else target.variables.push({ key, value });
    delete target.error;
    return copy(target);
  }

  async remove(project: EnvProject, path: string, key: string): Promise<EnvFile> {
    const target = this.#files(project).find((f) => f.path === path);
    const index = target?.variables.findIndex((v) => v.key === key) ?? -1;
    if (!target || index < 0) throw 'Variable not found';
    target.variables.splice(index, 1);
    return copy(target);
  }
}

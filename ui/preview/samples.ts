// Sample workspaces that preview mode (the page opened without the core) shows and works on.
import { DEFAULT_ICON, type Project, type ProjectDocs, type ScanReport, type Workspace } from '../services/types';

export const SAMPLE_ROOT = '/home/ubuntu/sample-workspace';

const NO_DOCS: ProjectDocs = {
  readme: false, changelog: false, storybook: false, storybook_command: null, storybook_port: null,
  openapi_file: null, swagger_path: null, api_port: null,
};

export function sampleProject(
  name: string,
  type: string,
  command: string,
  extra: { branch?: string; docs?: Partial<ProjectDocs>; dirty?: boolean; ahead?: number; behind?: number; root?: string } = {},
): Project {
  return {
    id: name,
    name,
    path: `${extra.root ?? SAMPLE_ROOT}/${name}`,
    project_type: type,
    default_command: command,
    git_branch: extra.branch ?? 'main',
    status: 'Stopped',
    docs: { ...NO_DOCS, ...extra.docs },
    git: { dirty: extra.dirty ?? false, ahead: extra.ahead ?? 0, behind: extra.behind ?? 0 },
  };
}

export function sampleWorkspaces(): Workspace[] {
  return [
    {
      id: 'preview-orlesk',
      name: 'Orlesk',
      rootPath: SAMPLE_ROOT,
      createdAt: '2022-01-06T12:00:00.000Z',
      icon: { ...DEFAULT_ICON },
      projects: [
        sampleProject('web-console', 'Angular', 'npm start', {
          docs: { readme: true, storybook: true, storybook_command: 'npm run storybook', storybook_port: 6006 },
        }),
        sampleProject('billing-api', 'Node', 'npm run dev', {
          branch: 'develop', dirty: true, docs: { readme: true, swagger_path: '/api-docs', api_port: 3000 },
        }),
        sampleProject('desktop-shell', 'Rust', 'cargo run', { ahead: 2 }),
        sampleProject('notifier', 'Go', 'go run .'),
        sampleProject('mobile', 'Flutter', 'flutter run', { behind: 1 }),
        sampleProject('payments', 'SpringBoot', './gradlew bootRun', {
          branch: 'release', dirty: true, ahead: 1,
          docs: { readme: true, swagger_path: '/swagger-ui/index.html', api_port: 8080 },
        }),
        sampleProject('admin-ui', 'Angular', 'npm start', {
          branch: 'feature/tables', behind: 2, docs: { readme: true, changelog: true },
        }),
        sampleProject('worker', 'Node', 'npm run dev'),
        sampleProject('ledger-jobs', 'Java', '../gradlew run'),
        sampleProject('cli', 'Rust', 'cargo run', { ahead: 1, behind: 1 }),
        sampleProject('storefront', 'Angular', 'npm start', { dirty: true }),
        sampleProject('gateway', 'Node', 'npm run dev', { docs: { openapi_file: 'docs/openapi.yaml' } }),
      ],
    },
    {
      id: 'preview-labs',
      name: 'Labs',
      rootPath: `${SAMPLE_ROOT}/labs`,
      createdAt: '2024-03-18T12:00:00.000Z',
      icon: { kind: 'lucide', name: 'rocket' },
      projects: [
        sampleProject('labs-mobile', 'Flutter', 'flutter run', { dirty: true, root: `${SAMPLE_ROOT}/labs` }),
        sampleProject('labs-desktop', 'Rust', 'cargo run', { branch: 'experiment', behind: 4, root: `${SAMPLE_ROOT}/labs` }),
      ],
    },
  ];
}

export const SKIPPED_REASON = 'No angular.json, package.json, pom.xml, build.gradle, Cargo.toml, go.mod or pubspec.yaml';

export function sampleFolderReport(): ScanReport {
  return { projects: sampleWorkspaces()[0].projects, skipped: [{ name: 'notes', reason: SKIPPED_REASON }], root_is_project: false };
}

export function sampleCodeWorkspaceReport(): ScanReport {
  return { projects: sampleWorkspaces()[0].projects, skipped: [{ name: 'Server', reason: 'Remote folder' }], root_is_project: false };
}

/** The projects that count as running when preview mode starts. */
export const SAMPLE_RUNNING = ['web-console', 'billing-api'];

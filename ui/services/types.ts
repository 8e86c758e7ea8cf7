// Records shared by the core and the page: projects and scan reports as the core sends them,
// workspaces and runners as the page stores them, port records.

export type ProjectType = 'Angular' | 'Flutter' | 'SpringBoot' | 'Java' | 'Rust' | 'Go' | 'Node' | 'Unknown';

export interface ProjectDocs {
  readme: boolean;
  changelog: boolean;
  storybook: boolean;
  storybook_command: string | null;
  storybook_port: number | null;
  openapi_file: string | null;
  swagger_path: string | null;
  api_port: number | null;
}

export interface GitSummary {
  dirty: boolean;
  ahead: number;
  behind: number;
}

export interface Runner {
  id: string;
  command: string;
  waitsFor: string | null;
  /** Older stores wrote the wait reference under this name. */
  waits_for?: string | null;
}

export interface Project {
  id: string;
  name: string;
  path: string;
  project_type: ProjectType | string;
  default_command: string;
  git_branch?: string | null;
  status: string;
  docs: ProjectDocs;
  git: GitSummary;
  runners?: Runner[];
}

export interface SkippedFolder {
  name: string;
  reason: string;
}

export interface ScanReport {
  projects: Project[];
  skipped: SkippedFolder[];
  root_is_project: boolean;
}

export interface ProjectGitInfo {
  branch: string | null;
  status: GitSummary;
}

export type WorkspaceIcon = { kind: 'lucide'; name: string } | { kind: 'image'; dataUrl: string };

export interface WorkspaceSource {
  kind: 'code-workspace';
  path: string;
}

export interface Workspace {
  id: string;
  name: string;
  rootPath: string;
  projects: Project[];
  createdAt: string;
  icon: WorkspaceIcon;
  source?: WorkspaceSource;
}

/** A port booking as the core answers it (`start_project`, `list_ports`). */
export interface PortRecord {
  /** The session id the run was started under (the terminal commands' projectId). */
  project_id: string;
  project_name: string;
  port: number;
  preferred: number;
  moved: boolean;
  listening: boolean;
  command: string;
}

/** The page's copy of a port record, as the core answered it. */
export type PortLease = PortRecord;

export const DEFAULT_ICON: WorkspaceIcon = { kind: 'lucide', name: 'folder-kanban' };

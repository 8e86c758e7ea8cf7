// Pure rules of the project list: which projects the filter and status tab keep, the command
// label, the branch title and the note a rescan leaves.
import { resolveRunners } from './runners';
import type { Project } from './types';

export type StatusTab = 'all' | 'running' | 'stopped';

/** The projects, in workspace order, that pass the status tab and the filter text. */
export function visibleProjects(
  projects: Project[],
  tab: StatusTab,
  filter: string,
  isRunning: (projectId: string) => boolean,
): Project[] {
  const query = filter.trim().toLowerCase();
  return projects.filter((p) => {
    if (tab === 'running' && !isRunning(p.id)) return false;
    if (tab === 'stopped' && isRunning(p.id)) return false;
    if (!query) return true;
    const texts = [p.name, p.path, p.project_type, p.git_branch, p.default_command, ...resolveRunners(p).map((r) => r.command)];
    return texts.some((t) => typeof t === 'string' && t !== '' && t.toLowerCase().includes(query));
  });
}

/** The only runner's command, or the first one's followed by " +" and the number of the others. */
export function commandLabel(project: Project): string {
  const runners = resolveRunners(project);
  return runners.length > 1 ? `${runners[0].command} +${runners.length - 1}` : runners[0].command;
}

export function branchTitle(project: Project): string {
  const branch = project.git_branch || '-';
  const marks: string[] = [];
  if (project.git?.dirty) marks.push('uncommitted changes');
  if ((project.git?.ahead ?? 0) > 0) marks.push(`${project.git.ahead} ahead`);
  if ((project.git?.behind ?? 0) > 0) marks.push(`${project.git.behind} behind`);
  return marks.length ? `${branch} · ${marks.join(', ')}` : branch;
}

export function rescanNote(added: number): string {
  if (added === 0) return 'Folder is up to date';
  return added === 1 ? 'Added 1 project' : `Added ${added} projects`;
}

/** The first document the project has, in the order README, changelog, OpenAPI file. */
export function firstDocument(project: Project): 'readme' | 'changelog' | 'openapi' | null {
  if (project.docs?.readme) return 'readme';
  if (project.docs?.changelog) return 'changelog';
  if (project.docs?.openapi_file) return 'openapi';
  return null;
}

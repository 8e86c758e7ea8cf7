// Titles of terminal tabs: the project's name, or for one of several runners its position and the
// first three words of its command.
import { projectOfSession, projectSessionId, resolveRunners, sessionIdFor } from './runners';
import type { Project } from './types';

export function tabTitle(sessionId: string, workspace: { id: string; projects: Project[] }): string {
  const project = projectOfSession(sessionId, workspace);
  if (!project) return sessionId;
  const own = projectSessionId(workspace.id, project.id);
  if (sessionId === own) return project.name;
  const runners = resolveRunners(project);
  if (runners.length < 2) return project.name;
  const index = runners.findIndex((r) => sessionIdFor(own, r, runners.length) === sessionId);
  if (index < 0) return project.name;
  const words = runners[index].command.split(/\s+/).filter(Boolean).slice(0, 3).join(' ');
  return `${project.name} · ${index + 1} ${words}`.trim();
}

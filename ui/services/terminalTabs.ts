// Titles of terminal tabs: the project's name, or for one of several runners its position and the
// first three words of its command.
import { belongsTo, resolveRunners, sessionIdFor } from './runners';
import type { Project } from './types';

export function tabTitle(sessionId: string, projects: Project[]): string {
  const project = projects.find((p) => belongsTo(sessionId, p.id));
  if (!project) return sessionId;
  if (sessionId === project.id) return project.name;
  const runners = resolveRunners(project);
  if (runners.length < 2) return project.name;
  const index = runners.findIndex((r) => sessionIdFor(project.id, r, runners.length) === sessionId);
  if (index < 0) return project.name;
  const words = runners[index].command.split(/\s+/).filter(Boolean).slice(0, 3).join(' ');
  return `${project.name} · ${index + 1} ${words}`.trim();
}

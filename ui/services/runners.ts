// Pure rules of running a project: its resolved runners, their session ids, the start order and
// which sessions belong to a project.
//
// Project ids are unique only within a workspace, so a project's session id names both: the
// workspace id, "/" and the project id. It is the session of the project's own shell and of its
// single runner; each of several runners adds "::" and its runner id.
import type { Project, Runner } from './types';
import { waitReference } from './workspaces';

export interface ResolvedRunner {
  id: string;
  command: string;
  waitsFor: string | null;
}

export function resolveRunners(project: Project): ResolvedRunner[] {
  const kept = (project.runners ?? []).filter((r) => (r.command ?? '').trim() !== '');
  if (kept.length === 0) return [{ id: 'main', command: (project.default_command ?? '').trim(), waitsFor: null }];
  const ids = new Set(kept.map((r) => r.id));
  return kept.map((r: Runner) => {
    const ref = (waitReference(r) ?? '').trim();
    const waitsFor = ref && ref !== r.id && ids.has(ref) ? ref : null;
    return { id: r.id, command: r.command.trim(), waitsFor };
  });
}

export function projectSessionId(workspaceId: string, projectId: string): string {
  return `${workspaceId}/${projectId}`;
}

/** The session of one of the project's runners, given the project's session id. */
export function sessionIdFor(projectSession: string, runner: ResolvedRunner, runnerCount: number): string {
  return runnerCount > 1 ? `${projectSession}::${runner.id}` : projectSession;
}

export function belongsTo(sessionId: string, projectSession: string): boolean {
  return sessionId === projectSession || sessionId.startsWith(`${projectSession}::`);
}

/** The project of `workspace` that the session belongs to, if any. */
export function projectOfSession(sessionId: string, workspace: { id: string; projects: Project[] }): Project | undefined {
  return workspace.projects.find((p) => belongsTo(sessionId, projectSessionId(workspace.id, p.id)));
}

/** Depth-first: each runner after the one it waits for, except inside a cycle. */
export function startOrder(runners: ResolvedRunner[]): ResolvedRunner[] {
  const byId = new Map(runners.map((r) => [r.id, r]));
  const state = new Map<string, 'visiting' | 'done'>();
  const order: ResolvedRunner[] = [];
  const visit = (r: ResolvedRunner) => {
    if (state.has(r.id)) return;
    state.set(r.id, 'visiting');
    const awaited = r.waitsFor ? byId.get(r.waitsFor) : undefined;
    if (awaited) visit(awaited);
    state.set(r.id, 'done');
    order.push(r);
  };
  for (const r of runners) visit(r);
  return order;
}

/** The project record sent to the core for one runner. */
export function sessionProject(project: Project, sessionId: string, runner: ResolvedRunner): Project {
  const copy: Project = { ...project, id: sessionId, default_command: runner.command };
  delete copy.runners;
  return copy;
}

export const QUIET_EXITS = new Set([0, 130, 143]);

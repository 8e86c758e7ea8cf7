// Pure rules of running a project: its resolved runners, their session ids, the start order and
// which sessions belong to a project.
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

export function sessionIdFor(projectId: string, runner: ResolvedRunner, runnerCount: number): string {
  return runnerCount > 1 ? `${projectId}::${runner.id}` : projectId;
}

export function belongsTo(sessionId: string, projectId: string): boolean {
  return sessionId === projectId || sessionId.startsWith(`${projectId}::`);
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

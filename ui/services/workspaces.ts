// Pure rules of the workspace list: path and icon normalisation, unique ids, names derived from
// paths, the customised-command test and the merge of a rescan into the stored projects.
import { DEFAULT_ICON, type Project, type Runner, type WorkspaceIcon } from './types';

export function normalisePath(path: string): string {
  return path.replace(/[\\/]+$/, '');
}

export function normaliseIcon(icon: unknown): WorkspaceIcon {
  const i = icon as any;
  if (i && typeof i === 'object') {
    if (i.kind === 'image' && typeof i.dataUrl === 'string' && i.dataUrl.startsWith('data:image/')) {
      return { kind: 'image', dataUrl: i.dataUrl };
    }
    if (i.kind === 'lucide' && typeof i.name === 'string' && /^[a-z0-9]+(?:-[a-z0-9]+)*$/.test(i.name)) {
      return { kind: 'lucide', name: i.name };
    }
  }
  return { ...DEFAULT_ICON };
}

/** Returns `id`, or id-2, id-3 ... whichever is free first, and adds it to `taken`. */
export function uniqueId(id: string, taken: Set<string>): string {
  let candidate = id;
  for (let n = 2; taken.has(candidate); n++) candidate = `${id}-${n}`;
  taken.add(candidate);
  return candidate;
}

function lastSegment(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1];
}

export function folderWorkspaceName(path: string): string {
  return lastSegment(path) || 'New workspace';
}

export function codeWorkspaceName(path: string): string {
  return lastSegment(path).replace(/\.code-workspace$/i, '') || 'Workspace';
}

export function codeWorkspaceRoot(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut > 0 ? path.slice(0, cut) : path;
}

const STOCK: Record<string, string> = {
  Angular: 'npm start',
  Flutter: 'flutter run',
  Rust: 'cargo run',
  Go: 'go run .',
  Node: 'npm run dev',
  Unknown: '',
};
const JVM_STOCK = /^(?:\.\/gradlew|(?:\.\.\/)+gradlew|gradle|\.\/mvnw|(?:\.\.\/)+mvnw|mvn) (?:bootRun|run|spring-boot:run|compile exec:java)$/;

export function waitReference(runner: Runner): string | null | undefined {
  return runner.waitsFor !== undefined ? runner.waitsFor : runner.waits_for;
}

export function isStockCommand(projectType: string, command: string): boolean {
  const c = command.trim();
  if (projectType === 'SpringBoot' || projectType === 'Java') return JVM_STOCK.test(c);
  return projectType in STOCK && STOCK[projectType] === c;
}

export function isCustomised(project: Project): boolean {
  const runners = project.runners ?? [];
  if (runners.length > 1) return true;
  if (runners.some((r) => !!waitReference(r))) return true;
  return !isStockCommand(project.project_type, project.default_command ?? '');
}

/** Merges a rescan into the stored projects: stored ones are updated in place, new ones appended. */
export function mergeProjects(stored: Project[], scanned: Project[]): Project[] {
  const index = new Map<string, Project>();
  for (const p of scanned) index.set(normalisePath(p.path), p);
  const walkedPaths = new Set<string>();
  const merged = stored.map((s) => {
    const key = normalisePath(s.path);
    walkedPaths.add(key);
    const n = index.get(key);
    if (!n) return s;
    const updated: Project = {
      ...s,
      name: n.name,
      path: key,
      project_type: n.project_type,
      git_branch: n.git_branch,
      docs: n.docs,
      git: n.git,
    };
    if (!isCustomised(s)) {
      updated.default_command = n.default_command;
      delete updated.runners;
    }
    return updated;
  });
  const ids = new Set(merged.map((p) => p.id));
  const appended = new Set<string>();
  for (const n of scanned) {
    const key = normalisePath(n.path);
    if (walkedPaths.has(key) || appended.has(key)) continue;
    // A path scanned twice counts once, with the later record.
    const latest = index.get(key)!;
    appended.add(key);
    merged.push({ ...latest, path: key, id: uniqueId(latest.id, ids) });
  }
  return merged;
}

/** Runners as the start-commands dialog saves them: blank commands dropped, commands trimmed. */
export function cleanRunners(runners: Runner[]): Runner[] {
  return runners
    .filter((r) => r.command.trim() !== '')
    .map((r) => ({ id: r.id, command: r.command.trim(), waitsFor: waitReference(r) ?? null }));
}

export function moveItem<T>(list: T[], key: (item: T) => string, movedId: string, targetId: string): T[] | null {
  if (movedId === targetId) return null;
  const from = list.findIndex((x) => key(x) === movedId);
  const to = list.findIndex((x) => key(x) === targetId);
  if (from < 0 || to < 0) return null;
  const next = [...list];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

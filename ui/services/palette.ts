// Pure rules of the command palette: the entries built from the workspaces and the run state, the
// fuzzy word ranking, the grouping on screen, and the history of chosen entries.
import { pageStorage, readKey, writeKey, type KeyValueStorage } from './preferences';
import { projectSessionId } from './runners';
import type { Project, Workspace } from './types';

export type PaletteKind =
  | 'start' | 'stop' | 'restart' | 'terminal' | 'doc' | 'environment' | 'copy-port' | 'editor'
  | 'workspace' | 'branches' | 'ports' | 'settings';
export type PaletteDoc = 'readme' | 'changelog' | 'openapi' | 'storybook' | 'swagger';

export interface PaletteCommand {
  id: string;
  kind: PaletteKind;
  /** Full text, shown outside project groups and searched. */
  label: string;
  /** Short text shown inside the project's group. */
  action?: string;
  hint?: string;
  port?: number;
  doc?: PaletteDoc;
  workspace?: Workspace;
  project?: Project;
}

export interface PaletteSection {
  id: string;
  label: string;
  hint?: string;
  running?: boolean;
  /** Project groups show each entry's `action` instead of its `label`. */
  short: boolean;
  commands: PaletteCommand[];
}

export interface PaletteContext {
  activeWorkspaceId: string | null;
  isRunning: (workspaceId: string, projectId: string) => boolean;
  /** The port of the session's lease, if any. */
  portFor: (sessionId: string) => number | undefined;
}

export const MAX_RESULTS = 50;
export const HISTORY_LIMIT = 8;
export const PALETTE_HISTORY_KEY = 'orlesk-palette-history';

const DOC_LABELS: [PaletteDoc, string, (p: Project, running: boolean) => boolean][] = [
  ['readme', 'README', (p) => !!p.docs?.readme],
  ['changelog', 'changelog', (p) => !!p.docs?.changelog],
  ['openapi', 'OpenAPI', (p) => !!p.docs?.openapi_file],
  ['storybook', 'Storybook', (p) => !!p.docs?.storybook],
  ['swagger', 'Swagger', (p, running) => !!p.docs?.swagger_path && running],
];

/**
 * A project's entries are named by kind and the project's session id (workspace and project), so
 * same-named projects of two workspaces never share one.
 */
function projectCommands(workspace: Workspace, project: Project, context: PaletteContext): PaletteCommand[] {
  const { name } = project;
  const id = projectSessionId(workspace.id, project.id);
  const running = context.isRunning(workspace.id, project.id);
  const entry = (kind: PaletteKind, key: string, label: string, action: string, extra: Partial<PaletteCommand> = {}): PaletteCommand => ({
    id: `${key}:${id}`, kind, label, action, workspace, project, ...extra,
  });
  const out: PaletteCommand[] = running
    ? [entry('stop', 'stop', `Stop ${name}`, 'Stop'), entry('restart', 'restart', `Restart ${name}`, 'Restart')]
    : [entry('start', 'start', `Start ${name}`, 'Start')];
  out.push(entry('terminal', 'terminal', `Open terminal of ${name}`, 'Open terminal'));
  for (const [doc, label, has] of DOC_LABELS) {
    if (has(project, running)) out.push(entry('doc', `doc:${doc}`, `Open ${label} of ${name}`, `Open ${label}`, { doc }));
  }
  out.push(entry('environment', 'environment', `Open environment of ${name}`, 'Open environment'));
  const port = running ? context.portFor(id) : undefined;
  if (port !== undefined) out.push(entry('copy-port', 'copy-port', `Copy port of ${name}`, 'Copy port', { port, hint: `Port ${port}` }));
  out.push(entry('editor', 'editor', `Open ${name} in editor`, 'Open in editor'));
  return out;
}

/** Every entry, in build order: projects of the active workspace first, then workspaces, then general. */
export function buildCommands(workspaces: Workspace[], context: PaletteContext): PaletteCommand[] {
  const active = workspaces.filter((w) => w.id === context.activeWorkspaceId);
  const ordered = [...active, ...workspaces.filter((w) => w.id !== context.activeWorkspaceId)];
  const out = ordered.flatMap((w) => w.projects.flatMap((p) => projectCommands(w, p, context)));
  for (const w of ordered) {
    if (w.id !== context.activeWorkspaceId) out.push({ id: `workspace:${w.id}`, kind: 'workspace', label: `Switch to workspace ${w.name}`, workspace: w });
    if (w.projects.length > 0) out.push({ id: `branches:${w.id}`, kind: 'branches', label: `Switch branches in ${w.name}`, workspace: w });
  }
  out.push({ id: 'ports', kind: 'ports', label: 'Open ports' }, { id: 'settings', kind: 'settings', label: 'Open settings' });
  return out;
}

function containsInOrder(text: string, token: string): boolean {
  let at = 0;
  for (const ch of token) {
    at = text.indexOf(ch, at);
    if (at < 0) return false;
    at += ch.length;
  }
  return true;
}

/**
 * Per token: 3 when a word of the label begins with it, else 2 when the label contains it, else 1
 * when its characters occur in the label in order; plus 1 when the first word begins with it. A
 * token that matches not at all makes the score 0.
 */
export function scoreLabel(label: string, tokens: string[]): number {
  const text = label.toLowerCase();
  const words = text.split(/[^a-z0-9]+/).filter(Boolean);
  let score = 0;
  for (const token of tokens) {
    if (words.some((w) => w.startsWith(token))) score += 3;
    else if (text.includes(token)) score += 2;
    else if (containsInOrder(text, token)) score += 1;
    else return 0;
    if (words[0]?.startsWith(token)) score += 1;
  }
  return score;
}

export function queryTokens(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

/** Matching entries, best first (then earlier in the history, then build order), at most 50. */
export function rankCommands(commands: PaletteCommand[], query: string, stored: string[]): PaletteCommand[] {
  const tokens = queryTokens(query);
  const history = resolveHistory(stored, commands);
  const place = (id: string) => {
    const i = history.indexOf(id);
    return i < 0 ? Infinity : i;
  };
  return commands
    .map((command, order) => ({ command, order, score: scoreLabel(command.label, tokens), recent: place(command.id) }))
    .filter((r) => r.score > 0)
    .sort((a, b) => b.score - a.score || (a.recent === b.recent ? 0 : a.recent < b.recent ? -1 : 1) || a.order - b.order)
    .slice(0, MAX_RESULTS)
    .map((r) => r.command);
}

const runs = (c: PaletteCommand, context: PaletteContext) => !!c.project && !!c.workspace && context.isRunning(c.workspace.id, c.project.id);

// Project ids are unique only within a workspace, so a project's group is keyed by both.
const groupKey = (c: PaletteCommand) => (c.project ? `project:${c.workspace?.id ?? ''}:${c.project.id}` : c.kind === 'workspace' ? 'workspaces' : 'general');
const GROUP_RANK = (s: PaletteSection) => (s.id === 'workspaces' ? 2 : s.id === 'general' ? 3 : s.running ? 0 : 1);

/** The groups shown for the query: ranked matches, or without a query everything at hand plus "Recent". */
export function paletteSections(commands: PaletteCommand[], query: string, history: string[], context: PaletteContext): PaletteSection[] {
  const searching = query.trim() !== '';
  const taken = searching
    ? rankCommands(commands, query, history)
    : commands.filter((c) => !c.project || c.workspace?.id === context.activeWorkspaceId || runs(c, context));
  const groups = new Map<string, PaletteSection>();
  for (const command of taken) {
    const key = groupKey(command);
    let group = groups.get(key);
    if (!group) {
      const { project, workspace } = command;
      if (project) {
        group = { id: key, label: project.name, short: true, commands: [] };
        if (workspace && workspace.id !== context.activeWorkspaceId) group.hint = workspace.name;
        if (runs(command, context)) group.running = true;
      } else {
        group = { id: key, label: key === 'workspaces' ? 'Workspaces' : 'General', short: false, commands: [] };
      }
      groups.set(key, group);
    }
    group.commands.push(command);
  }
  const sections = [...groups.values()];
  if (searching) return sections;
  sections.sort((a, b) => GROUP_RANK(a) - GROUP_RANK(b));
  const recent = resolveHistory(history, commands).flatMap((id) => commands.find((c) => c.id === id) ?? []);
  if (recent.length) sections.unshift({ id: 'recent', label: 'Recent', short: false, commands: recent });
  return sections;
}

/**
 * The history's ids as the entries name them now. Earlier versions named a project's entries by
 * kind and project id alone ("start:web"): such an id recalls the first entry in build order
 * (the active workspace's) of that kind for a project of that id. Ids that name nothing stay.
 */
export function resolveHistory(history: string[], commands: PaletteCommand[]): string[] {
  const out: string[] = [];
  for (const id of history) {
    const now = commands.some((c) => c.id === id) ? id : commands.find((c) => legacyId(c) === id)?.id ?? id;
    if (!out.includes(now)) out.push(now);
  }
  return out;
}

function legacyId(command: PaletteCommand): string | undefined {
  const { workspace, project } = command;
  if (!workspace || !project) return undefined;
  const own = projectSessionId(workspace.id, project.id);
  return command.id.endsWith(`:${own}`) ? `${command.id.slice(0, -own.length)}${project.id}` : undefined;
}

/** A stored history: its strings, most recent first; anything unreadable counts as empty. */
export function parseHistory(text: string | null): string[] {
  try {
    const value: unknown = JSON.parse(text ?? '[]');
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string').slice(0, HISTORY_LIMIT) : [];
  } catch {
    return [];
  }
}

export function pushHistory(history: string[], id: string): string[] {
  return [id, ...history.filter((h) => h !== id)].slice(0, HISTORY_LIMIT);
}

/** The chosen entries, kept in local storage across restarts. */
export class PaletteHistory {
  #storage: KeyValueStorage | undefined;

  constructor(storage: KeyValueStorage | undefined = pageStorage()) {
    this.#storage = storage;
  }

  read(): string[] {
    return parseHistory(readKey(this.#storage, PALETTE_HISTORY_KEY));
  }

  record(id: string): void {
    writeKey(this.#storage, PALETTE_HISTORY_KEY, JSON.stringify(pushHistory(this.read(), id)));
  }
}

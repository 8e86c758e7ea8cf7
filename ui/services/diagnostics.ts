// Pure rules of the support text: the six diagnostics lines, with the home folder written as "~"
// and e-mail addresses as "[email]", and the support e-mail address built from it.
import type { ErrorEntry } from './ErrorLog.svelte';
import type { Workspace } from './types';

/** The fields of the core's system information record that the diagnostics read. */
export interface SystemInfo {
  app_version: string;
  built_at: number;
  os: string;
  os_version: string | null;
  arch: string;
  home: string | null;
  zsh: string | null;
  oh_my_zsh: boolean;
  starship: boolean;
  bash_version: string | null;
}

export interface DiagnosticsState {
  workspaces: Workspace[];
  errors: ErrorEntry[];
  isRunning: (workspaceId: string, projectId: string) => boolean;
}

export const SUPPORT_EMAIL = 'support@orlesk.app';
// An address's domain ends in a label that begins with a letter (every top-level domain does), so
// a package and its version (ui-kit@0.1.0) is no address and stays readable.
const EMAIL = /[\w.+-]+@[\w-]+(?:\.[\w-]+)*\.[A-Za-z][\w-]*/g;

/** The UTC calendar date of a time in seconds since 1970, as year-month-day. */
export function buildDate(seconds: number): string {
  return new Date(seconds * 1000).toISOString().slice(0, 10);
}

function shellLine(info: SystemInfo): string {
  const yesNo = (b: boolean) => (b ? 'yes' : 'no');
  if (info.zsh) return `zsh (${info.zsh}) · Oh My Zsh: ${yesNo(info.oh_my_zsh)} · Starship: ${yesNo(info.starship)}`;
  return info.bash_version === null ? 'unknown' : `bash ${info.bash_version}`;
}

function countsLine({ workspaces, isRunning }: DiagnosticsState): string {
  const projects = workspaces.flatMap((w) => w.projects);
  const byType = new Map<string, number>();
  for (const p of projects) byType.set(p.project_type, (byType.get(p.project_type) ?? 0) + 1);
  const types = [...byType].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([t, n]) => `${t} ${n}`);
  const running = workspaces.reduce((n, w) => n + w.projects.filter((p) => isRunning(w.id, p.id)).length, 0);
  const list = types.length ? ` (${types.join(', ')})` : '';
  return `Workspaces: ${workspaces.length} · Projects: ${projects.length}${list} · Running: ${running}`;
}

/** Replaces the home folder (when longer than one character) by "~", then e-mail addresses. */
export function redact(text: string, home: string | null): string {
  const homeless = home && home.length > 1 ? text.split(home).join('~') : text;
  return homeless.replace(EMAIL, '[email]');
}

export function diagnosticsText(info: SystemInfo, state: DiagnosticsState): string {
  const version = info.os_version ? ` ${info.os_version}` : '';
  const lines = [
    'Orlesk diagnostics',
    `App: ${info.app_version} (built ${buildDate(info.built_at)})`,
    `System: ${info.os}${version} (${info.arch})`,
    `Shell: ${shellLine(info)}`,
    countsLine(state),
  ];
  if (state.errors.length === 0) lines.push('Recent errors: none');
  else lines.push(`Recent errors (${state.errors.length}, newest last):`, ...state.errors.map((e) => `- ${e.at} ${e.message}`));
  return redact(lines.join('\n'), info.home);
}

/** A new message to the support address with the diagnostics under the user's description. */
export function supportMailto(diagnostics: string): string {
  const body = `Describe what happened:\n\n\n---\n${diagnostics}`;
  return `mailto:${SUPPORT_EMAIL}?subject=${encodeURIComponent('Orlesk support')}&body=${encodeURIComponent(body)}`;
}

// Pure rules of the document panel: which tabs a project has and the Swagger address worked out
// from a session's output. Turning a document into HTML is documentHtml.ts's.
import type { Project } from './types';

export type DocKind = 'readme' | 'changelog' | 'openapi';

const TAB_LABELS: Record<DocKind, string> = { readme: 'README', changelog: 'Changelog', openapi: 'OpenAPI' };

/** The project's document tabs, in the order README, changelog, OpenAPI. */
export function documentTabs(project: Project): DocKind[] {
  const tabs: DocKind[] = [];
  if (project.docs?.readme) tabs.push('readme');
  if (project.docs?.changelog) tabs.push('changelog');
  if (project.docs?.openapi_file) tabs.push('openapi');
  return tabs;
}

export function tabLabel(kind: DocKind): string {
  return TAB_LABELS[kind];
}

// Terminal colour and cursor sequences sit inside printed addresses ("localhost:\e[1m5173\e[22m/").
const CONTROL_SEQUENCE = /\x1b\[[0-?]*[ -/]*[@-~]/g;
const LOCAL_PORT = /(?:localhost|127\.0\.0\.1):(\d{2,5})(?!\d)/g;

/**
 * The Swagger page of a project: the last local port its own session printed, else its API port,
 * else 8080 for Spring Boot and 3000 for anything else. None without a Swagger path.
 */
export function swaggerUrl(project: Project, output: string): string | null {
  const path = project.docs?.swagger_path;
  if (!path) return null;
  let port: number | null = null;
  for (const match of output.replace(CONTROL_SEQUENCE, '').matchAll(LOCAL_PORT)) port = Number(match[1]);
  port ??= project.docs.api_port ?? (project.project_type === 'SpringBoot' ? 8080 : 3000);
  return `http://127.0.0.1:${port}${path.startsWith('/') ? path : `/${path}`}`;
}

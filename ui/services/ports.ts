// The port a project prefers, which every start sends to the core. Whether a command serves
// anything, the port it gets and the command line for it are the core's answer to the start.
import type { Project } from './types';

export const DEFAULT_PORTS: Record<string, number> = {
  Angular: 4200,
  SpringBoot: 8080,
  Java: 8080,
  Node: 3000,
  Flutter: 8080,
  Rust: 8000,
  Go: 8080,
  Unknown: 3000,
};

type PortProject = Pick<Project, 'project_type' | 'default_command'> & { docs?: { api_port: number | null } | null };

function inRange(port: number): boolean {
  return Number.isInteger(port) && port >= 1 && port <= 65535;
}

/** The port named in a command line, by --port first, then a stand-alone -p; none when out of range. */
export function portInCommand(command: string): number | null {
  const long = /--port(?:=|\s+)(\d+)/.exec(command);
  const match = long ?? /(?:^|\s)-p(?:=|\s+)(\d+)/.exec(command);
  if (!match) return null;
  const port = Number(match[1]);
  return inRange(port) ? port : null;
}

export function preferredPort(project: PortProject): number {
  const fromCommand = portInCommand(project.default_command ?? '');
  if (fromCommand !== null) return fromCommand;
  const api = project.docs?.api_port;
  if (api !== null && api !== undefined) return api;
  return DEFAULT_PORTS[project.project_type] ?? DEFAULT_PORTS.Unknown;
}

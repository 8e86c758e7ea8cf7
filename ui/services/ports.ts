// Port rules of a project: the port it prefers, whether its command serves anything, and, for
// preview mode where no core books ports, the free-port probe and the command rewrite.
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

/** False for one-shot builds and plain watchers; true for everything else, the empty command too. */
export function isServerCommand(command: string): boolean {
  const c = command.trim().toLowerCase();
  if (/\bbuild\b/.test(c)) return false;
  if (/\bwatch\b/.test(c) && !/\b(serve|start|dev)\b/.test(c)) return false;
  return true;
}

/** Tries start..start+39 and returns the first port in range that is not taken. */
export function probeFreePort(start: number, taken: (port: number) => boolean): number {
  for (let port = start; port < start + 40; port++) {
    if (inRange(port) && !taken(port)) return port;
  }
  return Math.min(start + 40, 65535);
}

/** The command line that makes the project serve on `port` (preview mode; the core does this in host mode). */
export function rewriteCommand(project: PortProject, port: number): string {
  const command = (project.default_command ?? '').trim();
  if (!isServerCommand(command) || port === preferredPort(project)) return command;

  let next = command
    .replace(/(--port(?:=|\s+))\d+/g, `$1${port}`)
    .replace(/(^|\s)(-p(?:=|\s+))\d+/g, `$1$2${port}`)
    .replace(/(--server\.port=)\d+/g, `$1${port}`)
    .replace(/(^|\s)PORT=\d+/, `$1PORT=${port}`);
  if (next !== command) return next;

  switch (project.project_type) {
    case 'Angular': {
      const first = command.split(/\s+/)[0];
      return first === 'yarn' || first === 'ng' ? `${command} --port ${port}` : `${command} -- --port ${port}`;
    }
    case 'SpringBoot':
      return command.includes('mvn')
        ? `${command} -Dspring-boot.run.arguments=--server.port=${port}`
        : `${command} --args=--server.port=${port}`;
    case 'Flutter':
      return `${command} --web-port ${port}`;
    default:
      return `PORT=${port} ${command.replace(/^PORT=\d+\s+/, '')}`;
  }
}

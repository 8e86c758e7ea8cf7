// The page's copy of the port book: one lease per session, sorted by port. In host mode the core
// books ports and `refresh` reads its list; in preview mode the page claims ports itself.
import type { Bridge } from './bridge';
import { isServerCommand, preferredPort, probeFreePort, rewriteCommand } from './ports';
import { leaseFromRecord, type PortLease, type PortRecord, type Project } from './types';

const byPort = (a: PortLease, b: PortLease) => a.port - b.port;

export class PortLeaseService {
  #leases = $state<PortLease[]>([]);
  #bridge: Bridge;
  #host: boolean;

  constructor(bridge: Bridge, host: boolean) {
    this.#bridge = bridge;
    this.#host = host;
  }

  get leases(): PortLease[] {
    return this.#leases;
  }

  leaseFor(sessionId: string): PortLease | undefined {
    return this.#leases.find((l) => l.session_id === sessionId);
  }

  remember(lease: PortLease): void {
    this.#leases = [...this.#leases.filter((l) => l.session_id !== lease.session_id), lease].sort(byPort);
  }

  forget(sessionId: string): void {
    if (this.#leases.some((l) => l.session_id === sessionId)) {
      this.#leases = this.#leases.filter((l) => l.session_id !== sessionId);
    }
  }

  /** Replaces the list with the core's; a failure leaves the list and reaches the caller. */
  async refresh(): Promise<void> {
    if (!this.#host) return;
    const records = await this.#bridge.invoke<PortRecord[]>('list_ports', {});
    this.#leases = (records ?? []).map(leaseFromRecord).sort(byPort);
  }

  /** Preview mode: picks a port no other session holds and the command rewritten for it. */
  claimLocal(project: Project): PortLease {
    const preferred = preferredPort(project);
    const command = (project.default_command ?? '').trim();
    if (!isServerCommand(command)) {
      return { session_id: project.id, project_name: project.name, port: preferred, preferred, moved: false, listening: false, command };
    }
    const port = probeFreePort(preferred, (p) => this.#leases.some((l) => l.port === p && l.session_id !== project.id));
    const lease: PortLease = {
      session_id: project.id,
      project_name: project.name,
      port,
      preferred,
      moved: port !== preferred,
      listening: false,
      command: rewriteCommand(project, port),
    };
    this.remember(lease);
    return lease;
  }

  markListening(sessionId: string): void {
    this.#leases = this.#leases.map((l) => (l.session_id === sessionId ? { ...l, listening: true } : l));
  }

  seedRunning(projects: Project[]): void {
    this.#leases = projects
      .map((p) => {
        const port = preferredPort(p);
        return {
          session_id: p.id,
          project_name: p.name,
          port,
          preferred: port,
          moved: false,
          listening: true,
          command: (p.default_command ?? '').trim(),
        };
      })
      .sort(byPort);
  }
}

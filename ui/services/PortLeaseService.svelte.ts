// The page's copy of the core's port book: one lease per session, sorted by port. The core books
// and releases ports; `refresh` reads its list, `forget` drops a lease the page knows has ended.
import type { Bridge } from './bridge';
import type { PortLease, PortRecord } from './types';

const byPort = (a: PortLease, b: PortLease) => a.port - b.port;

export class PortLeaseService {
  #leases = $state<PortLease[]>([]);
  #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  get leases(): PortLease[] {
    return this.#leases;
  }

  leaseFor(sessionId: string): PortLease | undefined {
    return this.#leases.find((l) => l.project_id === sessionId);
  }

  forget(sessionId: string): void {
    if (this.#leases.some((l) => l.project_id === sessionId)) {
      this.#leases = this.#leases.filter((l) => l.project_id !== sessionId);
    }
  }

  /** Replaces the list with the core's; a failure leaves the list and reaches the caller. */
  async refresh(): Promise<void> {
    const records = await this.#bridge.invoke<PortRecord[]>('list_ports', {});
    this.#leases = [...(records ?? [])].sort(byPort);
  }
}

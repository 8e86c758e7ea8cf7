// What runs: terminal sessions, their output, exit codes and tabs. The only sender of the terminal
// commands and the only listener of "pty-output" and "project-exited".
import { SvelteMap, SvelteSet } from 'svelte/reactivity';
import type { Bridge, Unlisten } from './bridge';
import { OutputBuffer, OUTPUT_CAP, type OutputSlice } from './OutputBuffer';
import type { PortLeaseService } from './PortLeaseService.svelte';
import { isServerCommand, preferredPort } from './ports';
import { QUIET_EXITS, belongsTo, resolveRunners, sessionIdFor, sessionProject, startOrder } from './runners';
import { leaseFromRecord, type PortRecord, type Project } from './types';
import { moveItem } from './workspaces';

export const READY_PATTERNS = [
  /Application bundle generation complete|Compiled successfully|Compilation complete|Built Angular Package/i,
  /Watching for file changes/i,
];
/** Longer than any readiness phrase, so a phrase split across two events is still seen. */
const READY_OVERLAP = 64;
export const READY_TIMEOUT_MS = 45_000;
export const READY_POLL_MS = 300;

export interface PtyServiceOptions {
  bridge: Bridge;
  host: boolean;
  ports: PortLeaseService;
  /** Where failures of fire-and-forget calls (input, resize) are recorded. */
  errors?: { record(error: unknown): void };
  outputCap?: number;
  now?: () => number;
}

export class PtyService {
  #bridge: Bridge;
  #host: boolean;
  #ports: PortLeaseService;
  #errors: PtyServiceOptions['errors'];
  #cap: number;
  #now: () => number;
  #buffers = new Map<string, OutputBuffer>();
  /** Bumped on every append, so views re-read only the sessions that changed. */
  #revisions = new SvelteMap<string, number>();
  #tabs = $state<string[]>([]);
  #activeTab = $state<string | null>(null);
  #running = new SvelteSet<string>();
  #minimized = $state(false);
  #exitCodes = new SvelteMap<string, number | null>();
  #records = new Map<string, Project>();
  #unlisten: Unlisten[] = [];

  constructor(options: PtyServiceOptions) {
    this.#bridge = options.bridge;
    this.#host = options.host;
    this.#ports = options.ports;
    this.#errors = options.errors;
    this.#cap = options.outputCap ?? OUTPUT_CAP;
    this.#now = options.now ?? (() => Date.now());
    if (this.#host) {
      this.#unlisten.push(
        this.#bridge.listen('pty-output', (p) => {
          if (p && typeof p.project_id === 'string') this.appendOutput(p.project_id, String(p.data ?? ''));
        }),
        this.#bridge.listen('project-exited', (p) => {
          if (p && typeof p.project_id === 'string') this.#exited(p.project_id, p.exit_code ?? null);
        }),
      );
    }
  }

  dispose(): void {
    for (const off of this.#unlisten) off();
    this.#unlisten = [];
  }

  // --- observable state ---------------------------------------------------------------------

  get openTerminalProjectIds(): string[] {
    return this.#tabs;
  }
  get activeTabProjectId(): string | null {
    return this.#activeTab;
  }
  get runningProjectIds(): ReadonlySet<string> {
    return this.#running;
  }
  get terminalMinimized(): boolean {
    return this.#minimized;
  }
  get exitCodes(): ReadonlyMap<string, number | null> {
    return this.#exitCodes;
  }

  /** Changes whenever the session prints; read it to re-run when output arrives. */
  logRevision(sessionId: string): number {
    return this.#revisions.get(sessionId) ?? 0;
  }

  /**
   * The session's output from absolute position `from`, at most `max` characters; a view passes
   * back `end` next time. Text dropped by the cap is skipped: `from` of the answer is then larger.
   */
  readLog(sessionId: string, from = 0, max = Infinity): OutputSlice {
    const buffer = this.#buffers.get(sessionId);
    return buffer ? buffer.read(from, max) : { from: 0, text: '', end: 0 };
  }

  /** Absolute position after the session's newest output. */
  logEnd(sessionId: string): number {
    return this.#buffers.get(sessionId)?.end ?? 0;
  }

  logText(sessionId: string): string {
    return this.#buffers.get(sessionId)?.text() ?? '';
  }

  lastRecord(sessionId: string): Project | undefined {
    return this.#records.get(sessionId);
  }

  appendOutput(sessionId: string, text: string): void {
    let buffer = this.#buffers.get(sessionId);
    if (!buffer) this.#buffers.set(sessionId, (buffer = new OutputBuffer(this.#cap)));
    buffer.append(text);
    this.#revisions.set(sessionId, (this.#revisions.get(sessionId) ?? 0) + 1);
  }

  isProjectRunning(projectId: string): boolean {
    for (const id of this.#running) if (belongsTo(id, projectId)) return true;
    return false;
  }

  failedExit(projectId: string): number | null {
    if (this.isProjectRunning(projectId)) return null;
    for (const [id, code] of this.#exitCodes) {
      if (!belongsTo(id, projectId) || (code !== null && QUIET_EXITS.has(code))) continue;
      return code;
    }
    return null;
  }

  forgetExit(sessionId: string): void {
    this.#exitCodes.delete(sessionId);
  }

  // --- sessions -----------------------------------------------------------------------------

  async ensureShell(project: Project): Promise<void> {
    this.#records.set(project.id, project);
    if (this.#host) {
      await this.#bridge.invoke('open_shell', { projectId: project.id, path: project.path });
    } else if (!this.#buffers.has(project.id)) {
      this.appendOutput(project.id, `${shellName(project.path)} $ `);
    }
  }

  async openProjectShell(project: Project): Promise<void> {
    const tab = this.#tabs.find((id) => belongsTo(id, project.id));
    if (tab) {
      this.openTerminalTab(tab);
      return;
    }
    await this.ensureShell(project);
    this.openTerminalTab(project.id);
  }

  async startProject(project: Project): Promise<void> {
    const runners = resolveRunners(project);
    const sid = (id: string) => sessionIdFor(project.id, runners.find((r) => r.id === id)!, runners.length);
    for (const runner of startOrder(runners)) {
      const session = sessionProject(project, sid(runner.id), runner);
      if (runner.waitsFor) {
        await this.ensureShell(session);
        this.openTerminalTab(session.id);
        const awaited = runners.find((r) => r.id === runner.waitsFor)!;
        const ready = await this.waitUntilReady(sid(awaited.id), awaited.command, session.id);
        if (!ready) continue;
      }
      await this.startSession(session);
    }
  }

  async startSession(session: Project): Promise<void> {
    this.#records.set(session.id, session);
    this.#exitCodes.delete(session.id);
    await this.ensureShell(session);
    const command = session.default_command;
    if (this.#host) {
      const record = await this.#bridge.invoke<PortRecord>('start_project', {
        projectId: session.id,
        projectName: session.name,
        projectType: session.project_type,
        command,
        path: session.path,
        preferred: preferredPort(session),
      });
      if (isServerCommand(command) && record) this.#ports.remember(leaseFromRecord(record));
    } else {
      const lease = this.#ports.claimLocal(session);
      this.appendOutput(session.id, `${lease.command}\r\nhttp://localhost:${lease.port}\r\n`);
    }
    this.#running.add(session.id);
    this.openTerminalTab(session.id);
  }

  async stopSession(sessionId: string): Promise<void> {
    if (this.#host) await this.#bridge.invoke('stop_project', { projectId: sessionId });
    else this.appendOutput(sessionId, '^C\r\n');
    this.#ports.forget(sessionId);
    this.#running.delete(sessionId);
  }

  async stopProject(projectId: string): Promise<void> {
    const running = [...this.#running].filter((id) => belongsTo(id, projectId));
    for (const id of running.length ? running : [projectId]) await this.stopSession(id);
    for (const id of [...this.#exitCodes.keys()]) if (belongsTo(id, projectId)) this.#exitCodes.delete(id);
    this.closeProjectTerminals(projectId);
  }

  /**
   * Polls until the awaited session is ready or the time is up. Each test looks only at output
   * that arrived since the previous one (plus a short overlap), not at the whole buffer again.
   */
  async waitUntilReady(awaitedId: string, awaitedCommand: string, waitingId: string): Promise<boolean> {
    this.appendOutput(waitingId, `Waiting for ${awaitedCommand} to be ready…\r\n`);
    const deadline = this.#now() + READY_TIMEOUT_MS;
    let checked = 0;
    for (;;) {
      if (this.#host) await this.#ports.refresh();
      if (this.#ports.leaseFor(awaitedId)?.listening) return true;
      const slice = this.readLog(awaitedId, Math.max(0, checked - READY_OVERLAP));
      if (READY_PATTERNS.some((p) => p.test(slice.text))) return true;
      checked = slice.end;
      if (this.#now() >= deadline) break;
      await new Promise((r) => setTimeout(r, READY_POLL_MS));
      if (this.#now() >= deadline) break;
    }
    this.appendOutput(waitingId, `Timed out waiting for ${awaitedCommand}.\r\n`);
    return false;
  }

  sendInput(sessionId: string, text: string): void {
    if (!this.#host) return;
    this.#bridge.invoke('write_to_pty', { projectId: sessionId, data: text }).catch((e) => this.#errors?.record(e));
  }

  resizeTerminal(sessionId: string, cols: number, rows: number): void {
    if (!this.#host) return;
    this.#bridge.invoke('resize_pty', { projectId: sessionId, cols, rows }).catch((e) => this.#errors?.record(e));
  }

  /** Preview mode: the given projects count as running from the start. */
  markRunning(sessionIds: string[]): void {
    this.#running.clear();
    for (const id of sessionIds) this.#running.add(id);
  }

  #exited(sessionId: string, code: number | null): void {
    this.#ports.forget(sessionId);
    this.#running.delete(sessionId);
    this.#exitCodes.set(sessionId, typeof code === 'number' ? code : null);
  }

  // --- tabs ---------------------------------------------------------------------------------

  openTerminalTab(sessionId: string): void {
    if (!this.#tabs.includes(sessionId)) this.#tabs = [...this.#tabs, sessionId];
    this.#activeTab = sessionId;
    this.#minimized = false;
  }

  /** Brings an open tab to the front without showing a minimised dock. */
  focusTerminalTab(sessionId: string): void {
    if (this.#tabs.includes(sessionId)) this.#activeTab = sessionId;
  }

  async closeTerminalTab(sessionId: string): Promise<void> {
    if (this.#running.has(sessionId)) await this.stopSession(sessionId);
    this.removeTerminalTab(sessionId);
  }

  removeTerminalTab(sessionId: string): void {
    this.#removeTabs((id) => id === sessionId);
  }

  closeProjectTerminals(projectId: string): void {
    this.#removeTabs((id) => belongsTo(id, projectId));
  }

  reorderTerminalTabs(movedId: string, targetId: string): void {
    const next = moveItem(this.#tabs, (id) => id, movedId, targetId);
    if (next) this.#tabs = next;
  }

  minimizeTerminal(): void {
    this.#minimized = true;
  }

  showTerminal(): void {
    this.#minimized = false;
  }

  toggleTerminalDock(): void {
    if (this.#tabs.length > 0) this.#minimized = !this.#minimized;
  }

  #removeTabs(match: (id: string) => boolean): void {
    const next = this.#tabs.filter((id) => !match(id));
    if (next.length === this.#tabs.length) return;
    this.#tabs = next;
    if (this.#activeTab !== null && match(this.#activeTab)) this.#activeTab = next[next.length - 1] ?? null;
    if (next.length === 0) this.#minimized = false;
  }
}

function shellName(path: string): string {
  return path.split('/').filter(Boolean).pop() || 'project';
}

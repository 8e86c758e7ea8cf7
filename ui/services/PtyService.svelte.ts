// What runs: terminal sessions, their output, exit codes and tabs. The only sender of the terminal
// commands and the only listener of "pty-output" and "project-exited".
import { SvelteMap, SvelteSet } from 'svelte/reactivity';
import type { Bridge, Unlisten } from './bridge';
import { OUTPUT_CAP, type OutputSlice } from './OutputBuffer';
import { OutputStore, TOTAL_OUTPUT_CAP } from './OutputStore';
import type { PortLeaseService } from './PortLeaseService.svelte';
import { preferredPort } from './ports';
import { QUIET_EXITS, belongsTo, projectSessionId, resolveRunners, sessionIdFor, sessionProject, startOrder } from './runners';
import type { Project } from './types';
import { moveItem } from './workspaces';

export const READY_PATTERNS = [
  /Application bundle generation complete|Compiled successfully|Compilation complete|Built Angular Package/i,
  /Watching for file changes/i,
];
/** Longer than any readiness phrase, so a phrase split across two events is still seen. */
const READY_OVERLAP = 64;
export const READY_TIMEOUT_MS = 45_000;
export const READY_POLL_MS = 300;
/**
 * How long a Restart waits for the stopped run to leave the core's port book: the core's Stop
 * gives the run's processes 2 s, then 3 s after SIGTERM, then ends them; a moment more for the
 * release. Past it the new run starts anyway, on another port when the old one is still held.
 */
export const RESTART_WAIT_MS = 5_500;
export const RESTART_POLL_MS = 100;

export interface PtyServiceOptions {
  bridge: Bridge;
  ports: PortLeaseService;
  /** Where failures of fire-and-forget calls (input, resize) are recorded. */
  errors?: { record(error: unknown): void };
  outputCap?: number;
  /** Characters of output kept over all sessions. */
  totalOutputCap?: number;
  now?: () => number;
}

export class PtyService {
  #bridge: Bridge;
  #ports: PortLeaseService;
  #errors: PtyServiceOptions['errors'];
  #now: () => number;
  #output: OutputStore;
  #tabs = $state<string[]>([]);
  #activeTab = $state<string | null>(null);
  #running = new SvelteSet<string>();
  #minimized = $state(false);
  #exitCodes = new SvelteMap<string, number | null>();
  /** Projects (by their session id) between a Restart's stop and its start, each with its token. */
  #restarting = new SvelteMap<string, object>();
  #unlisten: Unlisten[] = [];

  constructor(options: PtyServiceOptions) {
    this.#bridge = options.bridge;
    this.#ports = options.ports;
    this.#errors = options.errors;
    this.#output = new OutputStore({
      sessionCap: options.outputCap ?? OUTPUT_CAP,
      totalCap: options.totalOutputCap ?? TOTAL_OUTPUT_CAP,
      rank: (id) => this.#rank(id),
    });
    this.#now = options.now ?? (() => Date.now());
    this.#unlisten.push(
      this.#bridge.listen('pty-output', (p) => {
        if (p && typeof p.project_id === 'string') this.appendOutput(p.project_id, String(p.data ?? ''));
      }),
      this.#bridge.listen('project-exited', (p) => {
        if (p && typeof p.project_id === 'string') this.#exited(p.project_id, p.exit_code ?? null);
      }),
    );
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

  /**
   * Calls `watcher` right after each piece of the session's output is kept (not through the page's
   * reactive state); answers the function that stops it.
   */
  watchOutput(sessionId: string, watcher: () => void): () => void {
    return this.#output.watch(sessionId, watcher);
  }

  /**
   * The session's output from absolute position `from`, at most `max` characters; a view passes
   * back `end` next time. Text dropped by the cap is skipped: `from` of the answer is then larger.
   */
  readLog(sessionId: string, from = 0, max = Infinity): OutputSlice {
    return this.#output.read(sessionId, from, max);
  }

  /** Absolute position after the session's newest output. */
  logEnd(sessionId: string): number {
    return this.#output.end(sessionId);
  }

  logText(sessionId: string): string {
    return this.#output.text(sessionId);
  }

  /** Characters of output kept over all sessions. */
  get outputHeld(): number {
    return this.#output.total;
  }

  /** Takes one piece of a session's output, in the order the session printed it. */
  appendOutput(sessionId: string, text: string): void {
    this.#output.append(sessionId, text);
  }

  /**
   * Which output goes first when all sessions together hold too much: that of sessions stopped
   * and hidden, then running and hidden; the terminal on screen last.
   */
  #rank(sessionId: string): number {
    if (sessionId === this.#activeTab && !this.#minimized && this.#tabs.includes(sessionId)) return 2;
    return this.#running.has(sessionId) ? 1 : 0;
  }

  /**
   * A session without a tab that runs nothing lets its output go. Its shell lives on (the core
   * keeps it for the next start), so what it prints later, a prompt, is kept anew; such text is
   * the first to go when the ceiling is reached.
   */
  #freeIfDone(sessionId: string): void {
    if (this.#tabs.includes(sessionId) || this.#running.has(sessionId)) return;
    this.#output.free(sessionId);
  }

  // A project is named by its workspace and its id: project ids are unique only within one.

  isProjectRunning(workspaceId: string, projectId: string): boolean {
    const own = projectSessionId(workspaceId, projectId);
    for (const id of this.#running) if (belongsTo(id, own)) return true;
    return false;
  }

  /** Between a Restart's stop and its start. */
  isProjectRestarting(workspaceId: string, projectId: string): boolean {
    return this.#restarting.has(projectSessionId(workspaceId, projectId));
  }

  failedExit(workspaceId: string, projectId: string): number | null {
    if (this.isProjectRunning(workspaceId, projectId)) return null;
    const own = projectSessionId(workspaceId, projectId);
    for (const [id, code] of this.#exitCodes) {
      if (!belongsTo(id, own) || (code !== null && QUIET_EXITS.has(code))) continue;
      return code;
    }
    return null;
  }

  forgetExit(sessionId: string): void {
    this.#exitCodes.delete(sessionId);
  }

  // --- sessions -----------------------------------------------------------------------------

  async ensureShell(project: Project): Promise<void> {
    await this.#bridge.invoke('open_shell', { projectId: project.id, path: project.path });
  }

  async openProjectShell(workspaceId: string, project: Project): Promise<void> {
    const own = projectSessionId(workspaceId, project.id);
    const tab = this.#tabs.find((id) => belongsTo(id, own));
    if (tab) {
      this.openTerminalTab(tab);
      return;
    }
    await this.ensureShell({ ...project, id: own });
    this.openTerminalTab(own);
  }

  async startProject(workspaceId: string, project: Project): Promise<void> {
    this.#restarting.delete(projectSessionId(workspaceId, project.id));  // this start replaces a Restart's
    await this.#start(workspaceId, project);
  }

  /** `ports`: by session, the port a restarted run had, which its start asks to keep. */
  async #start(workspaceId: string, project: Project, ports = new Map<string, number>()): Promise<void> {
    const own = projectSessionId(workspaceId, project.id);
    const runners = resolveRunners(project);
    const sid = (id: string) => sessionIdFor(own, runners.find((r) => r.id === id)!, runners.length);
    for (const runner of startOrder(runners)) {
      const session = sessionProject(project, sid(runner.id), runner);
      if (runner.waitsFor) {
        await this.ensureShell(session);
        this.openTerminalTab(session.id);
        const awaited = runners.find((r) => r.id === runner.waitsFor)!;
        const ready = await this.waitUntilReady(sid(awaited.id), awaited.command, session.id);
        if (!ready) continue;
      }
      await this.startSession(session, ports.get(session.id));
    }
  }

  /**
   * Stops the project's sessions and starts them again, asking for the ports they had, once the
   * core has let go of them (at most RESTART_WAIT_MS): a server comes back on its port. The tabs
   * stay open. A Stop or Start of the project meanwhile replaces the pending start.
   */
  async restartProject(workspaceId: string, project: Project): Promise<void> {
    const own = projectSessionId(workspaceId, project.id);
    const token = {};
    this.#restarting.set(own, token);
    try {
      const stopped = this.#runningSessions(own);
      const ports = new Map<string, number>();
      for (const id of stopped) {
        const lease = this.#ports.leaseFor(id);
        if (lease) ports.set(id, lease.port);
      }
      for (const id of stopped) await this.stopSession(id);
      this.#forgetExits(own);
      await this.#untilReleased(stopped, () => this.#restarting.get(own) === token);
      if (this.#restarting.get(own) !== token) return;
      this.#restarting.delete(own);
      await this.#start(workspaceId, project, ports);
    } finally {
      if (this.#restarting.get(own) === token) this.#restarting.delete(own);
    }
  }

  /** Polls the core's book until none of `sessions` holds a port, the time is up or `going` fails. */
  async #untilReleased(sessions: string[], going: () => boolean): Promise<void> {
    const deadline = this.#now() + RESTART_WAIT_MS;
    while (sessions.length && going()) {
      try {
        await this.#ports.refresh();
      } catch (e) {
        this.#errors?.record(e);  // the book cannot be read: start at once
        return;
      }
      if (!sessions.some((id) => this.#ports.leaseFor(id))) return;
      if (this.#now() >= deadline) return;
      await new Promise((r) => setTimeout(r, RESTART_POLL_MS));
    }
  }

  /**
   * Starts one runner. The core decides whether the command serves something and books its port,
   * so the lease list is read from the core afterwards; a failed read is recorded, the start stands.
   * `keepPort`: the port the session's previous run had, booked again when it is free.
   */
  async startSession(session: Project, keepPort?: number): Promise<void> {
    this.#exitCodes.delete(session.id);
    await this.ensureShell(session);
    await this.#bridge.invoke('start_project', {
      projectId: session.id,
      projectName: session.name,
      projectType: session.project_type,
      command: session.default_command,
      path: session.path,
      preferred: preferredPort(session),
      ...(keepPort === undefined ? {} : { keepPort }),
    });
    this.#running.add(session.id);
    this.openTerminalTab(session.id);
    await this.#ports.refresh().catch((e) => this.#errors?.record(e));
  }

  /** Counts the sessions that hold a port in the core's book as running (after the page loads). */
  async adoptBookedSessions(): Promise<void> {
    await this.#ports.refresh();
    for (const lease of this.#ports.leases) this.#running.add(lease.project_id);
  }

  async stopSession(sessionId: string): Promise<void> {
    await this.#bridge.invoke('stop_project', { projectId: sessionId });
    this.#ports.forget(sessionId);
    this.#running.delete(sessionId);
    this.#freeIfDone(sessionId);
  }

  async stopProject(workspaceId: string, projectId: string): Promise<void> {
    const own = projectSessionId(workspaceId, projectId);
    this.#restarting.delete(own);
    const running = this.#runningSessions(own);
    for (const id of running.length ? running : [own]) await this.stopSession(id);
    this.#forgetExits(own);
    this.closeProjectTerminals(workspaceId, projectId);
  }

  #runningSessions(projectSession: string): string[] {
    return [...this.#running].filter((id) => belongsTo(id, projectSession));
  }

  #forgetExits(projectSession: string): void {
    for (const id of [...this.#exitCodes.keys()]) if (belongsTo(id, projectSession)) this.#exitCodes.delete(id);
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
      await this.#ports.refresh();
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
    this.#bridge.invoke('write_to_pty', { projectId: sessionId, data: text }).catch((e) => this.#errors?.record(e));
  }

  resizeTerminal(sessionId: string, cols: number, rows: number): void {
    this.#bridge.invoke('resize_pty', { projectId: sessionId, cols, rows }).catch((e) => this.#errors?.record(e));
  }

  #exited(sessionId: string, code: number | null): void {
    this.#ports.forget(sessionId);
    this.#running.delete(sessionId);
    this.#exitCodes.set(sessionId, typeof code === 'number' ? code : null);
    this.#freeIfDone(sessionId);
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

  closeProjectTerminals(workspaceId: string, projectId: string): void {
    const own = projectSessionId(workspaceId, projectId);
    this.#removeTabs((id) => belongsTo(id, own));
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
    const gone = this.#tabs.filter(match);
    if (gone.length === 0) return;
    const next = this.#tabs.filter((id) => !match(id));
    this.#tabs = next;
    if (this.#activeTab !== null && match(this.#activeTab)) this.#activeTab = next[next.length - 1] ?? null;
    if (next.length === 0) this.#minimized = false;
    for (const id of gone) this.#freeIfDone(id);
  }
}

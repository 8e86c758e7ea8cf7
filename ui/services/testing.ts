// Test helpers: a scripted core whose answers a test releases when it wants, and an in-memory store.
import type { Bridge, EventHandler } from './bridge';
import type { Workspace } from './types';

interface Call {
  cmd: string;
  args: any;
  resolve: (v: unknown) => void;
  reject: (e: unknown) => void;
}

/**
 * Calls wait until the test answers them, unless `auto` answers the command at once
 * (return undefined from auto to hold the call).
 */
export class ScriptedBridge implements Bridge {
  calls: Call[] = [];
  log: { cmd: string; args: any }[] = [];
  listeners = new Map<string, Set<EventHandler>>();
  auto: (cmd: string, args: any) => unknown | undefined;

  constructor(auto: (cmd: string, args: any) => unknown | undefined = () => undefined) {
    this.auto = auto;
  }

  invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.log.push({ cmd, args });
    return new Promise<T>((resolve, reject) => {
      let answer: unknown;
      try {
        answer = this.auto(cmd, args);
      } catch (error) {
        reject(error);
        return;
      }
      if (answer !== undefined) resolve(answer as T);
      else this.calls.push({ cmd, args, resolve: resolve as (v: unknown) => void, reject });
    });
  }

  listen(event: string, handler: EventHandler) {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => set!.delete(handler);
  }

  emit(event: string, payload: unknown): void {
    for (const h of this.listeners.get(event) ?? []) h(payload);
  }

  /** Answers the oldest held call of `cmd` (optionally matching `where`). */
  answer(cmd: string, value: unknown, where: (args: any) => boolean = () => true): void {
    const i = this.calls.findIndex((c) => c.cmd === cmd && where(c.args));
    if (i < 0) throw new Error(`no held call of ${cmd}`);
    const [call] = this.calls.splice(i, 1);
    call.resolve(value);
  }

  fail(cmd: string, error: unknown): void {
    const i = this.calls.findIndex((c) => c.cmd === cmd);
    if (i < 0) throw new Error(`no held call of ${cmd}`);
    const [call] = this.calls.splice(i, 1);
    call.reject(error);
  }

  held(cmd: string): number {
    return this.calls.filter((c) => c.cmd === cmd).length;
  }
}

export class MemoryStore {
  saved: Workspace[][] = [];
  stored: Workspace[] | null;
  failRead = false;

  constructor(initial: Workspace[] | null = null) {
    this.stored = initial;
  }

  async getWorkspaces(): Promise<Workspace[]> {
    if (this.failRead) throw new Error('unreadable');
    return JSON.parse(JSON.stringify(this.stored ?? []));
  }

  async saveWorkspaces(list: Workspace[]): Promise<void> {
    const copy: Workspace[] = JSON.parse(JSON.stringify(list));
    this.stored = copy;
    this.saved.push(copy);
  }
}

export const flush = () => new Promise((r) => setTimeout(r, 0));

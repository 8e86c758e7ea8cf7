// Every session's output buffer under one ceiling. Each session keeps at most its own cap; over
// all of them, the oldest text of the sessions that matter least goes first (the owner ranks them:
// stopped and hidden before running and hidden, before the one on screen). Watchers hear of new
// output at once, without going through the page's reactive state, so a session that prints
// costs only its own watchers.
import { OutputBuffer, OUTPUT_CAP, type OutputSlice } from './OutputBuffer';

/** Characters kept over all sessions: four sessions at their own cap. */
export const TOTAL_OUTPUT_CAP = 4 * OUTPUT_CAP;

/** Lower ranks lose their oldest text first. */
export type Rank = (sessionId: string) => number;

export interface OutputStoreOptions {
  sessionCap?: number;
  totalCap?: number;
  rank?: Rank;
}

type Watcher = () => void;

export class OutputStore {
  #buffers = new Map<string, OutputBuffer>();
  #watchers = new Map<string, Set<Watcher>>();
  #sessionCap: number;
  #totalCap: number;
  #rank: Rank;
  #total = 0;
  #stamp = 0;

  constructor(options: OutputStoreOptions = {}) {
    this.#sessionCap = options.sessionCap ?? OUTPUT_CAP;
    this.#totalCap = options.totalCap ?? TOTAL_OUTPUT_CAP;
    this.#rank = options.rank ?? (() => 0);
  }

  /** Characters kept over all sessions. */
  get total(): number {
    return this.#total;
  }

  has(sessionId: string): boolean {
    return this.#buffers.has(sessionId);
  }

  append(sessionId: string, text: string): void {
    if (!text) return;
    let buffer = this.#buffers.get(sessionId);
    if (!buffer) this.#buffers.set(sessionId, (buffer = new OutputBuffer(this.#sessionCap)));
    const before = buffer.length;
    buffer.append(text, ++this.#stamp);
    this.#total += buffer.length - before;
    if (this.#total > this.#totalCap) this.#shed();
    const watchers = this.#watchers.get(sessionId);
    if (watchers) for (const watcher of watchers) watcher();
  }

  read(sessionId: string, from = 0, max = Infinity): OutputSlice {
    const buffer = this.#buffers.get(sessionId);
    return buffer ? buffer.read(from, max) : { from: 0, text: '', end: 0 };
  }

  end(sessionId: string): number {
    return this.#buffers.get(sessionId)?.end ?? 0;
  }

  text(sessionId: string): string {
    return this.#buffers.get(sessionId)?.text() ?? '';
  }

  /**
   * Lets the session's text go, for a session no view shows any more: output that comes later
   * starts a new buffer at position 0.
   */
  free(sessionId: string): void {
    const buffer = this.#buffers.get(sessionId);
    if (!buffer) return;
    this.#total -= buffer.length;
    this.#buffers.delete(sessionId);
  }

  /** Calls `watcher` after each append to the session; answers the function that stops it. */
  watch(sessionId: string, watcher: Watcher): () => void {
    let set = this.#watchers.get(sessionId);
    if (!set) this.#watchers.set(sessionId, (set = new Set()));
    set.add(watcher);
    return () => {
      set.delete(watcher);
      if (set.size === 0 && this.#watchers.get(sessionId) === set) this.#watchers.delete(sessionId);
    };
  }

  /**
   * Drops oldest text until the total fits: each step takes the oldest chunk of the lowest-ranked
   * sessions. Ranks are read once per shedding, since they do not change while it runs.
   */
  #shed(): void {
    const ranked = [...this.#buffers].map(([id, buffer]) => ({ id, buffer, rank: this.#rank(id) }));
    while (this.#total > this.#totalCap) {
      let victim: (typeof ranked)[number] | undefined;
      for (const entry of ranked) {
        if (entry.buffer.length === 0) continue;
        if (
          !victim ||
          entry.rank < victim.rank ||
          (entry.rank === victim.rank && entry.buffer.oldestStamp < victim.buffer.oldestStamp)
        ) victim = entry;
      }
      if (!victim) return;
      const excess = this.#total - this.#totalCap;
      this.#total -= victim.buffer.dropOldest(Math.min(excess, victim.buffer.oldestChunkLength));
    }
  }
}

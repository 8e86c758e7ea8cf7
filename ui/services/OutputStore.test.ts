// All sessions' output under one ceiling: who loses text first, freeing, and the watchers.
import { describe, expect, it } from 'vitest';
import { OutputStore } from './OutputStore';

/** Ten numbered lines of 10 characters each ("a0 ......\n"), 100 characters in all. */
const lines = (tag: string) => Array.from({ length: 10 }, (_, i) => `${tag}${i} ......\n`).join('');

describe('OutputStore', () => {
  it('keeps the total under its cap, taking the lowest rank first and the oldest text within a rank', () => {
    const rank: Record<string, number> = { shown: 2, running: 1, stopped: 0, older: 0 };
    const store = new OutputStore({ sessionCap: 1000, totalCap: 350, rank: (id) => rank[id] });
    store.append('older', lines('o'));
    store.append('shown', lines('s'));
    store.append('running', lines('r'));
    store.append('stopped', lines('t'));
    expect(store.total).toBe(350); // the oldest 50 of the oldest stopped session went
    expect(store.text('older')).toBe(lines('o').slice(50));
    store.append('stopped', lines('u')); // 100 more: the rest of "older", then the oldest of "stopped"
    expect(store.total).toBe(350);
    expect(store.text('older')).toBe('');
    expect(store.text('stopped')).toBe(lines('t').slice(50) + lines('u'));
    store.append('shown', lines('v')); // the stopped session goes before the running one
    expect([store.text('stopped'), store.text('running')]).toEqual([lines('u').slice(50), lines('r')]);
    expect(store.text('shown')).toBe(lines('s') + lines('v'));
    // Only the shown session left above the others: its oldest text goes last.
    store.append('running', lines('w').repeat(2));
    expect(store.total).toBe(350);
    expect(store.text('shown').length).toBeGreaterThan(0);
    expect(store.text('stopped')).toBe('');
  });

  it('keeps each session under its own cap and counts that in the total', () => {
    const store = new OutputStore({ sessionCap: 100, totalCap: 1000 });
    store.append('a', lines('a') + lines('b'));
    expect([store.text('a'), store.total]).toEqual([lines('b'), 100]);
  });

  it('frees a session: its text, its share of the total; later output starts again at 0', () => {
    const store = new OutputStore({ sessionCap: 1000, totalCap: 1000 });
    store.append('a', 'hello');
    store.append('b', 'world');
    store.free('a');
    store.free('unknown');
    expect([store.has('a'), store.total, store.text('b')]).toEqual([false, 5, 'world']);
    store.append('a', 'again');
    expect(store.read('a')).toEqual({ from: 0, text: 'again', end: 5 });
  });

  it('tells the watchers of a session, and only them, after its text is kept; unwatching stops it', () => {
    const store = new OutputStore();
    const seen: string[] = [];
    const stop = store.watch('a', () => seen.push(`a:${store.end('a')}`));
    store.watch('b', () => seen.push('b'));
    store.append('a', 'xy');
    store.append('a', '');
    store.append('b', 'z');
    stop();
    store.append('a', 'more');
    expect(seen).toEqual(['a:2', 'b']);
  });
});

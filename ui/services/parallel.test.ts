// The bounded map: never more than the limit at once, every item once, results in item order.
import { describe, expect, it } from 'vitest';
import { mapLimit } from './parallel';
import { flush } from './testing';

/** An operation whose calls wait until the test releases them, recording how many run at once. */
function held() {
  const waiting: { item: number; release: (v: string) => void }[] = [];
  let running = 0;
  let peak = 0;
  const op = (item: number) =>
    new Promise<string>((resolve) => {
      running++;
      peak = Math.max(peak, running);
      waiting.push({ item, release: (v) => { running--; resolve(v); } });
    });
  return { op, waiting, peak: () => peak };
}

describe('mapLimit', () => {
  it.each([
    { limit: 6, items: 14, peak: 6 },
    { limit: 6, items: 2, peak: 2 },
    { limit: 0, items: 3, peak: 1 },
    { limit: -4, items: 3, peak: 1 },
  ])('limit $limit over $items items runs at most $peak at once', async ({ limit, items, peak }) => {
    const h = held();
    const done = mapLimit(Array.from({ length: items }, (_, i) => i), limit, h.op);
    // Release the newest call first each time, so answers arrive out of order.
    for (let released = 0; released < items; released++) {
      await flush();
      const call = h.waiting.pop()!;
      call.release(`r${call.item}`);
    }
    expect(await done).toEqual(Array.from({ length: items }, (_, i) => `r${i}`));
    expect(h.peak()).toBe(peak);
  });

  it('answers an empty list without calling the operation', async () => {
    let calls = 0;
    expect(await mapLimit([], 6, async () => ++calls)).toEqual([]);
    expect(calls).toBe(0);
  });

  it('rejects with the first failure and starts no further item', async () => {
    const started: number[] = [];
    const done = mapLimit([1, 2, 3, 4], 2, async (n) => {
      started.push(n);
      await flush();
      if (n === 1) throw new Error('one failed');
      return n;
    });
    await expect(done).rejects.toThrow('one failed');
    await flush();
    expect(started).toEqual([1, 2]);
  });
});

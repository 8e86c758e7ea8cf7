// Flow control: one batch in the emulator at a time, one batch per frame sized by the measured
// parse time, nothing lost that the buffer still holds, dropped text skipped.
import { describe, expect, it } from 'vitest';
import { OutputBuffer } from '../../services/OutputBuffer';
import { FIRST_BATCH_CHARS, MAX_BATCH_CHARS, MIN_BATCH_CHARS, OutputPump } from './flowControl';

const MIB = 1024 * 1024;

/**
 * A pump with a fake emulator: a parse takes `msPerChar` per character, after `waitMs` spent
 * waiting for the emulator's turn (which the pump must not count as parsing).
 */
function harness(buffer: OutputBuffer, msPerChar = 0.0001, waitMs = 0) {
  let clock = 0;
  const frames: (() => void)[] = [];
  const queue: { text: string; done: () => void }[] = [];
  const batches: string[] = [];
  const busy: boolean[] = [];
  const pump = new OutputPump({
    read: (from, max) => buffer.read(from, max),
    write: (text, done) => {
      queue.push({ text, done });
      if (text) batches.push(text);
    },
    busy: (b) => busy.push(b),
    schedule: (run) => frames.push(run),
    cancel: () => {},
    now: () => clock,
  });
  const setSpeed = (ms: number) => (msPerChar = ms);
  const parse = () => {
    clock += waitMs;
    for (const write of queue.splice(0)) {
      clock += write.text.length * msPerChar;
      write.done();
    }
  };
  const frame = () => frames.shift()?.();
  const drain = () => {
    while (frames.length || queue.length) {
      frame();
      parse();
    }
  };
  return { pump, frames, queue, batches, busy, parse, frame, drain, setSpeed };
}

const numbered = (from: number, to: number) => {
  const lines: string[] = [];
  for (let i = from; i <= to; i++) lines.push(`line ${String(i).padStart(7, '0')}\r\n`);
  return lines.join('');
};

describe('OutputPump', () => {
  it('writes one batch per frame, the next only after the emulator parsed the last, all in order', () => {
    const buffer = new OutputBuffer(MIB);
    const text = numbered(1, 20_000); // 300,000 characters: several batches
    buffer.append(text);
    const h = harness(buffer);
    h.pump.pump();
    h.pump.pump(); // one frame for any number of appends
    expect(h.frames.length).toBe(1);
    h.frame();
    expect(h.batches).toEqual([text.slice(0, FIRST_BATCH_CHARS)]);
    buffer.append('more');
    h.pump.pump(); // a batch is out: nothing scheduled
    expect(h.frames.length).toBe(0);
    h.parse();
    expect(h.frames.length).toBe(1);
    h.drain();
    expect(h.batches.length).toBeGreaterThan(2);
    expect(h.batches.join('')).toBe(text + 'more');
    expect(h.pump.position).toBe(buffer.end);
  });

  it.each([
    ['a slow emulator', 0.001, 8_000], // 1,000 characters per ms, 8 ms a frame
    ['a fast emulator', 0.00005, 160_000],
    ['an emulator faster than any batch needs', 0.000001, MAX_BATCH_CHARS],
    ['a stalled emulator', 1, MIN_BATCH_CHARS],
  ])('sizes the batches to the frame budget for %s, not counting the wait for its turn', (_, msPerChar, expected) => {
    const buffer = new OutputBuffer(16 * MIB);
    buffer.append('x'.repeat(15 * MIB));
    const h = harness(buffer, msPerChar, 30);
    h.pump.pump();
    for (let i = 0; i < 14; i++) {
      h.frame();
      h.parse();
    }
    expect(h.pump.batchSize).toBeGreaterThanOrEqual(Math.floor(expected * 0.95));
    expect(h.pump.batchSize).toBeLessThanOrEqual(Math.ceil(expected * 1.05));
    expect(h.batches.at(-1)!.length).toBeLessThanOrEqual(MAX_BATCH_CHARS);
  });

  it('shrinks the next batch at once after a slow parse and grows it again by half at most per frame', () => {
    const buffer = new OutputBuffer(16 * MIB);
    buffer.append('x'.repeat(12 * MIB));
    const h = harness(buffer, 0.00005); // 160,000 characters in an 8 ms frame
    h.pump.pump();
    const frames = (n: number) => {
      for (let i = 0; i < n; i++) {
        h.frame();
        h.parse();
      }
    };
    frames(12);
    expect(h.pump.batchSize).toBe(160_000);
    h.setSpeed(0.0005); // one busy moment: ten times slower
    frames(1);
    h.setSpeed(0.00005);
    expect(h.pump.batchSize).toBe(16_000);
    const from = h.batches.length;
    frames(10);
    const sizes = h.batches.slice(from - 1).map((b) => b.length);
    for (let i = 1; i < sizes.length; i++) expect(sizes[i]).toBeLessThanOrEqual(Math.ceil(sizes[i - 1] * 1.5));
    expect(h.pump.batchSize).toBe(160_000);
  });

  it('skips text the buffer dropped while the emulator was behind, and writes the rest in order', () => {
    const buffer = new OutputBuffer(50_000);
    const text = numbered(1, 7_333); // 109,995 characters, 15 per line
    buffer.append(text.slice(0, 50_000));
    const h = harness(buffer);
    h.pump.pumpNow();
    buffer.append(text.slice(50_000)); // keeps the last 50,000: the unwritten 32,768..59,995 go
    h.drain();
    expect(h.batches.join('')).toBe(text.slice(0, FIRST_BATCH_CHARS) + text.slice(text.length - 50_000));
    expect(h.pump.position).toBe(text.length);
  });

  it('never splits a surrogate pair between batches', () => {
    const buffer = new OutputBuffer(MIB);
    const text = 'a'.repeat(FIRST_BATCH_CHARS - 1) + '😀' + 'b'.repeat(10);
    buffer.append(text);
    const h = harness(buffer);
    h.pump.pumpNow();
    h.drain();
    expect(h.batches.map((b) => b.length)).toEqual([FIRST_BATCH_CHARS - 1, 12]);
    expect(h.batches.join('')).toBe(text);
  });

  it('reports busy while output waits and idle once everything is written; stops after dispose', () => {
    const buffer = new OutputBuffer(MIB);
    const h = harness(buffer);
    buffer.append(numbered(1, 5_000));
    h.pump.pump();
    h.frame();
    expect(h.busy).toEqual([true]);
    h.drain();
    expect(h.busy).toEqual([true, false]);
    expect(h.pump.busy).toBe(false);

    buffer.append('abc');
    h.pump.pump();
    h.pump.dispose();
    h.frame();
    h.pump.pump();
    expect(h.batches.join('')).toBe(numbered(1, 5_000));
  });
});

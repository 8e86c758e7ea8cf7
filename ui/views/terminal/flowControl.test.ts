// Flow control: chunks handed over as the emulator parses them, at most two waiting, each sized
// by the measured parse time; nothing written while hidden, caught up when shown; nothing lost
// that the buffer still holds, dropped text skipped.
import { describe, expect, it } from 'vitest';
import { OutputBuffer } from '../../services/OutputBuffer';
import { CHUNKS_IN_FLIGHT, FIRST_CHUNK_CHARS, MAX_CHUNK_CHARS, MIN_CHUNK_CHARS, OutputPump } from './flowControl';

const MIB = 1024 * 1024;

/**
 * A pump with a fake emulator that works as xterm's write buffer does: `slice()` parses queued
 * writes in order (`msPerChar` each character) until 12 ms have gone, calling each write's
 * callback as it is parsed (a callback may queue more, which the same slice takes up); `waitMs`
 * pass before each slice (its pause and a frame), which the pump must not count as parsing.
 * Reading from the buffer takes the pump half a millisecond.
 */
function harness(buffer: OutputBuffer, msPerChar = 0.0001, waitMs = 0) {
  let clock = 0;
  const queue: { text: string; done: () => void }[] = [];
  const chunks: string[] = [];
  const busy: boolean[] = [];
  let maxQueued = 0;
  const pump = new OutputPump({
    read: (from, max) => {
      clock += 0.5;
      return buffer.read(from, max);
    },
    write: (text, done) => {
      queue.push({ text, done });
      if (text) chunks.push(text);
      maxQueued = Math.max(maxQueued, queue.filter((w) => w.text).length);
    },
    busy: (b) => busy.push(b),
    now: () => clock,
  });
  const setSpeed = (ms: number) => (msPerChar = ms);
  const slice = () => {
    clock += waitMs;
    const start = clock;
    while (queue.length) {
      const write = queue.shift()!;
      clock += write.text.length * msPerChar;
      write.done();
      if (clock - start >= 12) break;
    }
  };
  const drain = () => {
    for (let i = 0; queue.length && i < 100_000; i++) slice();
  };
  return { pump, queue, chunks, busy, slice, drain, setSpeed, maxQueued: () => maxQueued };
}

const numbered = (from: number, to: number) => {
  const lines: string[] = [];
  for (let i = from; i <= to; i++) lines.push(`line ${String(i).padStart(7, '0')}\r\n`);
  return lines.join('');
};

describe('OutputPump', () => {
  it('writes at once, keeps at most two chunks waiting, follows the parse with the next, all in order', () => {
    const buffer = new OutputBuffer(MIB);
    const text = numbered(1, 20_000); // 280,000 characters: several chunks
    buffer.append(text);
    const h = harness(buffer);
    h.pump.pump();
    h.pump.pump(); // any number of appends: no more than two chunks out
    expect(h.chunks).toEqual([text.slice(0, FIRST_CHUNK_CHARS), text.slice(FIRST_CHUNK_CHARS, 2 * FIRST_CHUNK_CHARS)]);
    buffer.append('more');
    h.pump.pump();
    expect(h.chunks.length).toBe(CHUNKS_IN_FLIGHT);
    h.drain();
    expect(h.maxQueued()).toBe(CHUNKS_IN_FLIGHT);
    expect(h.chunks.join('')).toBe(text + 'more');
    expect(h.pump.position).toBe(buffer.end);
    // Idle again: the next output is written in the same call, not on a later frame.
    buffer.append('echo');
    h.pump.pump();
    expect(h.chunks.at(-1)).toBe('echo');
  });

  it.each([
    ['a slow emulator', 0.0005, 8_000], // 2,000 characters per ms, 4 ms a chunk
    ['a fast emulator', 0.00005, 80_000],
    ['an emulator faster than any chunk needs', 0.000001, MAX_CHUNK_CHARS],
    ['a stalled emulator', 1, MIN_CHUNK_CHARS],
  ])('sizes the chunks to the budget for %s, not counting the pauses between its slices', (_, msPerChar, expected) => {
    const buffer = new OutputBuffer(64 * MIB);
    buffer.append('x'.repeat(60 * MIB));
    const h = harness(buffer, msPerChar, 30);
    h.pump.pump();
    for (let i = 0; i < 40; i++) h.slice();
    expect(h.pump.chunkSize).toBeGreaterThanOrEqual(Math.floor(expected * 0.95));
    expect(h.pump.chunkSize).toBeLessThanOrEqual(Math.ceil(expected * 1.05));
    expect(Math.max(...h.chunks.map((c) => c.length))).toBeLessThanOrEqual(MAX_CHUNK_CHARS);
  });

  it('shrinks the next chunk at once after a slow parse and grows it again by half at most per chunk', () => {
    const buffer = new OutputBuffer(64 * MIB);
    buffer.append('x'.repeat(60 * MIB));
    const h = harness(buffer, 0.00005); // 80,000 characters in 4 ms
    h.pump.pump();
    for (let i = 0; i < 20; i++) h.slice();
    expect(h.pump.chunkSize).toBe(80_000);
    h.setSpeed(0.0005); // one busy moment: ten times slower
    h.slice();
    h.setSpeed(0.00005);
    expect(h.pump.chunkSize).toBe(8_000);
    const from = h.chunks.length;
    for (let i = 0; i < 20; i++) h.slice();
    const sizes = h.chunks.slice(from).map((c) => c.length);
    for (let i = 1; i < sizes.length; i++) expect(sizes[i]).toBeLessThanOrEqual(Math.ceil(sizes[i - 1] * 1.5));
    expect(h.pump.chunkSize).toBe(80_000);
  });

  it('skips text the buffer dropped while the emulator was behind, and writes the rest in order', () => {
    const buffer = new OutputBuffer(70_000);
    const text = numbered(1, 10_000); // 140,000 characters, 14 per line
    buffer.append(text.slice(0, 70_000));
    const h = harness(buffer);
    h.pump.pump(); // two chunks out: up to 65,536
    buffer.append(text.slice(70_000)); // keeps the last 70,000: the unwritten 65,536..69,999 go
    h.drain();
    expect(h.chunks.join('')).toBe(text.slice(0, 2 * FIRST_CHUNK_CHARS) + text.slice(text.length - 70_000));
    expect(h.pump.position).toBe(text.length);
  });

  it('never splits a surrogate pair between chunks', () => {
    const buffer = new OutputBuffer(MIB);
    const text = 'a'.repeat(FIRST_CHUNK_CHARS - 1) + '😀' + 'b'.repeat(10);
    buffer.append(text);
    const h = harness(buffer);
    h.pump.pump();
    h.drain();
    expect(h.chunks.map((c) => c.length)).toEqual([FIRST_CHUNK_CHARS - 1, 12]);
    expect(h.chunks.join('')).toBe(text);
  });

  it('writes nothing while hidden and catches up from where it stopped once shown', () => {
    const buffer = new OutputBuffer(8 * MIB);
    const h = harness(buffer);
    buffer.append('seen ');
    h.pump.pump();
    h.pump.setShown(false);
    h.drain();
    const backlog = numbered(1, 30_000); // 420,000 characters: a long backlog
    buffer.append(backlog);
    h.pump.pump();
    h.drain();
    expect(h.chunks).toEqual(['seen ']);
    h.pump.setShown(true);
    expect(h.chunks.length).toBe(1 + CHUNKS_IN_FLIGHT); // the first chunks at once, the rest paced
    h.drain();
    expect(h.chunks.join('')).toBe('seen ' + backlog);

    // A short backlog goes in one write the moment the terminal is shown.
    h.pump.setShown(false);
    buffer.append('short');
    h.pump.pump();
    h.pump.setShown(true);
    expect(h.chunks.at(-1)).toBe('short');
  });

  it('reports busy while written text waits to be parsed and idle once it was; stops after dispose', () => {
    const buffer = new OutputBuffer(MIB);
    const h = harness(buffer);
    buffer.append(numbered(1, 5_000));
    h.pump.pump();
    expect(h.busy).toEqual([true]);
    h.drain();
    expect(h.busy).toEqual([true, false]);
    expect(h.pump.busy).toBe(false);

    buffer.append('abc');
    h.pump.dispose();
    h.pump.pump();
    h.drain();
    expect(h.chunks.join('')).toBe(numbered(1, 5_000));
  });
});

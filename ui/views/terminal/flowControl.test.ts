// Flow control: one batch in the emulator at a time, one batch per frame, nothing lost that the
// buffer still holds, dropped text skipped.
import { describe, expect, it } from 'vitest';
import { OutputBuffer } from '../../services/OutputBuffer';
import { OutputPump } from './flowControl';

function harness(buffer: OutputBuffer, batch = 4) {
  const frames: (() => void)[] = [];
  const writes: { text: string; done: () => void }[] = [];
  const pump = new OutputPump({
    read: (from, max) => buffer.read(from, max),
    write: (text, done) => writes.push({ text, done }),
    schedule: (run) => frames.push(run),
    cancel: () => {},
    batch,
  });
  const frame = () => frames.shift()?.();
  const parsed = () => writes[writes.length - 1].done();
  return { pump, frames, writes, frame, parsed };
}

describe('OutputPump', () => {
  it('writes one batch per frame and the next only after the emulator parsed the last', () => {
    const buffer = new OutputBuffer(1000);
    const h = harness(buffer);
    buffer.append('abcdefghij');
    h.pump.pump();
    h.pump.pump(); // one frame for any number of appends
    expect(h.frames.length).toBe(1);
    h.frame();
    expect(h.writes.map((w) => w.text)).toEqual(['abcd']);
    buffer.append('k');
    h.pump.pump(); // still in flight: nothing scheduled
    expect(h.frames.length).toBe(0);
    h.parsed();
    expect(h.frames.length).toBe(1);
    h.frame();
    h.parsed();
    h.frame();
    h.parsed();
    expect(h.writes.map((w) => w.text).join('')).toBe('abcdefghijk');
    expect(h.frames.length).toBe(1); // the pump looks once more and finds nothing
    h.frame();
    expect(h.writes.length).toBe(3);
    expect(h.pump.position).toBe(11);
  });

  it('skips text the buffer dropped while the emulator was behind, and writes the rest in order', () => {
    const buffer = new OutputBuffer(6);
    const h = harness(buffer, 3);
    buffer.append('012345');
    h.pump.pumpNow();
    expect(h.writes[0].text).toBe('012');
    buffer.append('6789ab'); // keeps "6789ab"; "345" is gone
    h.parsed();
    h.frame();
    h.parsed();
    h.frame();
    expect(h.writes.map((w) => w.text)).toEqual(['012', '678', '9ab']);
    expect(h.pump.position).toBe(12);
  });

  it('never splits a surrogate pair between batches', () => {
    const buffer = new OutputBuffer(100);
    const h = harness(buffer, 4);
    buffer.append('abc😀de');
    h.pump.pumpNow();
    h.parsed();
    while (h.frames.length) {
      h.frame();
      if (h.writes.length && h.pump.busy) h.parsed();
    }
    expect(h.writes.map((w) => w.text)).toEqual(['abc', '😀de']);
  });

  it('stops after dispose', () => {
    const buffer = new OutputBuffer(100);
    const h = harness(buffer);
    buffer.append('abc');
    h.pump.pump();
    h.pump.dispose();
    h.frame();
    h.pump.pump();
    expect(h.writes.length).toBe(0);
  });
});

import { describe, expect, it } from 'vitest';
import { readOutputFrame } from './outputFrames';

const bytes = (...parts: (number[] | string)[]) =>
  Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...new TextEncoder().encode(p)] : p)));
const u32 = (n: number) => [n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
const record = (id: Uint8Array | string, text: Uint8Array | string) => {
  const i = typeof id === 'string' ? new TextEncoder().encode(id) : id;
  const t = typeof text === 'string' ? new TextEncoder().encode(text) : text;
  const out = new Uint8Array(8 + i.length + t.length);
  out.set([...u32(i.length), ...u32(t.length)]);
  out.set(i, 8);
  out.set(t, 8 + i.length);
  return out;
};
const join = (...frames: Uint8Array[]) => bytes(...frames.map((f) => [...f]));

describe('readOutputFrame', () => {
  it('reads every record in order, from an ArrayBuffer or a view into a larger buffer', () => {
    const frame = bytes([0, 0, 0, 3, 0, 0, 0, 4], 'webhi\r\n');
    expect(readOutputFrame(frame.buffer)).toEqual([{ sessionId: 'web', text: 'hi\r\n' }]);

    const many = join(record('web', 'a'), record('api · ünï', 'café 😀\x1b[0m'), record('', ''), record('web', 'b'));
    const padded = new Uint8Array(many.length + 10);
    padded.set(many, 5);
    expect(readOutputFrame(padded.subarray(5, 5 + many.length))).toEqual([
      { sessionId: 'web', text: 'a' },
      { sessionId: 'api · ünï', text: 'café 😀\x1b[0m' },
      { sessionId: '', text: '' },
      { sessionId: 'web', text: 'b' },
    ]);
    expect(readOutputFrame(new ArrayBuffer(0))).toEqual([]);
  });

  it('decodes a large record whole and shows invalid bytes replaced', () => {
    const big = 'x'.repeat(3 << 20) + 'END';
    expect(readOutputFrame(record('s', big))?.[0].text).toBe(big);
    expect(readOutputFrame(record('s', bytes('a', [0xff, 0xc3], '(')))?.[0].text).toBe('a\ufffd\ufffd(');
  });

  it('refuses a frame that is not whole records', () => {
    const whole = join(record('web', 'hello'), record('api', 'x'));
    for (const size of [1, 7, 8, 10, 15, whole.length - 1]) {
      expect(readOutputFrame(whole.subarray(0, size)), `cut at ${size}`).toBeNull();
    }
    expect(readOutputFrame(bytes(u32(0xffffffff), u32(0xffffffff), 'abc'))).toBeNull();
  });
});

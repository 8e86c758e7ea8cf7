// Capped output with absolute positions.
import { describe, expect, it } from 'vitest';
import { OutputBuffer } from './OutputBuffer';

describe('OutputBuffer', () => {
  it('appends chunks and reads from any absolute position', () => {
    const b = new OutputBuffer(100);
    b.append('hello ');
    b.append('');
    b.append('world');
    expect(b.text()).toBe('hello world');
    expect(b.read(3)).toEqual({ from: 3, text: 'lo world', end: 11 });
    expect(b.read(11)).toEqual({ from: 11, text: '', end: 11 });
    expect(b.read(50).text).toBe('');
  });

  it('drops the oldest text beyond the cap, also inside a chunk, and keeps positions absolute', () => {
    const b = new OutputBuffer(10);
    b.append('abcdef');
    b.append('ghijkl'); // 12 chars: "ab" dropped
    expect([b.start, b.end, b.text()]).toEqual([2, 12, 'cdefghijkl']);
    // A view that had written up to position 8 resumes at 8.
    expect(b.read(8).text).toBe('ijkl');
    // A view that fell behind the cap gets what is left and learns where it starts.
    expect(b.read(0)).toEqual({ from: 2, text: 'cdefghijkl', end: 12 });
    b.append('x'.repeat(25));
    expect([b.start, b.end, b.text()]).toEqual([27, 37, 'x'.repeat(10)]);
  });

  it('keeps many small appends cheap and bounded', () => {
    const b = new OutputBuffer(1000);
    for (let i = 0; i < 200_000; i++) b.append('0123456789');
    expect(b.length).toBe(1000);
    expect(b.end).toBe(2_000_000);
    expect(b.read(b.end - 5).text).toBe('56789');
  });
});

describe('OutputBuffer.read with a limit', () => {
  it('returns at most max characters from any position, across chunks and after trimming', () => {
    const b = new OutputBuffer(12);
    for (const part of ['abcd', 'efgh', 'ijkl', 'mnop']) b.append(part); // "abcd" dropped
    expect(b.read(0, 3)).toEqual({ from: 4, text: 'efg', end: 7 });
    expect(b.read(6, 5)).toEqual({ from: 6, text: 'ghijk', end: 11 });
    expect(b.read(13, 100)).toEqual({ from: 13, text: 'nop', end: 16 });
    b.append('qr'); // head chunk "efgh" now starts at "g"
    expect(b.read(0, 2)).toEqual({ from: 6, text: 'gh', end: 8 });
    // Reading in small steps yields exactly the whole text.
    let at = b.start;
    let all = '';
    while (at < b.end) {
      const s = b.read(at, 3);
      all += s.text;
      at = s.end;
    }
    expect(all).toBe(b.text());
  });
});

describe('OutputBuffer.dropOldest', () => {
  it.each([
    ['to the end of the line the cut falls in', ['ab\ncd\nef', 'gh\n'], 1, 3, 'cd\nefgh\n'],
    ['exactly, when the cut ends a line', ['ab\ncd\n'], 3, 3, 'cd\n'],
    ['only the count, when the line goes on in a later chunk', ['abcd', 'ef\n'], 2, 2, 'cdef\n'],
    ['across chunks, whole ones first', ['ab\n', 'cd\n', 'ef\n'], 4, 6, 'ef\n'],
    ['everything, when asked for more than is kept', ['ab\n', 'cd'], 99, 5, ''],
    ['nothing, for nothing asked', ['ab'], 0, 0, 'ab'],
  ])('drops %s', (_, parts, count, dropped, kept) => {
    const b = new OutputBuffer(100);
    parts.forEach((p, i) => b.append(p, i + 1));
    expect(b.dropOldest(count)).toBe(dropped);
    expect(b.text()).toBe(kept);
    // Positions stay absolute: what is kept is read from where it always was.
    expect(b.read(b.start).text).toBe(kept);
    expect(b.end).toBe(parts.join('').length);
  });

  it('answers the stamp and the length of the oldest chunk kept', () => {
    const b = new OutputBuffer(100);
    expect(b.oldestStamp).toBe(Infinity);
    b.append('abc\n', 7);
    b.append('de\n', 9);
    expect([b.oldestStamp, b.oldestChunkLength]).toEqual([7, 4]);
    b.dropOldest(4);
    expect([b.oldestStamp, b.oldestChunkLength]).toEqual([9, 3]);
  });
});

// Links found in terminal lines, and when a click opens one.
import { describe, expect, it } from 'vitest';
import { findLinks, shouldOpen } from './links';

describe('findLinks', () => {
  it.each([
    ['  ➜  Local:   http://localhost:5173/', [['http://localhost:5173/', 'http://localhost:5173/', 14]]],
    ['serving on localhost:4200.', [['localhost:4200', 'http://localhost:4200', 11]]],
    ['(see https://example.com/a?b=1),', [['https://example.com/a?b=1', 'https://example.com/a?b=1', 5]]],
    ['127.0.0.1:8080/api/docs; and "http://x.test"', [
      ['127.0.0.1:8080/api/docs', 'http://127.0.0.1:8080/api/docs', 0],
      ['http://x.test', 'http://x.test', 30],
    ]],
    ['localhost:1 is no address, nor ftp://host', []],
  ])('%s', (line, expected) => {
    expect(findLinks(line).map((l) => [l.text, l.target, l.start])).toEqual(expected);
  });

  it('opens only with Ctrl or Cmd held, and only web addresses', () => {
    expect(shouldOpen({ ctrlKey: true, metaKey: false }, 'http://localhost:4200')).toBe(true);
    expect(shouldOpen({ ctrlKey: false, metaKey: true }, 'HTTPS://x.test')).toBe(true);
    expect(shouldOpen({ ctrlKey: false, metaKey: false }, 'http://localhost:4200')).toBe(false);
    expect(shouldOpen({ ctrlKey: true, metaKey: false }, 'javascript:alert(1)')).toBe(false);
  });
});

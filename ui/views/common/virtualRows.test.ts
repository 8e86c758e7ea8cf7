// The drawn slice of a long list: the rows in view plus the overscan, and the space around them.
import { describe, expect, it } from 'vitest';
import { rowTops, visibleRows } from './virtualRows';

describe('visibleRows', () => {
  const uniform = rowTops(new Array(100).fill(10));

  it.each([
    { what: 'top of the list', scrollTop: 0, viewport: 50, overscan: 0, first: 0, end: 5 },
    { what: 'overscan is cut at the start', scrollTop: 0, viewport: 50, overscan: 3, first: 0, end: 8 },
    { what: 'a row cut at the top is drawn', scrollTop: 95, viewport: 50, overscan: 0, first: 9, end: 15 },
    { what: 'a row starting exactly at the bottom is not', scrollTop: 100, viewport: 50, overscan: 0, first: 10, end: 15 },
    { what: 'overscan both sides', scrollTop: 500, viewport: 30, overscan: 2, first: 48, end: 55 },
    { what: 'end of the list', scrollTop: 960, viewport: 100, overscan: 4, first: 92, end: 100 },
    { what: 'scrolled past the end (elastic)', scrollTop: 5000, viewport: 40, overscan: 1, first: 98, end: 100 },
    { what: 'negative scroll (elastic)', scrollTop: -30, viewport: 20, overscan: 0, first: 0, end: 2 },
    { what: 'no viewport yet', scrollTop: 0, viewport: 0, overscan: 2, first: 0, end: 3 },
  ])('$what', ({ scrollTop, viewport, overscan, first, end }) => {
    const range = visibleRows(uniform, scrollTop, viewport, overscan);
    expect([range.first, range.end]).toEqual([first, end]);
    // The space around the drawn rows and the rows themselves add up to the whole list.
    expect(range.before + (end - first) * 10 + range.after).toBe(1000);
  });

  it('finds rows of mixed heights (group headings between entries)', () => {
    // heading 28, three entries of 34, heading 28, two entries of 34
    const tops = rowTops([28, 34, 34, 34, 28, 34, 34]);
    expect(visibleRows(tops, 0, 28, 0)).toEqual({ first: 0, end: 1, before: 0, after: 198 });
    expect(visibleRows(tops, 120, 40, 0)).toMatchObject({ first: 3, end: 6, before: 96 });
    expect(visibleRows(tops, 170, 100, 0)).toMatchObject({ first: 5, end: 7, after: 0 });
  });

  it('an empty list draws nothing', () => {
    expect(visibleRows(rowTops([]), 0, 500, 5)).toEqual({ first: 0, end: 0, before: 0, after: 0 });
  });
});

// Which rows of a long list to draw: those that meet the visible part of the scrolling element,
// plus a few either side so keyboard focus and small scrolls find their row already drawn.

export interface RowRange {
  /** Index of the first row drawn. */
  first: number;
  /** Index after the last row drawn. */
  end: number;
  /** Space before the first drawn row and after the last one, in pixels. */
  before: number;
  after: number;
}

/** Running offsets of rows of the given heights: tops[i] is row i's top, tops[n] the total. */
export function rowTops(heights: ArrayLike<number>): Float64Array {
  const tops = new Float64Array(heights.length + 1);
  for (let i = 0; i < heights.length; i++) tops[i + 1] = tops[i] + heights[i];
  return tops;
}

/** The last index i with tops[i] <= y (0 for y above the first row). */
function rowAt(tops: Float64Array, y: number): number {
  let lo = 0;
  let hi = tops.length - 2;
  if (hi < 0) return 0;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * The rows that meet [scrollTop, scrollTop + viewport), widened by `overscan` rows each side.
 * `scrollTop` and `viewport` are measured from the list's first row.
 */
export function visibleRows(tops: Float64Array, scrollTop: number, viewport: number, overscan: number): RowRange {
  const count = tops.length - 1;
  if (count <= 0) return { first: 0, end: 0, before: 0, after: 0 };
  const top = Math.max(0, scrollTop);
  const bottom = top + Math.max(0, viewport);
  const first = Math.max(0, rowAt(tops, top) - overscan);
  // The row holding the last visible pixel, not the one that merely starts at `bottom`.
  const last = bottom > top ? rowAt(tops, bottom - 0.5) : rowAt(tops, top);
  const end = Math.min(count, last + 1 + overscan);
  return { first, end, before: tops[first], after: tops[count] - tops[end] };
}

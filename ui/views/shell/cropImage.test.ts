// The square crop of an uploaded workspace picture.
import { describe, expect, it } from 'vitest';
import { cropGeometry } from './cropImage';

describe('cropGeometry', () => {
  it.each([
    [4000, 1000, { width: 256, height: 64, x: -96, y: 0 }],
    [64, 64, { width: 64, height: 64, x: 0, y: 0 }],
    [10, 40, { width: 64, height: 256, x: 0, y: -96 }],
    [0, 100, null],
    [100, 0, null],
  ])('%i x %i', (w, h, expected) => expect(cropGeometry(w, h)).toEqual(expected));
});

// The start-commands dialog's rules: wait cycles, wait choices, removing a row.
import { describe, expect, it } from 'vitest';
import { canSave, hasWaitCycle, removeRunner, waitChoices, type EditedRunner } from './runnerEdits';

const r = (id: string, waitsFor: string | null = null, command = `run ${id}`): EditedRunner => ({ id, command, waitsFor });

describe('hasWaitCycle', () => {
  it.each([
    [[r('a'), r('b', 'a'), r('c', 'b')], false],
    [[r('a', 'b'), r('b', 'a')], true],
    [[r('a', 'c'), r('b', 'a'), r('c', 'b')], true],
    [[r('a', 'a')], true],
    [[r('a', 'gone'), r('b', 'a')], false],
    [[r('x'), r('a', 'b'), r('b', 'c'), r('c', 'b')], true], // a leads into a cycle it is not part of
  ])('case %#', (runners, expected) => {
    expect(hasWaitCycle(runners)).toBe(expected);
  });
});

describe('editing runners', () => {
  it('removing B clears the wait of A on B and makes the pair savable', () => {
    const pair = [r('a', 'b'), r('b', 'a')];
    expect(canSave(pair)).toBe(false);
    const left = removeRunner(pair, 'b');
    expect(left).toEqual([r('a')]);
    expect(canSave(left)).toBe(true);
  });

  it('refuses no rows and blank commands', () => {
    expect(canSave([])).toBe(false);
    expect(canSave([r('a'), r('b', null, '  ')])).toBe(false);
  });

  it('offers every other runner, a blank one as "empty command"', () => {
    expect(waitChoices([r('a', null, ' npm run api '), r('b', null, ''), r('c')], 2)).toEqual([
      { id: 'a', label: 'After npm run api is ready' },
      { id: 'b', label: 'After empty command is ready' },
    ]);
  });
});

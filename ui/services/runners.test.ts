// Resolved runners, session ids and start order.
import { describe, expect, it } from 'vitest';
import { belongsTo, resolveRunners, sessionIdFor, startOrder } from './runners';
import { sampleProject } from '../preview/samples';
import type { Runner } from './types';

const withRunners = (runners: Partial<Runner>[]) => ({ ...sampleProject('web', 'Angular', ' npm start '), runners: runners as Runner[] });

describe('resolveRunners', () => {
  it.each([
    ['no runners', undefined, [{ id: 'main', command: 'npm start', waitsFor: null }]],
    ['only blank runners', [{ id: 'a', command: '  ', waitsFor: null }], [{ id: 'main', command: 'npm start', waitsFor: null }]],
    ['trimmed, blank dropped', [{ id: 'a', command: ' api ', waitsFor: null }, { id: 'b', command: '', waitsFor: null }], [{ id: 'a', command: 'api', waitsFor: null }]],
    ['waits_for read when waitsFor is absent', [{ id: 'a', command: 'x' }, { id: 'b', command: 'y', waits_for: 'a' }], [{ id: 'a', command: 'x', waitsFor: null }, { id: 'b', command: 'y', waitsFor: 'a' }]],
    ['self, blank and missing references become null', [{ id: 'a', command: 'x', waitsFor: 'a' }, { id: 'b', command: 'y', waitsFor: ' ' }, { id: 'c', command: 'z', waitsFor: 'deleted' }], [{ id: 'a', command: 'x', waitsFor: null }, { id: 'b', command: 'y', waitsFor: null }, { id: 'c', command: 'z', waitsFor: null }]],
  ])('%s', (_label, runners, expected) => {
    const project = runners === undefined ? sampleProject('web', 'Angular', ' npm start ') : withRunners(runners);
    expect(resolveRunners(project)).toEqual(expected);
  });

  it('uses the plain project id for a single runner whatever its id, project::runner otherwise', () => {
    const one = resolveRunners(withRunners([{ id: 'dev', command: 'x', waitsFor: null }]));
    expect(sessionIdFor('web', one[0], one.length)).toBe('web');
    const two = resolveRunners(withRunners([{ id: 'a', command: 'x', waitsFor: null }, { id: 'b', command: 'y', waitsFor: null }]));
    expect(two.map((r) => sessionIdFor('web', r, 2))).toEqual(['web::a', 'web::b']);
  });

  it.each([
    ['web', 'web', true], ['web::a', 'web', true], ['web-2', 'web', false], ['webx::a', 'web', false],
  ])('belongsTo(%s, %s) = %s', (sid, pid, expected) => expect(belongsTo(sid, pid)).toBe(expected));
});

describe('startOrder', () => {
  const r = (id: string, waitsFor: string | null = null) => ({ id, command: id, waitsFor });
  it.each([
    [[r('a'), r('b', 'a'), r('c')], 'a b c'],
    [[r('b', 'a'), r('a'), r('c')], 'a b c'],
    [[r('c', 'b'), r('b', 'a'), r('a')], 'a b c'],
    [[r('a', 'b'), r('b', 'a')], 'b a'],
  ])('%#: %s', (runners, expected) => {
    expect(startOrder(runners).map((x) => x.id).join(' ')).toBe(expected);
  });
});

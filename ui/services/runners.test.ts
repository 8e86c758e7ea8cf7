// Resolved runners, session ids and start order.
import { describe, expect, it } from 'vitest';
import { belongsTo, projectOfSession, projectSessionId, resolveRunners, sessionIdFor, startOrder } from './runners';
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

  it('uses the project\'s session id for a single runner whatever its id, with ::runner otherwise', () => {
    const own = projectSessionId('w1', 'web');
    expect(own).toBe('w1/web');
    const one = resolveRunners(withRunners([{ id: 'dev', command: 'x', waitsFor: null }]));
    expect(sessionIdFor(own, one[0], one.length)).toBe('w1/web');
    const two = resolveRunners(withRunners([{ id: 'a', command: 'x', waitsFor: null }, { id: 'b', command: 'y', waitsFor: null }]));
    expect(two.map((r) => sessionIdFor(own, r, 2))).toEqual(['w1/web::a', 'w1/web::b']);
  });

  it.each([
    ['w1/web', 'w1/web', true], ['w1/web::a', 'w1/web', true], ['w1/web-2', 'w1/web', false], ['w1/webx::a', 'w1/web', false],
    ['w2/web', 'w1/web', false], ['w2/web::a', 'w1/web', false], ['web', 'w1/web', false],
  ])('belongsTo(%s, %s) = %s', (sid, own, expected) => expect(belongsTo(sid, own)).toBe(expected));

  it('finds the project of a session only in the session\'s own workspace', () => {
    const web = sampleProject('web', 'Node', 'npm run dev');
    const one = { id: 'w1', projects: [web] };
    const two = { id: 'w2', projects: [{ ...web }] };
    expect(projectOfSession('w1/web::a', one)).toBe(web);
    expect(projectOfSession('w1/web', two)).toBeUndefined();
    expect(projectOfSession('web', one)).toBeUndefined();
  });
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

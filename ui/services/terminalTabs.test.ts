// Terminal tab titles.
import { describe, expect, it } from 'vitest';
import { tabTitle } from './terminalTabs';
import type { Project } from './types';

const base = { path: '/p', project_type: 'Node', status: 'ok', docs: {} as any, git: { dirty: false, ahead: 0, behind: 0 } };
const projects: Project[] = [
  { ...base, id: 'shop', name: 'shop', default_command: 'npm start', runners: [
    { id: 'r1', command: 'npm run api --watch', waitsFor: null },
    { id: 'r2', command: '  npm   run web ', waitsFor: 'r1' },
  ] },
  { ...base, id: 'web', name: 'Web site', default_command: 'npm run dev', runners: [{ id: 'only', command: 'npm run dev', waitsFor: null }] },
];

describe('tabTitle', () => {
  it.each([
    ['w1/shop::r1', 'shop · 1 npm run api'],
    ['w1/shop::r2', 'shop · 2 npm run web'],
    ['w1/shop', 'shop'],
    ['w1/shop::gone', 'shop'],
    ['w1/web', 'Web site'],
    ['w1/web::only', 'Web site'],
    ['w1/other::x', 'w1/other::x'],
    ['w2/shop::r1', 'w2/shop::r1'],
  ])('%s', (id, expected) => {
    expect(tabTitle(id, { id: 'w1', projects })).toBe(expected);
  });
});

// The project list's filter, status tabs, command label and branch title.
import { describe, expect, it } from 'vitest';
import { branchTitle, commandLabel, rescanNote, visibleProjects } from './projectList';
import type { Project } from './types';

function project(id: string, extra: Partial<Project> = {}): Project {
  return {
    id, name: id, path: `/src/${id}`, project_type: 'Node', default_command: 'npm run dev', status: 'ok',
    docs: { readme: false, changelog: false, storybook: false, storybook_command: null, storybook_port: null, openapi_file: null, swagger_path: null, api_port: null },
    git: { dirty: false, ahead: 0, behind: 0 },
    ...extra,
  };
}

describe('visibleProjects', () => {
  const list = [
    project('web', { git_branch: 'main' }),
    project('billing', { path: '/src/API-billing' }),
    project('shop', { runners: [{ id: 'a', command: 'npm run Api', waitsFor: null }, { id: 'b', command: 'npm run web', waitsFor: null }] }),
    project('engine', { project_type: 'Rust', default_command: 'cargo run', git_branch: null }),
  ];
  const running = new Set(['shop']);
  const names = (tab: 'all' | 'running' | 'stopped', filter: string) =>
    visibleProjects(list, tab, filter, (id) => running.has(id)).map((p) => p.id);

  it.each([
    ['all', '', ['web', 'billing', 'shop', 'engine']],
    ['all', '   ', ['web', 'billing', 'shop', 'engine']],
    ['all', 'api', ['billing', 'shop']], // path and runner command, any case
    ['all', 'RUST', ['engine']], // project type
    ['all', 'main', ['web']], // branch; a missing branch takes no part
    ['all', ' cargo ', ['engine']], // trimmed
    ['running', '', ['shop']],
    ['stopped', 'api', ['billing']],
    ['running', 'cargo', []],
  ] as const)('tab %s, filter %j', (tab, filter, expected) => {
    expect(names(tab, filter)).toEqual(expected);
  });
});

describe('labels', () => {
  it('shows the only command, or the first one and the count of the others', () => {
    expect(commandLabel(project('a', { default_command: ' npm start ' }))).toBe('npm start');
    const three = project('b', {
      runners: [
        { id: '1', command: 'npm run api', waitsFor: null },
        { id: '2', command: 'npm run web', waitsFor: '1' },
        { id: '3', command: ' ', waitsFor: null },
        { id: '4', command: 'npm run docs', waitsFor: null },
      ],
    });
    expect(commandLabel(three)).toBe('npm run api +2');
  });

  it.each([
    [{ git_branch: 'main', git: { dirty: true, ahead: 2, behind: 0 } }, 'main · uncommitted changes, 2 ahead'],
    [{ git_branch: 'dev', git: { dirty: false, ahead: 0, behind: 3 } }, 'dev · 3 behind'],
    [{ git_branch: null, git: { dirty: false, ahead: 0, behind: 0 } }, '-'],
  ])('branch title %#', (extra, expected) => {
    expect(branchTitle(project('p', extra as Partial<Project>))).toBe(expected);
  });

  it('words the rescan note by count', () => {
    expect([0, 1, 4].map(rescanNote)).toEqual(['Folder is up to date', 'Added 1 project', 'Added 4 projects']);
  });
});

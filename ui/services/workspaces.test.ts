// Tables for the pure workspace rules: paths, icons, ids, names, customised commands, the merge.
import { describe, expect, it } from 'vitest';
import {
  codeWorkspaceName, codeWorkspaceRoot, folderWorkspaceName, isCustomised, mergeProjects, moveItem,
  normaliseIcon, normalisePath, uniqueId,
} from './workspaces';
import { sampleProject } from '../preview/samples';
import type { Project } from './types';

describe('names and paths', () => {
  it.each([
    ['C:\\', 'C:'],
    ['D:\\work\\api\\', 'D:\\work\\api'],
    ['/srv/a//', '/srv/a'],
    ['/srv/a', '/srv/a'],
  ])('normalisePath(%j) = %j', (p, expected) => expect(normalisePath(p)).toBe(expected));

  it.each([
    ['C:\\', 'New workspace'],
    ['/home/me/src', 'src'],
    ['D:\\work\\shop', 'shop'],
  ])('folderWorkspaceName(%j) = %j', (p, expected) => expect(folderWorkspaceName(p)).toBe(expected));

  it.each([
    ['/home/me/team.code-workspace', 'team', '/home/me'],
    ['C:\\w\\Team.CODE-WORKSPACE', 'Team', 'C:\\w'],
    ['/.code-workspace', 'Workspace', '/.code-workspace'],
    ['x.code-workspace', 'x', 'x.code-workspace'],
  ])('code-workspace %j -> name %j, root %j', (p, name, root) => {
    expect(codeWorkspaceName(p)).toBe(name);
    expect(codeWorkspaceRoot(p)).toBe(root);
  });
});

describe('normaliseIcon', () => {
  it.each([
    [{ kind: 'lucide', name: 'rocket' }, { kind: 'lucide', name: 'rocket' }],
    [{ kind: 'lucide', name: 'app-window' }, { kind: 'lucide', name: 'app-window' }],
    [{ kind: 'lucide', name: 'Rocket' }, { kind: 'lucide', name: 'folder-kanban' }],
    [{ kind: 'lucide', name: 'a--b' }, { kind: 'lucide', name: 'folder-kanban' }],
    [{ kind: 'image', dataUrl: 'data:image/png;base64,AA' }, { kind: 'image', dataUrl: 'data:image/png;base64,AA' }],
    [{ kind: 'image', dataUrl: 'https://x/y.png' }, { kind: 'lucide', name: 'folder-kanban' }],
    [{ kind: 'emoji', name: 'x' }, { kind: 'lucide', name: 'folder-kanban' }],
    [undefined, { kind: 'lucide', name: 'folder-kanban' }],
    ['rocket', { kind: 'lucide', name: 'folder-kanban' }],
  ])('%j -> %j', (icon, expected) => expect(normaliseIcon(icon)).toEqual(expected));
});

describe('uniqueId', () => {
  it('appends -2, -3 ... and records the chosen id', () => {
    const taken = new Set(['api', 'api-2']);
    expect([uniqueId('web', taken), uniqueId('api', taken), uniqueId('api', taken)]).toEqual(['web', 'api-3', 'api-4']);
    expect(taken.has('api-4')).toBe(true);
  });
});

const p = (name: string, type: string, command: string, extra: Partial<Project> = {}): Project => ({
  ...sampleProject(name, type, command, { root: '/w' }),
  ...extra,
});

describe('isCustomised', () => {
  it.each([
    [p('a', 'Angular', 'npm start'), false],
    [p('a', 'Angular', '  npm start '), false],
    [p('a', 'Angular', 'npm run start:dev'), true],
    [p('a', 'SpringBoot', '../../gradlew bootRun'), false],
    [p('a', 'Java', 'mvn compile exec:java'), false],
    [p('a', 'SpringBoot', './gradlew bootRun --info'), true],
    [p('a', 'Unknown', ''), false],
    [p('a', 'Node', 'npm run dev', { runners: [{ id: 'main', command: 'npm run dev', waitsFor: null }] }), false],
    [p('a', 'Node', 'npm run dev', { runners: [{ id: 'a', command: 'x', waitsFor: null }, { id: 'b', command: 'y', waitsFor: null }] }), true],
    [p('a', 'Node', 'npm run dev', { runners: [{ id: 'a', command: 'npm run dev', waitsFor: 'z' }] }), true],
    [p('a', 'Node', 'npm run dev', { runners: [{ id: 'a', command: 'npm run dev', waits_for: 'z' } as any] }), true],
  ])('%#', (project, expected) => expect(isCustomised(project)).toBe(expected));
});

describe('mergeProjects', () => {
  it('updates stored projects in place, keeps vanished ones and appends new ones with unique ids', () => {
    const stored = [
      p('web', 'Angular', 'npm start', { status: 'Running', git_branch: 'old' }),
      p('gone', 'Node', 'npm run dev'),
      p('custom', 'Angular', 'npm run start:dev', { runners: [{ id: 'main', command: 'npm run start:dev', waitsFor: null }] }),
      p('api', 'Node', 'npm run dev', { path: 'C:\\elsewhere\\api', runners: [{ id: 'main', command: 'npm run dev', waitsFor: null }] }),
    ];
    const scanned = [
      p('web', 'Angular', 'ng serve', { path: '/w/web/', git_branch: 'main', name: 'Web' }),
      p('custom', 'Angular', 'npm start'),
      p('api', 'Node', 'npm run dev'),
      p('fresh', 'Go', 'go run .'),
      p('fresh', 'Rust', 'cargo run'),
    ];
    const merged = mergeProjects(stored, scanned);
    expect(merged.map((x) => [x.id, x.name, x.path, x.default_command, x.project_type])).toEqual([
      ['web', 'Web', '/w/web', 'ng serve', 'Angular'],
      ['gone', 'gone', '/w/gone', 'npm run dev', 'Node'],
      ['custom', 'custom', '/w/custom', 'npm run start:dev', 'Angular'],
      ['api', 'api', 'C:\\elsewhere\\api', 'npm run dev', 'Node'],
      ['api-2', 'api', '/w/api', 'npm run dev', 'Node'],
      ['fresh', 'fresh', '/w/fresh', 'cargo run', 'Rust'],
    ]);
    expect(merged[0]).toMatchObject({ status: 'Running', git_branch: 'main' });
    expect(merged[2].runners).toHaveLength(1);
    expect(merged[3].runners).toHaveLength(1);
  });

  it('drops the runners of a project that is not customised', () => {
    const stored = [p('web', 'Angular', 'npm start', { runners: [{ id: 'main', command: 'npm start', waitsFor: null }] })];
    const merged = mergeProjects(stored, [p('web', 'Angular', 'npm run serve')]);
    expect(merged[0].runners).toBeUndefined();
    expect(merged[0].default_command).toBe('npm run serve');
  });
});

describe('moveItem', () => {
  it.each([
    ['a', 'c', ['b', 'c', 'a', 'd']],
    ['d', 'b', ['a', 'd', 'b', 'c']],
    ['a', 'a', null],
    ['a', 'x', null],
  ])('%s onto %s', (moved, target, expected) => {
    expect(moveItem(['a', 'b', 'c', 'd'], (x) => x, moved, target)).toEqual(expected);
  });
});

// The palette's rules: entries per project and run state, the ranking scores, grouping with and
// without a query, and the history of chosen entries.
import { describe, expect, it } from 'vitest';
import { buildCommands, paletteSections, parseHistory, PaletteHistory, pushHistory, rankCommands, resolveHistory, scoreLabel, queryTokens, type PaletteContext } from './palette';
import { belongsTo } from './runners';
import { sampleProject } from '../preview/samples';
import type { Project, Workspace } from './types';

const ws = (id: string, name: string, projects: Project[]): Workspace => ({ id, name, rootPath: '', createdAt: '', icon: { kind: 'lucide', name: 'box' }, projects });
const webConsole = sampleProject('web-console', 'Angular', 'npm start', { docs: { readme: true, storybook: true, storybook_command: 'npm run storybook', swagger_path: '/docs' } });
const api = sampleProject('api', 'SpringBoot', 'mvn spring-boot:run', { docs: { changelog: true, openapi_file: 'openapi.yaml' } });
const duo: Project = { ...sampleProject('duo', 'Node', 'npm run dev'), runners: [{ id: 'a', command: 'node a.js', waitsFor: null }, { id: 'b', command: 'node b.js', waitsFor: null }] };
const billing = sampleProject('billing', 'Go', 'go run .');
const staging = ws('w2', 'web-console-staging', [billing]);
const main = ws('w1', 'main', [webConsole, api, duo]);

function ctx(running: string[] = [], ports: Record<string, number> = {}, active = 'w1'): PaletteContext {
  return { activeWorkspaceId: active, isRunning: (w, p) => running.some((s) => belongsTo(s, `${w}/${p}`)), portFor: (sid) => ports[sid] };
}
const ids = (workspaces: Workspace[], context: PaletteContext) => buildCommands(workspaces, context).map((c) => c.id);

describe('buildCommands', () => {
  it('lists a stopped project, the workspaces and the general entries in build order', () => {
    expect(ids([staging, main], ctx())).toEqual([
      'start:w1/web-console', 'terminal:w1/web-console', 'doc:readme:w1/web-console', 'doc:storybook:w1/web-console', 'environment:w1/web-console', 'editor:w1/web-console',
      'start:w1/api', 'terminal:w1/api', 'doc:changelog:w1/api', 'doc:openapi:w1/api', 'environment:w1/api', 'editor:w1/api',
      'start:w1/duo', 'terminal:w1/duo', 'environment:w1/duo', 'editor:w1/duo',
      'start:w2/billing', 'terminal:w2/billing', 'environment:w2/billing', 'editor:w2/billing',
      'branches:w1', 'workspace:w2', 'branches:w2', 'ports', 'settings',
    ]);
  });

  it('a running project offers Stop, Restart, Swagger and its port; one with runners no port', () => {
    const commands = buildCommands([main], ctx(['w1/web-console', 'w1/duo::a'], { 'w1/web-console': 4200, 'w1/duo::a': 3000 }));
    const of = (p: string) => commands.filter((c) => c.project?.id === p);
    expect(of('web-console').map((c) => [c.id, c.label, c.action, c.hint])).toEqual([
      ['stop:w1/web-console', 'Stop web-console', 'Stop', undefined],
      ['restart:w1/web-console', 'Restart web-console', 'Restart', undefined],
      ['terminal:w1/web-console', 'Open terminal of web-console', 'Open terminal', undefined],
      ['doc:readme:w1/web-console', 'Open README of web-console', 'Open README', undefined],
      ['doc:storybook:w1/web-console', 'Open Storybook of web-console', 'Open Storybook', undefined],
      ['doc:swagger:w1/web-console', 'Open Swagger of web-console', 'Open Swagger', undefined],
      ['environment:w1/web-console', 'Open environment of web-console', 'Open environment', undefined],
      ['copy-port:w1/web-console', 'Copy port of web-console', 'Copy port', 'Port 4200'],
      ['editor:w1/web-console', 'Open web-console in editor', 'Open in editor', undefined],
    ]);
    expect(of('duo').map((c) => c.kind)).toEqual(['stop', 'restart', 'terminal', 'environment', 'editor']);
    expect(of('api').find((c) => c.doc === 'changelog')?.label).toBe('Open changelog of api');
  });
});

describe('ranking', () => {
  it.each([
    ['st we', 'Start web-console', 7],
    ['st we', 'Restart web-console', 5],
    ['st we', 'Open terminal of web-console', 0],
    ['wcs', 'Switch to workspace web-console-staging', 1],
    ['readme', 'Open README of web-console', 3],
    ['open', 'Open settings', 4],
    ['ports', 'Open ports', 3],
    ['sett  OPEN', 'Open settings', 7],
    ['xyz', 'Open settings', 0],
  ])('%j scores %s with %i', (query, label, score) => {
    expect(scoreLabel(label, queryTokens(query))).toBe(score);
  });

  it('sorts by score, then by place in the history, then by build order, and keeps 50', () => {
    const commands = buildCommands([main, staging], ctx(['w1/web-console']));
    const labels = (q: string, h: string[] = []) => rankCommands(commands, q, h).map((c) => c.label);
    expect(labels('st we')).toEqual([
      'Stop web-console',
      'Open Storybook of web-console',
      'Switch to workspace web-console-staging',
      'Switch branches in web-console-staging',
      'Restart web-console',
      'Open web-console in editor',
      'Switch branches in main',
    ]);
    expect(labels('st we', ['branches:w2', 'restart:w1/web-console']).slice(1, 4)).toEqual([
      'Switch branches in web-console-staging', 'Open Storybook of web-console', 'Switch to workspace web-console-staging',
    ]);
    expect(labels('open read')).toEqual(['Open README of web-console']);
    expect(labels('env').slice(0, 2)).toEqual(['Open environment of web-console', 'Open environment of api']);
    expect(labels('env', ['environment:w2/billing', 'environment:w1/api']).slice(0, 3)).toEqual([
      'Open environment of billing', 'Open environment of api', 'Open environment of web-console',
    ]);
    const many = ws('big', 'big', Array.from({ length: 60 }, (_, i) => sampleProject(`p${i}`, 'Node', 'npm start')));
    const ranked = rankCommands(buildCommands([many], ctx([], {}, 'big')), 'start', []);
    expect(ranked).toHaveLength(50);
    expect(ranked[49].label).toBe('Start p49');
  });
});

describe('paletteSections', () => {
  const shape = (sections: ReturnType<typeof paletteSections>) => sections.map((s) => [s.id, s.label, s.hint, s.running, s.commands.length]);

  it('without a query: running groups first, other workspaces only while running, Recent in front', () => {
    const commands = buildCommands([main, staging], ctx(['w1/api']));
    expect(shape(paletteSections(commands, '  ', [], ctx(['w1/api'])))).toEqual([
      ['project:w1:api', 'api', undefined, true, 7],
      ['project:w1:web-console', 'web-console', undefined, undefined, 6],
      ['project:w1:duo', 'duo', undefined, undefined, 4],
      ['workspaces', 'Workspaces', undefined, undefined, 1],
      ['general', 'General', undefined, undefined, 4],
    ]);
    const running = ctx(['w2/billing']);
    const withOther = paletteSections(buildCommands([main, staging], running), '', ['settings', 'start:gone', 'stop:w2/billing'], running);
    expect(shape(withOther).slice(0, 2)).toEqual([
      ['recent', 'Recent', undefined, undefined, 2],
      ['project:w2:billing', 'billing', 'web-console-staging', true, 5],
    ]);
    expect(withOther[0].commands.map((c) => c.id)).toEqual(['settings', 'stop:w2/billing']);
  });

  // Histories written before entries named their workspace keep working.
  it('an id stored without the workspace recalls the first such entry in build order', () => {
    const other = ws('w3', 'other', [{ ...webConsole }, { ...billing }]);
    const commands = buildCommands([main, staging, other], ctx());
    expect(resolveHistory(['start:web-console', 'start:billing', 'start:w3/web-console', 'start:web-console', 'start:gone'], commands))
      .toEqual(['start:w1/web-console', 'start:w2/billing', 'start:w3/web-console', 'start:gone']);
    const sections = paletteSections(commands, '', ['terminal:api', 'settings'], ctx());
    expect(sections[0].commands.map((c) => c.id)).toEqual(['terminal:w1/api', 'settings']);
    expect(rankCommands(commands, 'env', ['environment:billing'])[0].id).toBe('environment:w2/billing');
  });

  it('Recent names entries skipped for being stopped in another workspace', () => {
    const commands = buildCommands([main, staging], ctx());
    const sections = paletteSections(commands, '', ['start:w2/billing'], ctx());
    expect(sections[0].commands.map((c) => c.label)).toEqual(['Start billing']);
    expect(sections.some((s) => s.id === 'project:w2:billing')).toBe(false);
  });

  it('with a query: groups in the order of their best entry, no Recent', () => {
    const commands = buildCommands([main, staging], ctx());
    const sections = paletteSections(commands, 'wcs', ['settings'], ctx());
    expect(shape(sections).map((s) => s[0])).toEqual(['project:w1:web-console', 'general', 'workspaces']);
    expect(sections[2].commands.map((c) => c.label)).toEqual(['Switch to workspace web-console-staging']);
    expect(shape(paletteSections(commands, 'open ter', [], ctx())).map((s) => s[0])).toEqual([
      'project:w1:web-console', 'project:w1:api', 'project:w1:duo', 'project:w2:billing',
    ]);
  });

  it('keeps same-named projects of two workspaces in their own groups', () => {
    const other = ws('w3', 'other', [{ ...webConsole }]);
    const sections = paletteSections(buildCommands([main, other], ctx()), 'start web', [], ctx());
    expect(shape(sections)).toEqual([
      ['project:w1:web-console', 'web-console', undefined, undefined, 1],
      ['project:w3:web-console', 'web-console', 'other', undefined, 1],
    ]);
  });
});

describe('history', () => {
  it('keeps the last eight of nine choices, most recent first, each once', () => {
    const storage = { data: {} as Record<string, string>, getItem(k: string) { return this.data[k] ?? null; }, setItem(k: string, v: string) { this.data[k] = v; } };
    const history = new PaletteHistory(storage);
    for (let i = 1; i <= 9; i++) history.record(`start:p${i}`);
    history.record('start:p5');
    expect(history.read()).toEqual(['start:p5', 'start:p9', 'start:p8', 'start:p7', 'start:p6', 'start:p4', 'start:p3', 'start:p2']);
    expect(JSON.parse(storage.data['orlesk-palette-history'])).toHaveLength(8);
  });

  it.each([
    ['["a", 3, null, "b"]', ['a', 'b']],
    ['{"a": 1}', []],
    ['not json', []],
    [null, []],
  ])('reads %j as %j', (text, out) => {
    expect(parseHistory(text)).toEqual(out);
  });

  it('a storage that fails reads empty and drops the write', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    const history = new PaletteHistory(broken);
    history.record('ports');
    expect(history.read()).toEqual([]);
    expect(pushHistory(['a', 'b'], 'b')).toEqual(['b', 'a']);
  });
});

// The diagnostics text: each line's rules, the redaction of the home folder and e-mail addresses,
// and the support message; SupportService with a failing source or clipboard.
import { describe, expect, it } from 'vitest';
import { diagnosticsText, redact, supportMailto, type SystemInfo } from './diagnostics';
import { SupportService } from './SupportService';
import { sampleProject } from '../preview/samples';
import type { Workspace } from './types';

const linux: SystemInfo = {
  app_version: '1.0.2', built_at: 1710720000, os: 'linux', os_version: '6.1.0', arch: 'x86_64',
  home: '/home/ana', zsh: null, oh_my_zsh: false, starship: false, bash_version: null,
};
const workspace = (id: string, projects: [string, string][]): Workspace => ({
  id, name: id, rootPath: '', createdAt: '', icon: { kind: 'lucide', name: 'box' },
  projects: projects.map(([name, type]) => sampleProject(name, type, 'npm start')),
});
const none = { workspaces: [], errors: [], isRunning: () => false };

describe('diagnosticsText', () => {
  it('with no projects and no errors', () => {
    expect(diagnosticsText(linux, none).split('\n')).toEqual([
      'Orlesk diagnostics',
      'App: 1.0.2 (built 2024-03-18)',
      'System: linux 6.1.0 (x86_64)',
      'Shell: unknown',
      'Workspaces: 0 · Projects: 0 · Running: 0',
      'Recent errors: none',
    ]);
  });

  it.each([
    ['zsh with its tools', { zsh: '/usr/bin/zsh', oh_my_zsh: true, bash_version: '5.2' }, 'Shell: zsh (/usr/bin/zsh) · Oh My Zsh: yes · Starship: no'],
    ['bash with a version', { bash_version: '5.2.15(1)-release' }, 'Shell: bash 5.2.15(1)-release'],
    ['an empty system version', { os_version: '' }, 'System: linux (x86_64)'],
    ['no system version', { os: 'windows', os_version: null }, 'System: windows (x86_64)'],
  ])('%s', (_, change, line) => {
    expect(diagnosticsText({ ...linux, ...change }, none).split('\n')).toContain(line);
  });

  it('counts workspaces, projects by type name and running projects', () => {
    const state = {
      workspaces: [workspace('a', [['web', 'Node'], ['admin', 'Angular']]), workspace('b', [['shop', 'Angular'], ['api', 'SpringBoot']])],
      errors: [],
      // A same-named project of another workspace does not count.
      isRunning: (w: string, id: string) => (w === 'a' && id === 'web') || (w === 'b' && id === 'api') || (w === 'b' && id === 'admin'),
    };
    expect(diagnosticsText(linux, state).split('\n')[4]).toBe('Workspaces: 2 · Projects: 4 (Angular 2, Node 1, SpringBoot 1) · Running: 2');
  });

  it('lists the errors oldest first with the home folder as ~ and addresses as [email]', () => {
    const windows = { ...linux, os: 'windows', home: 'C:\\Users\\ana' };
    const errors = [
      { at: '2024-03-18T10:00:00.000Z', message: 'C:\\Users\\ana\\work\\app is not a folder' },
      { at: '2024-03-18T10:01:00.000Z', message: 'push refused for ana.b+dev@mail.example.org' },
    ];
    expect(diagnosticsText(windows, { ...none, errors }).split('\n').slice(5)).toEqual([
      'Recent errors (2, newest last):',
      '- 2024-03-18T10:00:00.000Z ~\\work\\app is not a folder',
      '- 2024-03-18T10:01:00.000Z push refused for [email]',
    ]);
  });

  it.each([
    ['every occurrence of the home folder', '/home/ana/a and /home/ana/b', '/home/ana', '~/a and ~/b'],
    ['a one-character home is left alone', '/tmp/x', '/', '/tmp/x'],
    ['no home', '/home/ana/a', null, '/home/ana/a'],
    ['an address without a dot in its domain is no address', 'root@localhost', null, 'root@localhost'],
    ['a package and its version are no address', 'ui-kit@0.1.0 and @scope/kit@2.0.0-rc.1 failed', null, 'ui-kit@0.1.0 and @scope/kit@2.0.0-rc.1 failed'],
    ['an address in a subdomain is', 'mail ops@eu.mail.example.co.uk now', null, 'mail [email] now'],
  ])('redact: %s', (_, text, home, out) => {
    expect(redact(text, home)).toBe(out);
  });
});

describe('SupportService', () => {
  const service = (info: () => Promise<SystemInfo>, writeText: (t: string) => Promise<void> = async () => {}) => {
    const opened: string[] = [];
    const s = new SupportService({ source: { info }, state: () => none, clipboard: { writeText }, openUrl: async (u) => void opened.push(u) });
    return { s, opened };
  };

  it('mails the diagnostics under the description, subject and body encoded', async () => {
    const { s, opened } = service(async () => linux);
    await s.emailSupport();
    const url = new URL(opened[0]);
    expect(url.protocol + url.pathname).toBe('mailto:support@orlesk.app');
    expect(url.searchParams.get('subject')).toBe('Orlesk support');
    expect(url.searchParams.get('body')).toBe(`Describe what happened:\n\n\n---\n${diagnosticsText(linux, none)}`);
    expect(opened[0]).toBe(supportMailto(diagnosticsText(linux, none)));
    expect(opened[0]).toContain('subject=Orlesk%20support&body=Describe%20what%20happened%3A%0A%0A%0A---%0AOrlesk%20diagnostics%0A');
  });

  it('fails to copy or mail when the system information or the clipboard fails', async () => {
    const failing = service(() => Promise.reject('system_info failed'));
    await expect(failing.s.copyDiagnostics()).rejects.toBe('system_info failed');
    await expect(failing.s.emailSupport()).rejects.toBe('system_info failed');
    expect(failing.opened).toEqual([]);
    const refused = service(async () => linux, () => Promise.reject(new Error('denied')));
    await expect(refused.s.copyDiagnostics()).rejects.toThrow('denied');
  });
});

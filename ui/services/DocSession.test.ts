// The document panel's session against a scripted core: stale reads dropped, the failure texts of
// Storybook and Swagger, the Storybook/Swagger race and links leaving the panel.
import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { DocSession } from './DocSession.svelte';
import { DocsService } from './DocsService';
import { ScriptedBridge, flush } from './testing';
import { sampleProject } from '../preview/samples';
import type { ProjectDocs } from './types';

function setup({ running = true, output = '' } = {}) {
  const core = new ScriptedBridge();
  // Only the project's own session's output counts.
  const docs = new DocsService({ bridge: core, output: (id) => (id === 'ws/web' || id === 'ws/api' ? output : ''), sanitize: (html) => html.replace(/<script>.*?<\/script>/g, '') });
  const opened: string[] = [];
  const recorded: unknown[] = [];
  const session = new DocSession({
    docs,
    isRunning: () => running,
    sessionOf: (id) => `ws/${id}`,
    openUrl: async (url) => {
      if (url.startsWith('mailto:bad')) throw 'refused';
      opened.push(url);
    },
    errors: { record: (e) => recorded.push(e) },
  });
  return { core, session, docs, opened, recorded };
}

const web = (docs: Partial<ProjectDocs> = {}) =>
  sampleProject('web', 'Node', 'npm run dev', { docs: { readme: true, changelog: true, storybook: true, storybook_command: 'npm run storybook', swagger_path: 'docs', ...docs } });
const api = sampleProject('api', 'SpringBoot', 'mvn spring-boot:run', { docs: { swagger_path: '/swagger-ui.html' } });

describe('DocSession documents', () => {
  it('shows only the changelog when the README answers after it', async () => {
    const { core, session } = setup();
    const readme = session.open(web(), 'readme');
    expect(session.document).toMatchObject({ kind: 'readme', error: null });
    expect(session.html).toBeNull();
    const changelog = session.open(web(), 'changelog');
    core.answer('read_project_doc', '# Changes', (a) => a.kind === 'changelog');
    await changelog;
    core.answer('read_project_doc', '# Readme', (a) => a.kind === 'readme');
    await readme;
    expect(session.document).toMatchObject({ kind: 'changelog', error: null });
    expect(session.html).toBe('<h1>Changes</h1>\n');
    expect(core.log.map((c) => c.args)).toEqual([
      { path: web().path, kind: 'readme' },
      { path: web().path, kind: 'changelog' },
    ]);
  });

  it('shows the read failure only for the document still shown', async () => {
    const { core, session } = setup();
    const readme = session.open(web(), 'readme');
    const changelog = session.open(web(), 'changelog');
    core.fail('read_project_doc', 'No readme in this project');
    await readme;
    expect(session.document?.error).toBeNull();
    core.fail('read_project_doc', 'No changelog in this project');
    await changelog;
    expect(session.document).toMatchObject({ kind: 'changelog', error: 'Could not read the document' });
  });

  it('drops an answer that arrives after the panel closed', async () => {
    const { core, session } = setup();
    const readme = session.open(web(), 'readme');
    session.close();
    core.answer('read_project_doc', 'late');
    await readme;
    expect(session.viewing).toBe(false);
    expect(session.html).toBeNull();
  });
  it('drops a document whose rendering ends after the panel closed', async () => {
    const { core, session, docs } = setup();
    let rendered!: (html: string) => void;
    docs.render = () => new Promise((resolve) => (rendered = resolve));
    const readme = session.open(web(), 'readme');
    core.answer('read_project_doc', '# Readme');
    await flush();
    session.close();
    rendered('<h1>Readme</h1>');
    await readme;
    expect(session.viewing).toBe(false);
    expect(session.html).toBeNull();
  });
});

describe('DocSession Storybook and Swagger', () => {
  it('starts Storybook, opens its window and clears the status', async () => {
    const { core, session } = setup();
    const done = session.storybook(web({ storybook_port: null }));
    expect(session.browser).toEqual({ title: 'web Storybook', status: 'Starting Storybook…' });
    expect(core.log[0]).toEqual({ cmd: 'open_storybook', args: { projectId: 'ws/web', path: web().path, command: 'npm run storybook', port: 6006 } });
    core.answer('open_storybook', 'http://localhost:6006/');
    await flush();
    core.answer('open_doc_window', null);
    await done;
    expect(core.log[1]).toEqual({ cmd: 'open_doc_window', args: { projectId: 'ws/web', title: 'web Storybook', url: 'http://localhost:6006/', kind: 'storybook' } });
    expect(session.viewing).toBe(false);
  });

  it('offers Stop while Storybook starts: it stops the server and closes the status', async () => {
    const { core, session, recorded } = setup();
    const done = session.storybook(web());
    expect(session.storybookStarting).toBe(true);
    const stopped = session.stopStorybook();
    expect(session.viewing).toBe(false);
    core.answer('stop_storybook', null);
    await stopped;
    expect(core.log[1]).toEqual({ cmd: 'stop_storybook', args: { projectId: 'ws/web' } });
    // The open answers that its server was stopped: the closed status stays closed, no error.
    core.fail('open_storybook', 'Storybook was stopped');
    await done;
    expect(session.viewing).toBe(false);
    expect(session.storybookStarting).toBe(false);
    expect(recorded).toEqual([]);
  });

  it.each([
    ['not detected', web({ storybook: false }), null, 'Storybook was not detected'],
    ['without a command', web({ storybook_command: null }), null, 'Storybook was not detected'],
    ['failing to start', web(), 'open_storybook', 'Storybook did not start'],
    ['its window refused', web(), 'open_doc_window', 'Storybook did not start'],
  ])('Storybook %s shows its status', async (_, project, failing, status) => {
    const { core, session, recorded } = setup();
    const done = session.storybook(project);
    if (failing === 'open_doc_window') {
      core.answer('open_storybook', 'http://127.0.0.1:6006');
      await flush();
    }
    const reason = 'Storybook stopped before it was ready: sh: 1: storybook: not found';
    if (failing) core.fail(failing, reason);
    await done;
    // Only the core's failures carry a text of their own: shown beneath the status and kept.
    expect(session.browser).toEqual({ title: 'web Storybook', status, detail: failing ? reason : undefined });
    expect(recorded).toEqual(failing ? [reason] : []);
  });

  it.each([
    ['no Swagger path', web({ swagger_path: null }), true, 'Swagger was not detected'],
    ['a stopped project', web(), false, 'Start the project to open Swagger'],
  ])('Swagger with %s shows its status and opens nothing', async (_, project, running, status) => {
    const { core, session } = setup({ running });
    await session.swagger(project);
    expect(session.browser).toEqual({ title: 'web API', status });
    expect(core.log).toEqual([]);
  });

  it('opens Swagger on the address the session printed; a refused window shows its status', async () => {
    const { core, session } = setup({ output: 'http://localhost:5173/\r\nhttp://127.0.0.1:3001/\r\n' });
    const done = session.swagger(web());
    expect(session.browser).toEqual({ title: 'web API', status: 'Opening Swagger…' });
    core.fail('open_doc_window', 'no window');
    await done;
    expect(core.log[0].args).toEqual({ projectId: 'ws/web', title: 'web API', url: 'http://127.0.0.1:3001/docs', kind: 'swagger' });
    expect(session.browser).toEqual({ title: 'web API', status: 'Could not open Swagger', detail: 'no window' });
  });

  it('Swagger of another project asked while Storybook starts wins; the Storybook address is dropped', async () => {
    const { core, session } = setup();
    const storybook = session.storybook(web());
    const swagger = session.swagger(api);
    core.answer('open_doc_window', null);
    await swagger;
    expect(session.viewing).toBe(false);
    core.answer('open_storybook', 'http://localhost:6006/');
    await storybook;
    expect(core.log.map((c) => [c.cmd, c.args.kind])).toEqual([
      ['open_storybook', undefined],
      ['open_doc_window', 'swagger'],
    ]);
    expect(core.log[1].args.url).toBe('http://127.0.0.1:8080/swagger-ui.html');
    expect(core.log.some((c) => c.cmd === 'stop_project')).toBe(false);
  });

  it('a status closed by the user stays closed when the failure arrives', async () => {
    const { core, session } = setup();
    const done = session.storybook(web());
    session.close();
    core.fail('open_storybook', 'Storybook stopped before it was ready');
    await done;
    expect(session.browser).toBeNull();
  });

  it('closeIfShowing closes a document of the project or a status titled after it', async () => {
    const { session } = setup({ running: false });
    void session.open(web(), 'readme');
    session.closeIfShowing(api);
    expect(session.viewing).toBe(true);
    session.closeIfShowing(web());
    expect(session.viewing).toBe(false);
    await session.swagger(web());
    session.closeIfShowing({ ...api, name: 'web' });
    expect(session.viewing).toBe(false);
  });
});

describe('DocSession links', () => {
  function click(html: string, selector: string) {
    const root = new JSDOM(html).window.document;
    let prevented = false;
    const ev = { target: root.querySelector(selector), preventDefault: () => (prevented = true) } as unknown as MouseEvent;
    return { ev, prevented: () => prevented };
  }

  it.each([
    ['an outside link leaves through the opener', '<a href="https://example.com/x"><b>go</b></a>', 'b', true, ['https://example.com/x']],
    ['an anchor stays in the page', '<a href="#usage">usage</a>', 'a', false, []],
    ['a link without a target stays', '<a>plain</a>', 'a', false, []],
    ['a click outside any link is left alone', '<p>text <a href="https://x.test">x</a></p>', 'p', false, []],
  ])('%s', async (_, html, selector, prevented, opened) => {
    const s = setup();
    const c = click(html, selector);
    s.session.openLink(c.ev);
    await flush();
    expect(c.prevented()).toBe(prevented);
    expect(s.opened).toEqual(opened);
  });

  it('records a link the opener refuses', async () => {
    const s = setup();
    const c = click('<a href="mailto:bad@example.com">mail</a>', 'a');
    s.session.openLink(c.ev);
    await flush();
    expect(s.recorded).toEqual(['refused']);
  });
});

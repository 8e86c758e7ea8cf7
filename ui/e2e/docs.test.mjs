// The document panel against a real `orlesk serve`: a README with active content shown without
// it, an OpenAPI file shown literally, a late README answer dropped for the changelog, links
// leaving through the opener, and Storybook started by the core and opened as a document window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, openApp, importFolder, fixtureFolder, markingShell, eventually, freePort } from './helpers.mjs';

const PIXEL = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
const README = `# Guide

<script>window.__pwned = 'script'</script>

<img src="${PIXEL}" onerror="window.__pwned = 'onerror'">

Read the [manual](https://example.com/manual) or jump to [usage](#usage).

\`\`\`js
const answer = 42;
\`\`\`
${'\nfiller paragraph\n'.repeat(120)}
`;

// A stand-in for Storybook: serves on the port after -p, prints its address as Storybook does,
// and leaves its pid so the test can end it should Orlesk not have.
const STORYBOOK_JS = `const http = require('http');
const port = Number(process.argv[process.argv.indexOf('-p') + 1]);
require('fs').writeFileSync(__dirname + '/storybook.pid', String(process.pid));
http.createServer((req, res) => res.end('kit stories')).listen(port, '127.0.0.1', () => {
  console.log('Storybook started: Local: http://localhost:' + port + '/,');
});
setTimeout(() => process.exit(0), 120000);
`;

function docsFixture(storybookPort) {
  const { root, folder, put } = fixtureFolder('docs', 'handbook');
  put('guide/package.json', JSON.stringify({ name: 'guide', scripts: { dev: 'node -e "setInterval(() => {}, 1000)"' } }));
  put('guide/README.md', README);
  put('guide/CHANGELOG.md', '# Changes\n\n- 1.0: first release\n');
  put('guide/openapi.yaml', 'openapi: 3.0.0\ninfo:\n  title: Guide\n  description: "returns <tag> & <b>bold</b>"\n');
  put('kit/package.json', JSON.stringify({ name: 'kit', scripts: { dev: 'node -e "1"', storybook: `node storybook.js -p ${storybookPort}` } }));
  put('kit/storybook.js', STORYBOOK_JS);
  const shell = markingShell(root);
  return { root, folder, shell, kit: join(folder, 'kit') };
}

let browser;
let server;
let fixture;
let page;
let storybookPort;

before(async () => {
  storybookPort = await freePort();
  fixture = docsFixture(storybookPort);
  browser = await launchBrowser();
  // The page's socket is wrapped: the opener's requests are recorded instead of starting the
  // system's browser, and while __holdReadme is set a README read is held until released.
  await browser.context.addInitScript(() => {
    window.__opened = [];
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function (data) {
      const call = typeof data === 'string' ? JSON.parse(data) : null;
      if (call?.cmd === 'plugin:opener|open_url') {
        window.__opened.push(call.args.url);
        return;
      }
      if (window.__holdReadme && call?.cmd === 'read_project_doc' && call.args.kind === 'readme') {
        window.__heldId = call.id;
        window.__release = () => send.call(this, data);
        return;
      }
      return send.call(this, data);
    };
    const onmessage = Object.getOwnPropertyDescriptor(WebSocket.prototype, 'onmessage');
    Object.defineProperty(WebSocket.prototype, 'onmessage', {
      get() {
        return onmessage.get.call(this);
      },
      set(handler) {
        onmessage.set.call(this, (ev) => {
          handler(ev);
          if (window.__heldId !== undefined && typeof ev.data === 'string' && JSON.parse(ev.data).id === window.__heldId) window.__heldAnswered = true;
        });
      },
    });
  });
  server = await startServer({ home: fixture.root, shell: fixture.shell });
  page = await openApp(browser.context, server);
  await importFolder(page, fixture.folder, 'guide');
});

after(async () => {
  const pidFile = join(fixture.kit, 'storybook.pid');
  if (existsSync(pidFile)) {
    try {
      process.kill(Number(readFileSync(pidFile, 'utf8')));
    } catch {
      // Already ended.
    }
  }
  await browser?.close();
  await server?.stop();
  rmSync(fixture.root, { recursive: true, force: true });
});

test('a README is rendered without its scripts and handlers; OpenAPI text shows literally', async () => {
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss();
  });
  await page.getByRole('button', { name: 'Open docs for guide' }).click();
  const panel = page.getByTestId('doc-panel');
  const content = panel.getByTestId('doc-content');
  await content.getByRole('heading', { name: 'Guide' }).waitFor();
  assert.equal(await panel.getByRole('tab', { selected: true }).textContent(), 'README');
  assert.deepEqual(await panel.getByRole('tab').allTextContents(), ['README', 'Changelog', 'OpenAPI']);
  const html = await content.innerHTML();
  assert.doesNotMatch(html, /<script|onerror|__pwned/i);
  assert.ok(html.includes(`<img src="${PIXEL}">`));
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await content.locator('pre code').textContent(), 'const answer = 42;\n');

  // The README keeps its scroll position when the panel switches to another tab and back.
  const body = panel.locator('.body');
  await body.evaluate((el) => (el.scrollTop = 600));
  await body.evaluate((el) => el.dispatchEvent(new Event('scroll')));
  await panel.getByRole('tab', { name: 'OpenAPI' }).click();
  const pre = content.locator('pre');
  await pre.waitFor();
  assert.equal(await pre.textContent(), 'openapi: 3.0.0\ninfo:\n  title: Guide\n  description: "returns <tag> & <b>bold</b>"\n');
  assert.equal(await content.locator('tag, b').count(), 0);
  await panel.getByRole('tab', { name: 'README' }).click();
  await content.getByRole('heading', { name: 'Guide' }).waitFor();
  await eventually(() => body.evaluate((el) => el.scrollTop === 600), { what: 'README scrolled back to 600', timeout: 5000 });

  // An outside link leaves through the opener; an anchor stays in the page; neither navigates it.
  const before = page.url();
  await content.getByRole('link', { name: 'manual' }).click();
  await eventually(() => page.evaluate(() => window.__opened.length > 0), { what: 'opener asked', timeout: 5000 });
  await content.getByRole('link', { name: 'usage' }).click();
  assert.deepEqual(await page.evaluate(() => window.__opened), ['https://example.com/manual']);
  assert.equal(page.url().split('#')[0], before.split('#')[0]);
  assert.equal(dialogs.length, 0);

  await panel.getByRole('button', { name: 'Close document' }).click();
  await page.getByTestId('project-row').first().waitFor();
});

test('opening the changelog while the README loads shows only the changelog', async () => {
  await page.evaluate(() => (window.__holdReadme = true));
  try {
    await page.getByRole('button', { name: 'Open docs for guide' }).click();
    const panel = page.getByTestId('doc-panel');
    await panel.getByText('Loading…').waitFor();
    await eventually(() => page.evaluate(() => typeof window.__release === 'function'), { what: 'README read held', timeout: 5000 });
    await panel.getByRole('tab', { name: 'Changelog' }).click();
    await panel.getByTestId('doc-content').getByRole('heading', { name: 'Changes' }).waitFor();
    await page.evaluate(() => window.__release());
    await eventually(() => page.evaluate(() => window.__heldAnswered === true), { what: 'README answered', timeout: 5000 });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await panel.getByRole('tab', { selected: true }).textContent(), 'Changelog');
    assert.equal(await panel.getByTestId('doc-content').getByRole('heading', { name: 'Guide' }).count(), 0);
    // Typing a filter closes the panel.
    await page.getByLabel('Filter projects').fill('gui');
    await panel.waitFor({ state: 'detached' });
    await page.getByLabel('Filter projects').fill('');
  } finally {
    await page.evaluate(() => (window.__holdReadme = false));
  }
});

test('Storybook is started by the core and opens a document window on its address', async () => {
  const popup = browser.context.waitForEvent('page', { timeout: 60_000 });
  await page.getByRole('button', { name: 'Open Storybook for kit' }).click();
  assert.equal(await page.getByTestId('doc-status').textContent(), 'Starting Storybook…');
  const window = await popup;
  await window.waitForLoadState();
  assert.equal(window.url(), `http://localhost:${storybookPort}/`);
  assert.equal(await window.textContent('body'), 'kit stories');
  await page.getByTestId('doc-panel').waitFor({ state: 'detached' });
  await window.close();
  // Parsing the README's handler attribute, even in the sanitizer's inert document, makes the
  // browser report that the page's policy blocks it; nothing else may have gone wrong.
  assert.deepEqual(page.problems.filter((p) => !/^Executing inline event handler violates/.test(p)), []);
});

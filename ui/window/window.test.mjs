// The desktop window itself (run under xvfb-run): `orlesk --automation` driven through
// WebKitWebDriver, so the test sees the window's own web view, its orlesk:// page and its
// message channel; no browser is involved. Document windows are found by their X11 titles.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { BINARY, tempDir, projectsFixture, eventually, freePort } from '../e2e/helpers.mjs';

let driver;
let base;
let session;
let fixture;
let local;
let other;
const otherRequests = [];
const home = tempDir('home');
const bin = tempDir('bin');
const opened = join(bin, 'opened.txt');

/** One WebDriver request; answers its value or throws its error. */
async function wd(method, path, body) {
  const res = await fetch(`${base}${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json();
  if (json.value?.error) throw new Error(`${json.value.error}: ${json.value.message}`);
  return json.value;
}
const run = (script, ...args) => wd('POST', `/session/${session}/execute/sync`, { script, args });

function listen(handler) {
  return new Promise((resolve) => {
    const server = createServer(handler).listen(0, '127.0.0.1', () => resolve(server));
  });
}

/** The titles of the top-level X11 windows. */
function windowTitles() {
  const out = spawnSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' }).stdout ?? '';
  return [...out.matchAll(/^\s+0x[0-9a-f]+ "([^"]*)"/gm)].map((m) => m[1]);
}

before(async () => {
  assert.ok(process.env.DISPLAY, 'the window tests run under xvfb-run');
  fixture = projectsFixture();
  // The opener is a stand-in that records what it was handed.
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  // A local docs server, and one of another origin that a document window must never load.
  other = await listen((req, res) => {
    otherRequests.push(req.url);
    res.end('other');
  });
  const otherUrl = `http://localhost:${other.address().port}/elsewhere`;
  local = await listen((req, res) => {
    res.setHeader('content-type', 'text/html');
    if (req.url === '/leave') res.end(`<title>Leaving</title><script>location.href = '${otherUrl}'</script>`);
    else res.end('<title>Docs page</title><p>docs</p>');
  });

  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: 'ignore',
    env: { ...process.env, HOME: home, PATH: `${bin}:${process.env.PATH}` },
  });
  await eventually(() => fetch(`${base}/status`).then((r) => r.ok, () => false), { timeout: 10_000, what: 'WebKitWebDriver' });
  const created = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation', '--data-dir', tempDir('data')] },
      },
    },
  });
  session = created.sessionId;
  // Every message the window delivers into the page, kept for the checks below.
  await eventually(async () => await run('return typeof window.__orleskDeliver === "function"'), {
    timeout: 15_000,
    what: 'the page bridge',
  });
  await run(`
    window.__seen = [];
    const deliver = window.__orleskDeliver;
    window.__orleskDeliver = (text) => {
      const parsed = JSON.parse(text);
      window.__seen.push(...(Array.isArray(parsed) ? parsed : [parsed]));
      deliver(text);
    };
    window.__call = (id, cmd, args) => window.webkit.messageHandlers.orlesk.postMessage(JSON.stringify({ id, cmd, args }));
  `);
});

after(async () => {
  if (session) await wd('DELETE', `/session/${session}`).catch(() => {});
  driver?.kill();
  local?.close();
  other?.close();
  fixture?.remove();
});

/** The delivered message that answers `id`. */
const answer = (id) =>
  eventually(async () => await run('return window.__seen.find((m) => m.id === arguments[0]) ?? null', id), {
    timeout: 15_000,
    what: `the answer to ${id}`,
  });

test('the window opens on the welcome view and lists a scanned folder through its own page', async () => {
  assert.ok(windowTitles().includes('Orlesk'), windowTitles().join(', '));
  assert.equal(await wd('GET', `/session/${session}/url`), 'orlesk://app/');
  await eventually(async () => (await run('return document.body.innerText')).includes('Welcome to Orlesk'), {
    what: 'the welcome view',
  });

  // Import the fixture folder with the page's own folder picker, as a user would.
  const click = (selector, text) =>
    run(
      `const el = [...document.querySelectorAll(arguments[0])].find((e) => !arguments[1] || e.textContent.trim() === arguments[1]);
       if (!el) return false; el.click(); return true;`,
      selector,
      text ?? null,
    );
  await eventually(() => click('button', 'Import a folder of projects'), { what: 'the import button' });
  await eventually(() => run('return !!document.querySelector("[data-testid=picker-path]")'), { what: 'the picker' });
  await run(
    `const input = document.querySelector('[data-testid=picker-path]');
     input.value = arguments[0];
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    fixture.folder,
  );
  await click('[data-testid=folder-picker] button', 'Go');
  await eventually(
    () => run(`return [...document.querySelectorAll('[data-testid=folder-picker] button')].some((b) => b.textContent.trim() === 'storefront')`),
    { what: 'the fixture listing' },
  );
  await click('[data-testid=picker-choose]');
  await eventually(() => click('[data-testid=scan-summary] button', 'Done'), { what: 'the scan summary' });
  const names = () => run('return [...document.querySelectorAll("[data-testid=project-name]")].map((e) => e.textContent.trim()).sort()');
  await eventually(async () => (await names()).length === 3, { what: 'the scanned projects', timeout: 10_000 }).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await names())} ${await run('return document.body.innerText')}`);
  });
  assert.deepEqual(await names(), ['api', 'engine', 'storefront']);
});

test('calls and events travel through the message channel', async () => {
  await run('window.__call(9001, "system_info", {})');
  const info = await answer(9001);
  assert.equal(info.ok.os, 'linux');

  await run('window.__call(9002, "open_shell", { projectId: "wt-shell", path: arguments[0] })', fixture.folder);
  assert.deepEqual(await answer(9002), { id: 9002, ok: null });
  await run('window.__call(9003, "write_to_pty", { projectId: "wt-shell", data: "echo window-$((6*7))\\n" })');
  await eventually(
    () =>
      run(`return window.__seen.some((m) => m.event === 'pty-output' && JSON.stringify(m.payload).includes('window-42'))`),
    { what: 'pty-output with the echo' },
  );
  await run('window.__call(9004, "stop_project", { projectId: "wt-shell" })');
  await answer(9004);

  // A run whose shell ends ends with it, with the shell's code.
  await run(
    'window.__call(9005, "start_project", { projectId: "wt-run", projectName: "run", projectType: "Node", command: "exit 7", path: arguments[0], preferred: 3000 })',
    fixture.folder,
  );
  assert.equal((await answer(9005)).ok.project_id, 'wt-run');
  const exited = await eventually(
    () => run(`return window.__seen.find((m) => m.event === 'project-exited' && m.payload.project_id === 'wt-run') ?? null`),
    { what: 'project-exited of the ended shell' },
  );
  assert.deepEqual(exited.payload, { project_id: 'wt-run', exit_code: 7 });
});

test('the page policy keeps out an inline script', async () => {
  const ran = await run(`
    const script = document.createElement('script');
    script.textContent = 'window.__injected = true';
    document.head.appendChild(script);
    return window.__injected === true;`);
  assert.equal(ran, false);
});

test('a document window opens by label, is reused, and keeps to its own address', async () => {
  const url = `http://127.0.0.1:${local.address().port}/`;
  const open = (id, title, target) =>
    run('window.__call(arguments[0], "open_doc_window", { projectId: "web", title: arguments[1], url: arguments[2], kind: "docs" })', id, title, target);
  await open(9101, 'Web docs', url);
  assert.deepEqual(await answer(9101), { id: 9101, ok: null });
  await eventually(() => windowTitles().includes('Web docs'), { what: 'the document window' });

  await open(9102, 'Web docs again', url + 'leave');
  await answer(9102);
  await eventually(() => windowTitles().includes('Web docs again'), { what: 'the retitled window' });
  assert.ok(!windowTitles().includes('Web docs'), 'the second call reuses the first window');

  // The page there tries to leave for another origin: the window stays, the opener gets it.
  await eventually(() => existsSync(opened) && readFileSync(opened, 'utf8').includes('/elsewhere'), {
    what: 'the opener',
  });
  assert.deepEqual(otherRequests, []);

  await open(9103, 'Remote', 'https://example.com/');
  assert.ok('err' in (await answer(9103)));
});

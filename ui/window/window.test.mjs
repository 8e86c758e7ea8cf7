// The desktop window itself (run under xvfb-run): `orlesk --automation` driven through
// WebKitWebDriver, so the test sees the window's own web view, its orlesk:// page and its
// message channel; no browser is involved. Document windows are found by their X11 titles and
// clicked with real pointer events (xdotool). The window runs under umask 000, so that every
// mode it sets is its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { connect } from 'node:net';
import { writeFileSync, readFileSync, readdirSync, existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { BINARY, tempDir, projectsFixture, eventually, freePort } from '../e2e/helpers.mjs';
import { startWindow } from '../e2e/window.mjs';

let desktop;
let fixture;
let local;
let other;
const otherRequests = [];
const home = tempDir('home');
const bin = tempDir('bin');
const dataDir = tempDir('data');
const opened = join(bin, 'opened.txt');
const localRequests = [];

/** Runs `script` in the main page (WebDriver's execute, `arguments` as given). */
const run = (script, ...args) => desktop.page.request('POST', '/execute/sync', { script, args });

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

/** A real click (the X server's own pointer events) inside the window titled `title`. */
function clickWindow(title) {
  const found = spawnSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' });
  const id = found.stdout.trim().split('\n').at(-1);
  assert.ok(id, `no window titled ${title}`);
  const clicked = spawnSync('xdotool', ['mousemove', '--window', id, '300', '300', 'click', '1'], { encoding: 'utf8' });
  assert.equal(clicked.status, 0, clicked.stderr);
}

/** The addresses the opener stand-in was handed, one per run. */
const openedLines = () => (existsSync(opened) ? readFileSync(opened, 'utf8').trim().split('\n').filter(Boolean) : []);

/** True when something accepts a connection on 127.0.0.1:port. */
function listening(port) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.destroy();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/** Keeps every message the window delivers into the page in window.__seen; window.__call posts a call. */
async function watchChannel(runIn) {
  await eventually(async () => await runIn('return typeof window.__orleskDeliver === "function"'), {
    timeout: 15_000,
    what: 'the page bridge',
  });
  await runIn(`
    window.__seen = [];
    const deliver = window.__orleskDeliver;
    window.__orleskDeliver = (text) => {
      const parsed = JSON.parse(text);
      window.__seen.push(...(Array.isArray(parsed) ? parsed : [parsed]));
      deliver(text);
    };
    window.__call = (id, cmd, args) => window.webkit.messageHandlers.orlesk.postMessage(JSON.stringify({ id, cmd, args }));
  `);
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
  const pages = {
    '/leave': `<title>Leaving</title><script>location.href = '${otherUrl}'</script>`,
    // A page that navigates away by itself, over and over.
    '/loop': `<title>Loop</title><script>let i = 0; const t = setInterval(() => { location.href = '${otherUrl}-loop-' + i++; if (i > 100) clearInterval(t); }, 10);</script>`,
    // A link over the whole page: one click, one navigation elsewhere.
    '/link': `<title>Link</title><a href="${otherUrl}-clicked" style="display:block;width:100vw;height:100vh">go</a>`,
    // One click, then a burst of links followed by script, in this window and in new ones.
    '/burst': `<title>Burst</title><body style="margin:0;height:100vh" onclick="if (!event.isTrusted) return; for (let i = 0; i < 40; i++) { const a = document.createElement('a'); a.href = '${otherUrl}-burst-' + i; if (i % 2) a.target = '_blank'; document.body.append(a); a.click(); }">burst</body>`,
  };
  local = await listen((req, res) => {
    localRequests.push(req.url);
    res.setHeader('content-type', 'text/html');
    res.end(pages[req.url] ?? '<title>Docs page</title><p>docs</p>');
  });

  desktop = await startWindow({
    binary: BINARY,
    dataDir,
    env: { HOME: home, SHELL: '/bin/bash', PATH: `${bin}:${process.env.PATH}` },
    port: await freePort(),
    umask: '000',
  });
  await watchChannel(run);
});

after(async () => {
  await desktop?.stop();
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
  assert.equal(await desktop.page.request('GET', '/url'), 'orlesk://app/');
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

  // The page there tries to leave for another origin by itself: the window stays, and nothing
  // goes to the opener, since the user asked for nothing.
  await eventually(() => localRequests.includes('/leave'), { what: 'the leaving page' });
  await pause(1500);
  assert.deepEqual(openedLines(), []);
  assert.deepEqual(otherRequests, []);

  await open(9103, 'Remote', 'https://example.com/');
  assert.ok('err' in (await answer(9103)));
});

test('a document window hands the opener one navigation per click, and none by itself', async () => {
  const url = (path) => `http://127.0.0.1:${local.address().port}${path}`;
  const show = async (id, title, path) => {
    await run('window.__call(arguments[0], "open_doc_window", { projectId: "gate", title: arguments[1], url: arguments[2], kind: "docs" })', id, title, url(path));
    assert.deepEqual(await answer(id), { id, ok: null });
    await eventually(() => windowTitles().includes(title) && localRequests.includes(path), { what: `the page ${path}` });
    await pause(1000);  // drawn, and its script running
  };
  const handed = (pattern) => openedLines().filter((line) => pattern.test(line));

  await show(9501, 'Gate loop', '/loop');
  await pause(1500);
  assert.deepEqual(handed(/-loop-/), [], 'a page navigating in a loop opens nothing');

  await show(9502, 'Gate link', '/link');
  clickWindow('Gate link');
  await eventually(() => handed(/-clicked/).length === 1, { what: 'the clicked link at the opener' });

  await show(9503, 'Gate burst', '/burst');
  clickWindow('Gate burst');
  await eventually(() => handed(/-burst-/).length > 0, { what: 'the burst at the opener' });
  await pause(1500);
  assert.equal(handed(/-burst-/).length, 1, handed(/-burst-/).join(', '));
  assert.equal(handed(/-clicked/).length, 1);
  assert.deepEqual(otherRequests, [], 'the window itself never loads another origin');
});

test('the data folder, the shell files and the web view data are private under umask 000', async () => {
  await run('window.__call(9301, "open_shell", { projectId: "modes", path: arguments[0] })', fixture.folder);
  assert.deepEqual(await answer(9301), { id: 9301, ok: null });
  const mode = (rel) => (statSync(join(dataDir, rel)).mode & 0o777).toString(8);
  assert.deepEqual(
    Object.fromEntries(['.', 'shell-integration', 'shell-integration/bashrc', 'webview'].map((rel) => [rel, mode(rel)])),
    { '.': '700', 'shell-integration': '700', 'shell-integration/bashrc': '600', webview: '700' },
  );
});

test('the window takes no inspector switch from its environment, unless automated', async () => {
  const [httpPort, wsPort] = [await freePort(), await freePort()];
  const start = (args) =>
    spawn(BINARY, args, {
      stdio: 'ignore',
      env: {
        ...process.env,
        HOME: home,
        WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${wsPort}`,
      },
    });
  const stop = async (child) => {
    const ended = new Promise((r) => child.once('exit', r));
    child.kill('SIGKILL');
    await ended;
  };

  // The same switches do open the inspector where automation is asked for: they are real.
  const automated = start(['--automation', '--data-dir', tempDir('data')]);
  try {
    await eventually(() => listening(httpPort), { timeout: 20_000, what: "the automated window's inspector" });
  } finally {
    await stop(automated);
  }

  const windows = windowTitles().filter((t) => t === 'Orlesk').length;
  const plain = start(['--data-dir', tempDir('data')]);
  try {
    await eventually(() => windowTitles().filter((t) => t === 'Orlesk').length > windows, { timeout: 20_000, what: 'the window' });
    await pause(2000);
    assert.equal(await listening(httpPort), false, 'the HTTP inspector');
    assert.equal(await listening(wsPort), false, 'the remote inspector');
  } finally {
    await stop(plain);
  }
});

test('every message is answered: not text, not JSON, or too long, under the id null', async () => {
  await run(`const post = (m) => window.webkit.messageHandlers.orlesk.postMessage(m);
    post({ id: 9201, cmd: 'list_ports' }); post(42); post('not json'); post(' '.repeat(5 * 1024 * 1024));`);
  const refusals = await eventually(async () => {
    const seen = await run('return window.__seen.filter((m) => m.id === null).map((m) => m.err)');
    return seen.length === 4 && seen;
  }, { what: 'four answers under the id null' });
  assert.deepEqual(refusals.map((e) => e.replace(/:.*| \d+ bytes long.*/s, '')), [
    'the message is an object, not JSON text',
    'the message is a number, not JSON text',
    'the message is not valid JSON',
    'the message is',
  ]);
  // The channel still works.
  await run('window.__call(9202, "list_ports", {})');
  assert.deepEqual(await answer(9202), { id: 9202, ok: [] });
});

test('only a window started for the benchmark takes a first paint report, prints it and closes', async () => {
  // A window started as users start it offers the page no such channel.
  assert.equal(await run('return typeof window.webkit.messageHandlers.orleskFirstPaint'), 'undefined');
  const started = spawn(BINARY, ['--report-first-paint', '--data-dir', join(tempDir('data'), 'orlesk')], {
    env: { ...process.env, HOME: tempDir('home') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  started.stdout.on('data', (d) => (output += d));
  started.stderr.on('data', (d) => (output += d));
  const timer = setTimeout(() => started.kill(), 60_000); // a window that never closes fails here
  const status = await new Promise((resolve) => started.on('exit', (code) => resolve(code)));
  clearTimeout(timer);
  assert.equal(status, 0, output);
  // The frame path is named so that the benchmark runs its bare window on the same one: shared
  // memory where no GPU render node exists.
  const figure = /^first paint ([\d.]+) ms after the process started \(frames: (.*)\)$/m.exec(output);
  assert.ok(figure && Number(figure[1]) > 0 && Number(figure[1]) < 60_000, output);
  let gpu = false;
  try {
    gpu = readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {}
  assert.equal(figure[2], gpu ? "WebKit's choice" : 'shared memory');
});

/** The living processes of the session `session` (field 6 of /proc/PID/stat). */
function membersOfSession(session) {
  return readdirSync('/proc')
    .filter((n) => /^\d+$/.test(n))
    .filter((pid) => {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const [state, , , sid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return state !== 'Z' && Number(sid) === session;
      } catch {
        return false; // gone meanwhile
      }
    });
}

/** A window of its own on a fresh data folder, with its channel watched. */
async function freshWindow() {
  const own = await startWindow({ binary: BINARY, dataDir: tempDir('data'), env: { HOME: home, SHELL: '/bin/bash' }, port: await freePort() });
  const runIn = (script, ...args) => own.page.request('POST', '/execute/sync', { script, args });
  await watchChannel(runIn);
  return { own, runIn };
}

test('closing the window ends every process of its sessions', async () => {
  const { own, runIn } = await freshWindow();
  const dir = tempDir('closing');
  const pidFile = join(dir, 'shell.pid');
  const ready = join(dir, 'ignoring');
  await runIn('window.__call(1, "open_shell", { projectId: "s", path: arguments[0] })', dir);
  await runIn('window.__call(2, "write_to_pty", { projectId: "s", data: arguments[0] })',
    `echo $$ > '${pidFile}'; sleep 1000 & nohup sleep 1000 >/dev/null 2>&1 & sh -c 'trap "" TERM; echo > "${ready}"; exec sleep 1000' &\n`);
  const shell = await eventually(() => existsSync(ready) && Number(readFileSync(pidFile, 'utf8')), { what: 'the session processes' });
  assert.ok(membersOfSession(shell).length >= 4, 'the shell, two sleeps and the one ignoring SIGTERM');

  await own.close();
  assert.ok(!existsSync(`/proc/${own.pid}`) || /\) Z /.test(readFileSync(`/proc/${own.pid}/stat`, 'utf8')), 'Orlesk has ended');
  await eventually(() => membersOfSession(shell).length === 0, { what: 'no process of the session', timeout: 5_000 });
});

/** The living descendants of `pid`, each with its command name. */
function descendantsOf(pid) {
  const table = readdirSync('/proc')
    .filter((n) => /^\d+$/.test(n))
    .flatMap((id) => {
      try {
        const stat = readFileSync(`/proc/${id}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        return [{ id: Number(id), name, parent: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) }];
      } catch {
        return []; // gone meanwhile
      }
    });
  const found = [];
  for (let frontier = [pid]; frontier.length > 0; ) {
    const next = table.filter((p) => frontier.includes(p.parent));
    found.push(...next);
    frontier = next.map((p) => p.id);
  }
  return found;
}

// Where no GPU render node exists the window hands WebKit its shared-memory switch; WebKit's
// processes get it, the shells of its terminals do not.
test("the window's WebKit switch reaches WebKit's processes and stays out of its terminals", async () => {
  const { own, runIn } = await freshWindow();
  try {
    await switchStaysWithWebKit(own, runIn);
  } finally {
    await own.stop();
  }
});

async function switchStaysWithWebKit(own, runIn) {
  const dir = tempDir('switch');
  const seen = join(dir, 'env.txt');
  await runIn('window.__call(1, "open_shell", { projectId: "env", path: arguments[0] })', dir);
  await runIn('window.__call(2, "write_to_pty", { projectId: "env", data: arguments[0] })', `env > '${seen}.part' && mv '${seen}.part' '${seen}'\n`);
  const shell = await eventually(() => existsSync(seen) && readFileSync(seen, 'utf8'), { what: "the shell's environment" });
  assert.match(shell, /^HOME=/m);
  assert.doesNotMatch(shell, /^WEBKIT_DISABLE_DMABUF_RENDERER=/m);

  let gpu = false;
  try {
    gpu = readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {}
  const web = descendantsOf(own.pid).filter((p) => p.name.startsWith('WebKitWebProces'));
  assert.ok(web.length > 0, 'a web process of the window');
  for (const { id } of web) {
    const environment = readFileSync(`/proc/${id}/environ`, 'utf8').split('\0');
    assert.equal(environment.includes('WEBKIT_DISABLE_DMABUF_RENDERER=1'), !gpu);
  }
}

/** The most memory Orlesk's own process has held so far, in bytes (VmHWM). */
const peakMemory = (pid) => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;

// The page hangs in its delivery while a terminal pours out 200 MB: Orlesk waits for it a while,
// then lets what waits for it go instead of keeping it, and the page, once it answers again,
// hears of the loss and works on.
test('a page that stops taking its messages does not grow Orlesk without bound', async () => {
  const { own, runIn } = await freshWindow();
  const dir = tempDir('flood');
  const done = join(dir, 'done');
  await runIn('window.__call(1, "open_shell", { projectId: "flood", path: arguments[0] })', dir);
  await eventually(() => runIn('return window.__seen.some((m) => m.id === 1)'), { what: 'the shell' });
  const before = peakMemory(own.pid);
  await runIn(`window.__call(2, "write_to_pty", { projectId: "flood", data: arguments[0] });
    const deliver = window.__orleskDeliver;
    window.__orleskDeliver = (text) => {
      const until = Date.now() + 25000;
      while (Date.now() < until) {}
      window.__orleskDeliver = deliver;
      deliver(text);
    };`, `sleep 1; head -c 64000000 /dev/zero | tr '\\0' x; touch '${done}'\n`);
  await eventually(() => existsSync(done), { what: 'the flood through the terminal', timeout: 120_000 });
  const grown = peakMemory(own.pid) - before;
  assert.ok(grown < 40 * 1024 * 1024, `Orlesk grew by ${Math.round(grown / 1048576)} MB`);

  // Answering again, the page has been told and its channel works.
  await eventually(() => runIn('return typeof window.__seen !== "undefined"'), { what: 'the page', timeout: 60_000 });
  await runIn('window.__call(3, "list_ports", {})');
  await eventually(() => runIn('return window.__seen.some((m) => m.id === 3)'), { what: 'an answer after the drop' });
  await own.stop();
});

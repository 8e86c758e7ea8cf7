// Shared by the browser tests: a real `orlesk serve` on a temp data folder, Debian's chromium
// driven by playwright-core, the desktop window (window.mjs), and fixture project folders.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, readFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve, dirname, extname, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';
import { startWindow } from './window.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const BINARY = resolve(process.env.ORLESK_BINARY ?? join(here, '..', '..', 'build', 'orlesk'));
export const RESULTS = join(here, '..', 'test-results');

/**
 * The host the shared suites run against: "serve" (`orlesk serve` in chromium, the default) or
 * "window" (the desktop window through WebKitWebDriver, under xvfb-run). A suite that starts
 * Orlesk with startApp runs against both (`npm run e2e` and `npm run window`).
 */
export const HOST = process.env.ORLESK_HOST === 'window' ? 'window' : 'serve';

/** Every folder tempDir made, removed when the test file's process ends (whatever the tests removed already). */
const made = new Set();
process.on('exit', () => {
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});

export function tempDir(prefix) {
  const dir = mkdtempSync(join(tmpdir(), `orlesk-e2e-${prefix}-`));
  made.add(dir);
  return dir;
}

/**
 * Starts `orlesk serve` and resolves with its start URL once it printed it. Its sessions' shells
 * get a temporary HOME unless `home` is given, so that no test reads or writes the real one.
 */
export async function startServer({ dataDir = tempDir('data'), home = tempDir('home'), shell } = {}) {
  const env = { ...process.env, HOME: home };
  if (shell) env.SHELL = shell;
  // No display: the host then tells the page to use its own folder picker.
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const proc = spawn(BINARY, ['serve', '--port', '0', '--no-open', '--data-dir', dataDir], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env,
  });
  let stderr = '';
  proc.stderr.on('data', (d) => (stderr += d));
  const startUrl = await new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error(`orlesk serve printed no URL in 15 s: ${stderr}`)), 15_000);
    const lines = createInterface({ input: proc.stdout });
    lines.once('line', (line) => {
      clearTimeout(timer);
      resolvePromise(line.trim());
    });
    proc.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`orlesk serve exited with ${code}: ${stderr}`));
    });
  });
  const url = new URL(startUrl);
  return {
    startUrl,
    pid: proc.pid,
    origin: url.origin,
    port: Number(url.port),
    token: new URLSearchParams(url.hash.slice(1)).get('token'),
    dataDir,
    async stop() {
      if (proc.exitCode !== null || proc.signalCode !== null) return; // ended (also by a signal)
      const exited = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      const timer = setTimeout(() => proc.kill('SIGKILL'), 3000);
      await exited;
      clearTimeout(timer);
    },
  };
}

export const DIST = join(here, '..', 'dist');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.woff': 'font/woff' };

/**
 * Serves the static build (ui/dist, made by scripts/build or `npm run build`) on 127.0.0.1, as
 * any static server would: the page then finds no core and runs in preview mode.
 */
export async function startStaticServer(dir = DIST) {
  if (!existsSync(join(dir, 'index.html'))) throw new Error(`no static build in ${dir}: run npm run build first`);
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = normalize(join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    const file = path === root || path === root + sep ? join(root, 'index.html') : path;
    if (!file.startsWith(root + sep) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, stop: () => new Promise((r) => server.close(r)) };
}

const CHROMIUM = '/usr/bin/chromium';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const chromiumArgs = ({ webgl }) => [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  ...(webgl ? [] : ['--disable-webgl']),
];

/**
 * A fresh chromium profile; close() removes it. Without `webgl` the browser offers no WebGL, so
 * terminals draw with xterm's DOM renderer, whose rows the tests read; with it, chromium's software
 * WebGL is there and terminals draw into a canvas.
 */
export async function launchBrowser({ webgl = false } = {}) {
  const profile = tempDir('profile');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: chromiumArgs({ webgl }),
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * launchBrowser's chromium, started on its own and driven over its debugging port, so that the
 * driver can let go of it while a page works: attached, devtools reports every WebSocket frame
 * to the driver (binary ones in base64), which in a flood costs chromium more than the frames
 * themselves. `away(page, { first, every, check })` lets go, attaches again after `first` ms and
 * then every `every` ms until `check(page)` answers true, and answers the page as seen anew.
 */
export async function launchDetachableBrowser({ webgl = false } = {}) {
  const profile = tempDir('profile');
  const child = spawn(CHROMIUM, [...chromiumArgs({ webgl }), '--window-size=1280,800', '--remote-debugging-port=0',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', `--user-data-dir=${profile}`, 'about:blank'],
  { stdio: 'ignore' });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const portFile = join(profile, 'DevToolsActivePort');
  for (let waited = 0; !(existsSync(portFile) && readFileSync(portFile, 'utf8').includes('\n')); waited += 50) {
    if (waited > 20_000 || child.exitCode !== null) throw new Error('chromium did not open its debugging port');
    await sleep(50);
  }
  const endpoint = `http://127.0.0.1:${readFileSync(portFile, 'utf8').split('\n')[0]}`;
  const initScripts = [];
  const browser = {
    connection: null,
    context: null,
    async connect() {
      this.connection = await chromium.connectOverCDP(endpoint);
      this.context = this.connection.contexts()[0];
      for (const script of initScripts) await this.context.addInitScript(script);
    },
    async addInitScript(script) {
      initScripts.push(script);
      await this.context.addInitScript(script);
    },
    async away(page, { first, every, check }) {
      const url = page.url();
      await this.connection.close();
      await sleep(first);
      for (;;) {
        await this.connect();
        const again = this.context.pages().find((p) => p.url() === url);
        if (!again) throw new Error(`the page ${url} went away`);
        if (await check(again)) return again;
        await this.connection.close();
        await sleep(every);
      }
    },
    async close() {
      await this.connection?.close();
      child.kill();
      await ended;
      rmSync(profile, { recursive: true, force: true });
    },
  };
  await browser.connect();
  return browser;
}

/** Opens the start URL (the page keeps the token of its fragment) and waits for the page to be ready. */
export async function openApp(context, server) {
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  await page.goto(server.startUrl);
  await page.waitForSelector('.topbar');
  page.problems = problems;
  return page;
}

/**
 * Orlesk on the host under test, with a fresh data folder, `home` (a temporary one unless given)
 * and `shell` for its sessions.
 * `open()` answers a freshly loaded page: Playwright's page on `orlesk serve`, or the window's own
 * page, which offers the same methods. Both pages have `problems` (the page's errors) and
 * `writeClipboard(text)`. `stop()` ends Orlesk with SIGTERM, as logout does, and waits for it;
 * `pid` is Orlesk's process.
 */
export async function startApp({ dataDir = tempDir('data'), home = tempDir('home'), shell } = {}) {
  if (HOST === 'window') {
    const env = { HOME: home, ...(shell && { SHELL: shell }) };
    const desktop = await startWindow({ binary: BINARY, dataDir, env, port: await freePort() });
    let loaded = false;
    return {
      pid: desktop.pid,
      dataDir,
      async open() {
        const { page } = desktop;
        if (loaded) await page.reload();
        loaded = true;
        await page.waitForSelector('.topbar');
        page.problems = [];
        return page;
      },
      stop: () => desktop.stop(),
      /** Closes the window as its user would, and waits until Orlesk has ended. */
      close: () => desktop.close(),
    };
  }
  const server = await startServer({ dataDir, home, shell });
  const browser = await launchBrowser();
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  return {
    pid: server.pid,
    dataDir,
    async open() {
      const page = await openApp(browser.context, server);
      page.writeClipboard = (text) => page.evaluate((t) => navigator.clipboard.writeText(t), text);
      return page;
    },
    async stop() {
      await browser.close();
      await server.stop();
    },
  };
}

/** A temp folder `name` for fixture projects and `put(relative path, text)` that writes into it. */
export function fixtureFolder(prefix, name) {
  const root = tempDir(prefix);
  const folder = join(root, name);
  const put = (rel, text) => {
    mkdirSync(dirname(join(folder, rel)), { recursive: true });
    writeFileSync(join(folder, rel), text);
  };
  return { root, folder, put };
}

/** A folder with three projects and one folder that is none. */
export function projectsFixture() {
  const root = tempDir('projects');
  const folder = join(root, 'shop');
  const put = (rel, text) => {
    mkdirSync(dirname(join(folder, rel)), { recursive: true });
    writeFileSync(join(folder, rel), text);
  };
  put('storefront/angular.json', '{"projects":{}}');
  put('storefront/package.json', '{"name":"storefront","scripts":{"start":"ng serve"}}');
  put('api/package.json', '{"name":"api","scripts":{"dev":"node server.js"}}');
  put('engine/Cargo.toml', '[package]\nname = "engine"\nversion = "0.1.0"\n');
  put('notes/todo.txt', 'nothing here\n');
  // One repository for the folder, so the projects show a branch.
  const git = (...args) => spawnSync('git', args, { cwd: folder, encoding: 'utf8' });
  git('init', '-q', '-b', 'main');
  git('-c', 'user.name=e2e', '-c', 'user.email=e2e@example.invalid', 'add', '.');
  git('-c', 'user.name=e2e', '-c', 'user.email=e2e@example.invalid', 'commit', '-q', '-m', 'fixture');
  return { root, folder, remove: () => rmSync(root, { recursive: true, force: true }) };
}

/** Goes to `path` in the page's own folder picker, waits for `entry` (or, without one, an empty listing) and chooses the folder. */
export async function pickInPagePicker(page, path, entry) {
  const picker = page.getByTestId('folder-picker');
  await picker.waitFor();
  await picker.getByTestId('picker-path').fill(path);
  await picker.getByRole('button', { name: 'Go' }).click();
  if (entry) await picker.getByRole('button', { name: entry, exact: true }).waitFor();
  else await picker.locator('.none').waitFor();
  await picker.getByTestId('picker-choose').click();
}

/**
 * A shell for the core's sessions that reports each command's start and end the way shells with
 * integration do: ESC ]133;C BEL when a command line starts running (PS0) and ESC ]133;D;<code>
 * BEL before the next prompt (PROMPT_COMMAND, first, so $? is the command's status).
 */
export function markingShell(dir) {
  const rc = join(dir, 'shellrc');
  writeFileSync(
    rc,
    [
      "PS1='$ '",
      "PS0=$'\\e]133;C\\a'",
      `PROMPT_COMMAND='printf "\\033]133;D;%s\\007" "$?"'`,
      'unset HISTFILE',
      '',
    ].join('\n'),
  );
  const shell = join(dir, 'shell');
  writeFileSync(shell, `#!/bin/sh\nexec /bin/bash --noprofile --rcfile '${rc}' -i\n`, { mode: 0o755 });
  return shell;
}

const SERVER_JS = `const http = require('http');
const port = Number(process.env.PORT || 3000);
const name = require('./package.json').name;
http.createServer((req, res) => res.end(name + ' answers on ' + port)).listen(port, '127.0.0.1', () => {
  console.log(name + ' listening on http://localhost:' + port + '/');
});
`;

/**
 * A folder "lab" of Node projects: alpha and beta (dev scripts serving HTTP on $PORT, default
 * 3000, so both prefer the same port), duo (api.js reports "Compiled successfully" after a
 * moment and stays up; web.js prints a line) and failing (its dev script exits with code 1).
 */
export function labFixture() {
  const root = tempDir('lab');
  const folder = join(root, 'lab');
  const put = (rel, text) => {
    mkdirSync(dirname(join(folder, rel)), { recursive: true });
    writeFileSync(join(folder, rel), text);
  };
  for (const name of ['alpha', 'beta']) {
    put(`${name}/package.json`, JSON.stringify({ name, scripts: { dev: 'node server.js' } }));
    put(`${name}/server.js`, SERVER_JS);
  }
  put('duo/package.json', JSON.stringify({ name: 'duo', scripts: { dev: 'node api.js' } }));
  put('duo/api.js', "setTimeout(() => console.log('api: Compiled successfully'), 1500);\nsetInterval(() => {}, 1000);\n");
  put('duo/web.js', "console.log('web started after api');\nsetInterval(() => {}, 1000);\n");
  put('failing/package.json', JSON.stringify({ name: 'failing', scripts: { dev: 'node -e "process.exit(1)"' } }));
  const shell = markingShell(root);
  return { root, folder, shell, remove: () => rmSync(root, { recursive: true, force: true }) };
}

/** Imports `folder` as a workspace through the welcome view or the row, and closes the summary. */
export async function importFolder(page, folder, entry) {
  const welcome = page.getByRole('button', { name: 'Import a folder of projects' });
  if (await welcome.count()) await welcome.click();
  else await page.getByRole('button', { name: 'Import folder' }).click();
  await pickInPagePicker(page, folder, entry);
  await page.getByTestId('scan-summary').getByRole('button', { name: 'Done' }).click();
  await page.getByTestId('scan-summary').waitFor({ state: 'detached' });
}

/** The text the terminal of `sessionId` shows (its rendered rows, one line each). */
export function terminalText(page, sessionId) {
  return page
    .locator(`[data-testid=terminal][data-session="${sessionId}"] .xterm-rows`)
    .evaluate((rows) => [...rows.children].map((r) => r.textContent).join('\n'));
}

/** Waits until the terminal of `sessionId` shows text matching `pattern`. */
export async function waitForTerminal(page, sessionId, pattern, timeout = 30_000) {
  const deadline = Date.now() + timeout;
  let text = '';
  while (Date.now() < deadline) {
    text = await terminalText(page, sessionId).catch(() => '');
    if (pattern.test(text.replace(/\u00a0/g, ' '))) return text;
    await new Promise((r) => setTimeout(r, 150));
  }
  throw new Error(`terminal ${sessionId} never showed ${pattern}; it shows:\n${text}`);
}

/** A port on 127.0.0.1 that was free a moment ago. */
export function freePort() {
  return new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

/** GET http://127.0.0.1:port/ and resolve with the body, or null when nothing answers. */
export async function httpGet(port) {
  const { get } = await import('node:http');
  return new Promise((resolvePromise) => {
    const req = get({ host: '127.0.0.1', port, path: '/', timeout: 3000 }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolvePromise(body));
    });
    req.on('error', () => resolvePromise(null));
    req.on('timeout', () => {
      req.destroy();
      resolvePromise(null);
    });
  });
}

/** Polls `check` until it returns a truthy value. */
export async function eventually(check, { timeout = 30_000, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what} did not hold within ${timeout} ms (last: ${JSON.stringify(last)})`);
}

/**
 * A folder "workbench" of twelve Node projects (more terminal tabs than a strip of 1366 pixels
 * shows), each its own git repository: gateway serves HTTP
 * on $PORT, mailer's dev script exits with code 1, docs has a README, a changelog, a .env file and
 * a Storybook script whose program is not installed; the others idle. Runs use a marking shell.
 */
export function workbenchFixture() {
  const { root, folder, put } = fixtureFolder('workbench', 'workbench');
  const idle = 'node -e "setInterval(() => {}, 1000)"';
  const names = [
    'accounts-service', 'billing-service', 'catalog-service', 'docs', 'gateway', 'inventory-service', 'mailer',
    'orders-service', 'payments-service', 'search-indexer', 'shipping-service', 'users-service',
  ];
  for (const name of names) {
    const scripts = { dev: name === 'gateway' ? 'node server.js' : name === 'mailer' ? 'node -e "process.exit(1)"' : idle };
    if (name === 'docs') scripts.storybook = 'storybook dev -p 6106';
    put(`${name}/package.json`, JSON.stringify({ name, scripts }));
  }
  put('gateway/server.js', SERVER_JS);
  put('docs/README.md', '# Docs\n\nThe [handbook](https://example.com/handbook) of the workbench.\n\n```sh\nnpm run dev\n```\n');
  put('docs/CHANGELOG.md', '# Changes\n\n- 1.0: first release\n');
  put('docs/.env', 'PORT=3000\nAPI_URL=http://localhost:3000\n');
  for (const name of names) {
    const git = (...args) => spawnSync('git', ['-c', 'user.name=e2e', '-c', 'user.email=e2e@example.invalid', ...args], { cwd: join(folder, name) });
    git('init', '-q', '-b', 'main');
    git('add', '.');
    git('commit', '-q', '-m', 'fixture');
  }
  const shell = markingShell(root);
  return { root, folder, shell, names, remove: () => rmSync(root, { recursive: true, force: true }) };
}

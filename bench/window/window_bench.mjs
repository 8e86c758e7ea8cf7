// See ./run. First paint: Orlesk started as a user starts it (`orlesk`, which hands over to the
// window program) and the bare WebKitGTK window (bare_window.c, compiled into a temporary
// folder), one after the other in each round, each printing its own first paint measured from
// its process start. Then memory: the window is started by WebKitWebDriver (which adds its own
// launch to the window's time, so that figure is an upper bound); chromium is started directly
// with --app and read through its DevTools port.
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { BINARY, tempDir, startServer, eventually, freePort } from '../../ui/e2e/helpers.mjs';

// playwright-core is the front end's package.
const { chromium } = createRequire(new URL('../../ui/package.json', import.meta.url))('playwright-core');

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const PAINT_RUNS = Number(process.env.BENCH_PAINT_RUNS ?? 7);
const SETTLE_MS = 3000;
const WELCOME = 'Welcome to Orlesk';

/** Resident memory of `roots` and all their descendants, in MiB: summed RSS and PSS. */
function treeMemory(roots) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parent.get(p)) if (roots.includes(p)) return true;
    return false;
  };
  let rss = 0;
  let pss = 0;
  let count = 0;
  for (const pid of parent.keys()) {
    if (!inTree(pid)) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      count++;
    } catch {}
  }
  return { rss: rss / 1024, pss: pss / 1024, processes: count };
}

/** An environment whose home and XDG folders are in `home`, so that WebKit keeps nothing in the real ones. */
function privateEnv(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
  };
}

/**
 * Starts `program` (with `env` added), waits for its "first paint N ms" line and its end;
 * answers N and the frame path the line names, if any.
 */
function firstPaint(program, args, env = {}) {
  const home = tempDir('home');
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'], env: { ...privateEnv(home), ...env } });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error(`${program} reported no first paint in 60 s`));
    }, 60_000);
    child.on('exit', () => {
      clearTimeout(timer);
      const match = /^first paint ([\d.]+) ms[^\n]*?(?:\(frames: ([^)]*)\))?$/m.exec(out);
      if (match) resolve({ ms: Number(match[1]), frames: match[2] });
      else reject(new Error(`${program} ended without reporting its first paint: ${out}`));
    });
  });
}

/** The bare window, compiled from bare_window.c into a temporary folder. */
function buildBareWindow() {
  const dir = tempDir('bare');
  const program = join(dir, 'bare_window');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O2', '-o', program, new URL('./bare_window.c', import.meta.url).pathname, ...flags], { stdio: 'inherit' });
  return program;
}

// ORLESK_BEFORE: another build of orlesk (another branch's, say), run in the same rounds.
// The window chooses how WebKit hands it frames (shared memory where no GPU exists, see
// src/hosts/webview/frame_path.hpp) and names the choice in its report; the bare window runs
// twice a round: on the same frame path (the anchor of the goal) and with WebKit's defaults.
const SHARED_MEMORY = { WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
async function firstPaints() {
  const bare = buildBareWindow();
  const contenders = [['Orlesk window (orlesk)', BINARY]];
  if (process.env.ORLESK_BEFORE) contenders.push(['ORLESK_BEFORE', process.env.ORLESK_BEFORE]);
  const SAME = 'bare window, same frames';
  const DEFAULT = "bare window, WebKit's own";
  const figures = new Map([...contenders.map(([name]) => [name, []]), [SAME, []], [DEFAULT, []]]);
  let frames;
  for (let i = 0; i < PAINT_RUNS; i++) {
    for (const [name, program] of contenders) {
      const paint = await firstPaint(program, ['--report-first-paint', '--data-dir', join(tempDir('data'), 'orlesk')]);
      if (name === contenders[0][0]) frames = paint.frames;
      figures.get(name).push(paint.ms);
    }
    const same = frames === 'shared memory' && !process.env.WEBKIT_DISABLE_DMABUF_RENDERER ? SHARED_MEMORY : {};
    figures.get(SAME).push((await firstPaint(bare, [], same)).ms);
    figures.get(DEFAULT).push((await firstPaint(bare, [])).ms);
  }
  const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`first paint, process start to the painted first view (median of ${PAINT_RUNS}, load ${load}):`);
  console.log(`  Orlesk's frames: ${frames ?? 'not named'}`);
  const anchor = median(figures.get(SAME));
  const own = median(figures.get(DEFAULT));
  for (const [name, runs] of figures) {
    const ratio = `${(median(runs) / anchor).toFixed(2)}x`;
    const ratioOwn = `${(median(runs) / own).toFixed(2)}x`;
    console.log(`  ${name.padEnd(26)} ${median(runs).toFixed(0).padStart(5)} ms  ${ratio.padStart(6)} ${ratioOwn.padStart(6)}   runs ${runs.map((x) => x.toFixed(0)).join(' ')}`);
  }
  console.log('  (ratios: to the bare window on the same frames, the anchor; to the bare window with WebKit\'s own)');
  console.log('  (goal: Orlesk <= 1.3x the bare window)');
}

async function wd(base, method, path, body) {
  const res = await fetch(`${base}${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json();
  if (json.value?.error) throw new Error(json.value.message);
  return json.value;
}

async function windowRun() {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', env: privateEnv(tempDir('home')) });
  try {
    await eventually(() => fetch(`${base}/status`).then((r) => r.ok, () => false), { timeout: 10_000, what: 'driver' });
    const t0 = performance.now();
    const { sessionId } = await wd(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation', '--data-dir', tempDir('bench')] } } },
    });
    await poll(
      () => wd(base, 'POST', `/session/${sessionId}/execute/sync`, { script: 'return document.body.innerText', args: [] }).then((t) => t.includes(WELCOME)),
      'the welcome view',
    );
    const paint = performance.now() - t0;
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const memory = treeMemory(childrenOf(driver.pid));
    await wd(base, 'DELETE', `/session/${sessionId}`).catch(() => {});
    return { paint, ...memory };
  } finally {
    driver.kill();
  }
}

/** The direct children of `pid` (the window program under the driver). */
function childrenOf(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) out.push(Number(name));
    } catch {}
  }
  return out;
}

async function chromiumRun() {
  const t0 = performance.now();
  const server = await startServer({ dataDir: tempDir('bench') });
  const port = await freePort();
  const browser = spawn(
    '/usr/bin/chromium',
    [`--app=${server.startUrl}`, `--user-data-dir=${tempDir('profile')}`, `--remote-debugging-port=${port}`,
     '--no-first-run', '--no-default-browser-check', '--disable-sync', '--disable-background-networking',
     '--disable-component-update', '--no-sandbox', '--window-size=1366,768'],
    { stdio: 'ignore' },
  );
  try {
    const cdp = await poll(() => chromium.connectOverCDP(`http://127.0.0.1:${port}`).catch(() => null), 'chromium');
    await poll(
      async () => {
        for (const context of cdp.contexts()) {
          for (const page of context.pages()) {
            if (await page.evaluate((w) => document.body?.innerText.includes(w), WELCOME).catch(() => false)) return true;
          }
        }
        return false;
      },
      'the welcome view',
    );
    const paint = performance.now() - t0;
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const memory = treeMemory([browser.pid, server.pid]);
    await cdp.close().catch(() => {});
    return { paint, ...memory };
  } finally {
    browser.kill();
    await server.stop?.();
  }
}

/** Polls `check` every few milliseconds until it answers something truthy. */
async function poll(check, what, timeout = 30_000) {
  const deadline = performance.now() + timeout;
  while (performance.now() < deadline) {
    const value = await check();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`${what} did not come within ${timeout} ms`);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
await firstPaints();
if (process.argv.includes('--paint-only')) process.exit(0);
console.log('memory, a few seconds after start; time until the welcome view is in the DOM:');
for (const [name, once] of [['window (WebKitGTK)', windowRun], ['serve + chromium --app', chromiumRun]]) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await once());
  const m = (k) => median(runs.map((r) => r[k]));
  console.log(
    `${name.padEnd(24)} first paint ${m('paint').toFixed(0).padStart(5)} ms   ` +
      `RSS ${m('rss').toFixed(0).padStart(4)} MiB   PSS ${m('pss').toFixed(0).padStart(4)} MiB   (${m('processes')} processes)`,
  );
}
process.exit(0);

// The big-workspace benchmark (see run). Every figure is printed beside its goal in square
// brackets; the load average is printed with each block, since the machine may be shared.
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { startServer, launchBrowser, openApp, importFolder, markingShell, tempDir } from '../../ui/e2e/helpers.mjs';

const SIZES = (process.env.WORKSPACE_SIZES ?? '50,500').split(',').map(Number);
/** Projects that print while the shell is measured, and how fast each prints. */
const PRINTERS = 30;
const LINES_PER_SECOND = 50;
const KEYSTROKES = 25;
/** Reloads per size; the reload figures are their median (one reload swings with the load). */
const RELOADS = Number(process.env.WORKSPACE_RELOADS ?? 5);
/** WORKSPACE_RUNNING=0 measures the list only (the 30 printing projects take minutes per size). */
const MEASURE_RUNNING = process.env.WORKSPACE_RUNNING !== '0';

const load = () => `load average ${loadavg().map((x) => x.toFixed(2)).join(', ')}`;
const ms = (x) => (x === null || x === undefined ? 'n/a' : `${Math.round(x)} ms`);
const mib = (n) => `${(n / 1024 / 1024).toFixed(1)} MiB`;
const pad = (n) => String(n).padStart(3, '0');
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : null;
};

/**
 * `count` projects in `root/ws`, each its own git repository with one commit: the first
 * PRINTERS are Rust projects (their start command is "cargo run"), the others Node projects.
 * A stand-in `cargo` on the sessions' PATH prints LINES_PER_SECOND short lines a second.
 */
function makeWorkspace(root, count) {
  const folder = join(root, 'ws');
  const bin = join(root, 'bin');
  mkdirSync(folder, { recursive: true });
  mkdirSync(bin, { recursive: true });
  const cargo = join(bin, 'cargo');
  const batch = LINES_PER_SECOND / 10;
  writeFileSync(
    cargo,
    `#!/usr/bin/perl\n$| = 1; my $n = 0;\nwhile (1) { for (1..${batch}) { printf "tick %06d the quick brown fox\\n", $n++ } select(undef, undef, undef, 0.1) }\n`,
  );
  chmodSync(cargo, 0o755);
  const script = `
set -e
cd '${folder}'
for i in $(seq 0 ${count - 1}); do
  n=$(printf %03d $i)
  if [ $i -lt ${PRINTERS} ]; then d=tick-$n; mkdir $d; printf '[package]\\nname = "%s"\\nversion = "0.1.0"\\n' $d > $d/Cargo.toml
  else d=svc-$n; mkdir $d; printf '{"name":"%s","scripts":{"dev":"node index.js"}}\\n' $d > $d/package.json; fi
  git -C $d init -q -b main
  git -C $d -c user.name=bench -c user.email=bench@example.invalid add .
  git -C $d -c user.name=bench -c user.email=bench@example.invalid commit -q -m init
done`;
  const r = spawnSync('bash', ['-c', script], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`could not make the workspace: ${r.stderr}`);
  return { folder, bin };
}

/** Every repository moves to a branch of its own name, so a fresh git read differs from the stored one. */
function switchAllBranches(folder) {
  const r = spawnSync('bash', ['-c', `cd '${folder}' && for d in */; do git -C "$d" checkout -q -b "moved-\${d%/}"; done`], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(r.stderr);
}

async function heapUsed(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return heap.usedSize;
}

/** Animation-frame intervals over `duration` ms. */
function frames(page, duration) {
  return page.evaluate((d) => new Promise((resolve) => {
    const out = [];
    const start = performance.now();
    let last = start;
    const tick = (now) => {
      out.push(now - last);
      last = now;
      if (now - start < d) requestAnimationFrame(tick);
      else resolve(out);
    };
    requestAnimationFrame(tick);
  }), duration);
}

/** Runs `act` in the page and answers the time until the next frame after it has been painted. */
const untilPainted = (page, act) =>
  page.evaluate(`(async () => {
    const t0 = performance.now();
    ${act}
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  })()`);

async function measureList(browser, size) {
  const root = tempDir(`workspace-${size}`);
  const { folder, bin } = makeWorkspace(root, size);
  // The sessions find the stand-in cargo first on their PATH.
  const path = process.env.PATH;
  process.env.PATH = `${bin}:${path}`;
  const server = await startServer({ shell: markingShell(root) }).finally(() => (process.env.PATH = path));
  const out = { size };
  try {
    const page = await openApp(browser.context, server);
    await importFolder(page, folder, 'svc-049');
    await page.getByTestId('project-row').first().waitFor();
    switchAllBranches(folder);

    // Reload: the first row, and every project's git state read and shown (the median of
    // RELOADS; the stored states stay as imported, so every reload reads the moved branches).
    const reloads = [];
    for (let i = 0; i < RELOADS; i++) {
      await page.reload();
      await page.waitForFunction(() => window.__marks?.gitDone, null, { timeout: 300_000, polling: 200 });
      reloads.push(await page.evaluate(() => window.__marks));
    }
    out.firstRow = quantile(reloads.map((m) => m.firstRow), 0.5);
    out.allGit = quantile(reloads.map((m) => m.gitDone), 0.5);
    out.allGitRange = reloads.map((m) => Math.round(m.gitDone)).join('/');
    // The last project shows the branch its repository moved to.
    const last = `svc-${pad(size - 1)}`;
    await page.getByLabel('Filter projects').fill(last);
    await page.getByTestId('project-row').filter({ hasText: `moved-${last}` }).waitFor();
    await page.getByLabel('Filter projects').fill('');
    await page.waitForTimeout(500);
    out.dom = await page.evaluate(() => document.getElementsByTagName('*').length);

    // Clearing a filter that kept one project.
    const clears = [];
    for (let i = 0; i < 3; i++) {
      await page.getByLabel('Filter projects').fill('svc-042');
      await page.waitForTimeout(300);
      clears.push(await untilPainted(page, `
        const input = document.querySelector('[aria-label="Filter projects"]');
        input.value = '';
        input.dispatchEvent(new Event('input', { bubbles: true }));`));
    }
    out.filterClear = quantile(clears, 0.5);

    // Opening the palette (every entry of the active workspace, empty query).
    const opens = [];
    for (let i = 0; i < 3; i++) {
      opens.push(await untilPainted(page, `document.querySelector('[data-testid=open-palette]').click();`));
      out.paletteEntries = await page.evaluate(() => document.querySelector('[data-testid=palette] [role=status]')?.textContent);
      await page.keyboard.press('Escape');
      await page.getByTestId('palette').waitFor({ state: 'detached' });
      await page.waitForTimeout(300);
    }
    out.paletteOpen = quantile(opens, 0.5);

    // Scrolling the list: three rows a frame for 256 frames, back to the top at the end.
    const scroll = await page.evaluate(() => new Promise((resolve) => {
      const list = document.querySelector('[data-testid=project-section] .scroll');
      const head = document.querySelector('[data-testid=project-section] h1');
      const filter = document.querySelector('[aria-label="Filter projects"]');
      const out = [];
      let last = performance.now();
      let left = 256;
      let headerStayed = true;
      const at = (el) => el.getBoundingClientRect().top;
      const [headTop, filterTop] = [at(head), at(filter)];
      const tick = (now) => {
        out.push(now - last);
        last = now;
        if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) list.scrollTop = 0;
        else list.scrollTop += 111;
        if (at(head) !== headTop || at(filter) !== filterTop) headerStayed = false;
        if (--left > 0) requestAnimationFrame(tick);
        else resolve({ intervals: out.slice(1), headerStayed });
      };
      requestAnimationFrame(tick);
    }));
    out.scrollFrames = scroll.intervals.length;
    out.scrollOver50 = scroll.intervals.filter((i) => i > 50).length;
    out.headerStayed = scroll.headerStayed;
    await page.evaluate(() => (document.querySelector('[data-testid=project-section] .scroll').scrollTop = 0));

    out.heap = await heapUsed(page);
    out.problems = page.problems.slice(0, 3);
    try {
      out.running = MEASURE_RUNNING ? await measureRunning(page) : { error: 'WORKSPACE_RUNNING=0', load: load() };
    } catch (error) {
      out.running = { error: String(error).split('\n')[0], load: load() };
    }
    await page.close();
  } finally {
    await server.stop();
    rmSync(root, { recursive: true, force: true });
  }
  return out;

  /** Echo latency in a visible shell and frames over 100 ms, idle and with PRINTERS projects printing. */
  async function measureRunning(page) {
    const shell = `svc-${pad(PRINTERS)}`;
    const filter = page.getByLabel('Filter projects');
    await filter.fill(shell);
    await page.getByRole('button', { name: `Open terminal for ${shell}` }).click();
    const screen = page.locator('.pane.front [data-testid=terminal] .xterm-rows');
    await screen.waitFor();
    await page.waitForFunction(() => document.querySelector('.pane.front [data-testid=terminal] .xterm-rows')?.textContent.includes('$'));
    const idle = { echo: await echo(page), frames: await frames(page, 8000) };

    // Start the printers one by one, as a user would from the list.
    const started = Date.now();
    for (let i = 0; i < PRINTERS; i++) {
      await filter.fill(`tick-${pad(i)}`);
      // Generous: while earlier printers run, a busy page answers slowly.
      await page.getByRole('button', { name: `Start tick-${pad(i)}` }).click({ timeout: 180_000 });
    }
    await filter.fill('');
    await page.getByRole('tab', { name: 'Running' }).click();
    await page.waitForFunction((n) => Number(document.querySelector('[data-testid=project-section] table')?.getAttribute('aria-rowcount')) === n + 1, PRINTERS, { timeout: 120_000, polling: 100 });
    const startSeconds = (Date.now() - started) / 1000;
    await page.getByRole('tab', { name: 'All' }).click();
    // Back to the shell: its tab in front.
    await filter.fill(shell);
    await page.getByRole('button', { name: `Open terminal for ${shell}` }).click({ timeout: 180_000 });
    await page.waitForTimeout(2000);
    const busy = { echo: await echo(page), frames: await frames(page, 8000) };
    const heapRunning = await heapUsed(page);
    await filter.fill('');
    await page.getByRole('button', { name: 'Stop all' }).click();
    await page.waitForFunction(() => !document.querySelector('[data-testid=batch-progress]'), null, { timeout: 120_000 });
    return { idle, busy, startSeconds, heapRunning, load: load() };
  }
}

/** Types KEYSTROKES letters into the front terminal, one at a time, timing each until it is drawn. */
async function echo(page) {
  const samples = [];
  await page.locator('.pane.front [data-testid=terminal] .xterm-screen').click();
  let typed = '';
  for (let i = 0; i < KEYSTROKES; i++) {
    const ch = String.fromCharCode(97 + (i % 26));
    typed += ch;
    await page.evaluate((expected) => {
      const rows = document.querySelector('.pane.front [data-testid=terminal] .xterm-rows');
      window.__echo = new Promise((resolve) => {
        const seen = () => rows.textContent.replace(/\u00a0/g, ' ').includes(expected);
        const observer = new MutationObserver(() => {
          if (!seen()) return;
          observer.disconnect();
          resolve(performance.now() - window.__keyAt);
        });
        observer.observe(rows, { childList: true, subtree: true, characterData: true });
        setTimeout(() => { observer.disconnect(); resolve(null); }, 30_000);
      });
    }, `$ ${typed}`);
    await page.keyboard.press(ch);
    samples.push(await page.evaluate(() => window.__echo));
    await page.waitForTimeout(120);
  }
  await page.keyboard.press('Control+U');
  return samples.filter((x) => x !== null);
}

const browser = await launchBrowser();
await browser.context.addInitScript(() => {
  // When the first project row and every git state are on screen, and when a key went down.
  const marks = (window.__marks = {});
  const tick = () => {
    const now = performance.now();
    if (!marks.firstRow && document.querySelector('[data-testid=project-row]')) marks.firstRow = now;
    if (marks.firstRow && !marks.gitDone && document.querySelector('[data-testid=project-section][data-git-pending="0"]')) marks.gitDone = now;
    if (!marks.gitDone) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  document.addEventListener('keydown', () => (window.__keyAt = performance.now()), true);
});
const results = [];
try {
  for (const size of SIZES) {
    console.error(`measuring ${size} projects…`);
    results.push(await measureList(browser, size));
  }
} finally {
  await browser.close();
}

const [small, big] = [results[0], results[results.length - 1]];
const ratio = (a, b) => (a && b ? `${(b / a).toFixed(2)}×` : 'n/a');
const row = (label, f, fmt, goal) => {
  const cells = results.map((r) => `${fmt(f(r))}`.padStart(12)).join(' ');
  console.log(`${label.padEnd(38)} ${cells}   [${results.length > 1 ? ratio(f(small), f(big)) : ''}${goal ? `; goal: ${goal}` : ''}]`);
};
console.log(`--- big workspaces through the page  [${load()}]`);
console.log(`${''.padEnd(38)} ${results.map((r) => `${r.size} projects`.padStart(12)).join(' ')}`);
row(`reload -> first row (median of ${RELOADS})`, (r) => r.firstRow, ms, 'within 1.5×');
row(`reload -> all git states shown (median)`, (r) => r.allGit, ms, 'within 1.5×');
row('DOM elements', (r) => r.dom, String, 'within 1.5×');
row('clearing the filter', (r) => r.filterClear, ms, 'within 1.5×');
row('opening the palette', (r) => r.paletteOpen, ms, 'within 1.5×');
row('scroll frames over 50 ms (of 255)', (r) => r.scrollOver50, String, 'within 1.5×');
row('JS heap after GC, nothing running', (r) => r.heap, mib, 'within 2×');
console.log(`all git states shown, each reload: ${results.map((r) => `${r.allGitRange} ms`).join(' / ')}`);
console.log(`palette entries: ${results.map((r) => r.paletteEntries).join(' / ')}; header and filter stayed in place while scrolling: ${results.map((r) => r.headerStayed).join(' / ')}`);
for (const r of results) {
  if (r.running.error) {
    console.log(`--- ${r.size} projects, ${PRINTERS} printing: not measured (${r.running.error})  [${r.running.load}]`);
    continue;
  }
  const { idle, busy } = r.running;
  const over = (xs) => xs.filter((i) => i > 100).length;
  console.log(`--- ${r.size} projects, ${PRINTERS} of them printing ${LINES_PER_SECOND} lines/s each, a shell visible  [${r.running.load}]`);
  console.log(`echo of a keystroke, median / p95: idle ${ms(quantile(idle.echo, 0.5))} / ${ms(quantile(idle.echo, 0.95))}, running ${ms(quantile(busy.echo, 0.5))} / ${ms(quantile(busy.echo, 0.95))}  [p95 ${ratio(quantile(idle.echo, 0.95), quantile(busy.echo, 0.95))} of idle; goal: within 2×]`);
  console.log(`frames over 100 ms in 8 s: idle ${over(idle.frames)}, running ${over(busy.frames)}  [worst ${ms(Math.max(...busy.frames))}; goal: no more than idle]`);
  console.log(`${PRINTERS} Starts until all show Running: ${r.running.startSeconds.toFixed(1)} s; JS heap while they run: ${mib(r.running.heapRunning)}`);
  if (r.problems.length) console.log('page problems:', r.problems);
}

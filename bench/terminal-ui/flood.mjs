// The flood benchmark (see run). For each size: one session prints numbered lines as fast as it
// can into its visible terminal. Prints the time until the last line is on screen, animation-frame
// intervals meanwhile, the JS heap after GC, what arrived over the socket, and for reference how
// long the same output takes through a pseudo terminal with nothing drawing it.
import { spawnSync } from 'node:child_process';
import { startServer, launchBrowser, openApp, labFixture, importFolder, waitForTerminal } from '../../ui/e2e/helpers.mjs';

const SIZES = (process.env.FLOOD_MB ?? '20,50').split(',').map(Number);
const STALL_MS = 15_000;

const commandFor = (bytes) =>
  `seq -f 'flood %09g 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ' 1 ${Math.floor(bytes / 81)}; echo END-OF-$((1+1))FLOOD`;

function reference(command) {
  const started = process.hrtime.bigint();
  const r = spawnSync('script', ['-qfc', command, '/dev/null'], { stdio: ['ignore', 'ignore', 'ignore'] });
  return r.status === 0 ? Number(process.hrtime.bigint() - started) / 1e6 : null;
}

async function flood(browser, fixture, megabytes) {
  const bytes = megabytes * 1e6;
  const command = commandFor(bytes);
  const server = await startServer({ shell: fixture.shell });
  const page = await openApp(browser.context, server);
  try {
    await importFolder(page, fixture.folder, 'alpha');
    await page.getByRole('button', { name: 'Open terminal for alpha' }).click();
    await waitForTerminal(page, 'alpha', /\$/);
    await page.locator('[data-testid=terminal][data-session="alpha"] .xterm-screen').click();
    await page.keyboard.type(command);
    await page.evaluate(() => {
      const state = (window.__flood = { intervals: [], start: 0, end: 0 });
      let last = performance.now();
      const rows = document.querySelector('[data-testid=terminal][data-session="alpha"] .xterm-rows');
      const frame = (now) => {
        state.intervals.push(now - last);
        last = now;
        if (!state.end && (rows.textContent.includes('END-OF-2FLOOD') || window.__tail?.includes('END-OF-2FLOOD'))) state.end = performance.now();
        else requestAnimationFrame(frame);
      };
      state.start = performance.now();
      window.__received = 0;
      window.__closes = 0;
      requestAnimationFrame(frame);
    });
    await page.keyboard.press('Enter');
    // FLOOD_HIDDEN=1: the dock is minimised, so nothing is drawn (tells transport from drawing).
    if (process.env.FLOOD_HIDDEN) await page.getByRole('button', { name: 'Minimize terminal' }).click();
    // Wait for the end marker, or give up once nothing more arrives for a while.
    let seen = -1;
    let since = Date.now();
    for (;;) {
      const { end, received } = await page.evaluate(() => ({ end: window.__flood.end, received: window.__received }));
      if (end > 0) break;
      if (received !== seen) {
        seen = received;
        since = Date.now();
      } else if (Date.now() - since > STALL_MS) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    const result = await page.evaluate(() => ({ ...window.__flood, received: window.__received, closes: window.__closes }));
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    const heap = await cdp.send('Runtime.getHeapUsage');
    const sorted = [...result.intervals].sort((a, b) => a - b);
    const mib = (n) => `${(n / 1024 / 1024).toFixed(1)} MiB`;
    console.log(`--- ${megabytes} MB of output into one ${process.env.FLOOD_HIDDEN ? "terminal of a minimised dock" : "visible terminal"}`);
    if (result.end) console.log(`time until the last line is on screen: ${((result.end - result.start) / 1000).toFixed(1)} s`);
    else console.log(`the last line never arrived: the socket was closed ${result.closes} time(s) after ${mib(result.received)} of messages`);
    console.log(`received over the socket: ${mib(result.received)} of messages`);
    console.log(`animation frames: ${sorted.length}, interval median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms, over 100 ms: ${sorted.filter((i) => i > 100).length}`);
    console.log(`JS heap after GC: ${mib(heap.usedSize)} used of ${mib(heap.totalSize)}`);
    const pty = reference(command);
    console.log(`reference, the same output through a pseudo terminal nobody draws: ${pty === null ? 'n/a' : (pty / 1000).toFixed(1) + ' s'}`);
    if (page.problems.length) console.log('page problems:', page.problems.slice(0, 5));
  } finally {
    await page.close();
    await server.stop();
  }
}

const fixture = labFixture();
const browser = await launchBrowser();
// Counts what arrives over the page's sockets and how often one closes.
await browser.context.addInitScript(() => {
  window.__received = 0;
  window.__closes = 0;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (ev) => {
        const text = String(ev.data);
        window.__received += text.length;
        window.__tail = text.slice(-200);
      });
      this.addEventListener('close', () => window.__closes++);
    }
  };
});
try {
  for (const size of SIZES) await flood(browser, fixture, size);
} finally {
  await browser.close();
  fixture.remove();
}

// The flood benchmark (see run). Prints the figures and, for reference, how long the same output
// takes through a pseudo terminal with nothing drawing it (`script` writing to /dev/null).
import { spawnSync } from 'node:child_process';
import { startServer, launchBrowser, openApp, labFixture, importFolder, waitForTerminal } from '../../ui/e2e/helpers.mjs';

const BYTES = Number(process.env.FLOOD_BYTES ?? 50_000_000);
const LINE = 'flood line 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const COMMAND = `yes '${LINE}' | head -c ${BYTES}; echo END-OF-$((1+1))FLOOD`;

function reference() {
  const started = process.hrtime.bigint();
  const r = spawnSync('script', ['-qfc', COMMAND, '/dev/null'], { stdio: ['ignore', 'ignore', 'ignore'] });
  return r.status === 0 ? Number(process.hrtime.bigint() - started) / 1e6 : null;
}

const fixture = labFixture();
const server = await startServer({ shell: fixture.shell });
const browser = await launchBrowser();
try {
  const page = await openApp(browser.context, server);
  await importFolder(page, fixture.folder, 'alpha');
  await page.getByRole('button', { name: 'Open terminal for alpha' }).click();
  await waitForTerminal(page, 'alpha', /\$/);
  await page.locator('[data-testid=terminal][data-session="alpha"] .xterm-screen').click();
  await page.keyboard.type(COMMAND);

  // Frame intervals and the moment the end marker is drawn, measured in the page.
  await page.evaluate(() => {
    const state = (window.__flood = { intervals: [], start: 0, end: 0 });
    let last = performance.now();
    const rows = document.querySelector('[data-testid=terminal][data-session="alpha"] .xterm-rows');
    const frame = (now) => {
      state.intervals.push(now - last);
      last = now;
      if (!state.end && rows.textContent.includes('END-OF-2FLOOD')) state.end = performance.now();
      else requestAnimationFrame(frame);
    };
    state.start = performance.now();
    requestAnimationFrame(frame);
  });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__flood.end > 0, null, { timeout: 15 * 60_000, polling: 1000 });
  const { intervals, start, end } = await page.evaluate(() => window.__flood);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const sorted = [...intervals].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const over100 = intervals.filter((i) => i > 100).length;
  const pty = reference();
  const mb = (n) => `${(n / 1024 / 1024).toFixed(1)} MiB`;
  console.log(`output: ${(BYTES / 1e6).toFixed(0)} MB through orlesk serve into one visible terminal`);
  console.log(`time until the last byte is on screen: ${((end - start) / 1000).toFixed(1)} s`);
  console.log(`animation frames: ${intervals.length}, interval median ${median.toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms, over 100 ms: ${over100}`);
  console.log(`JS heap after GC: ${mb(heap.usedSize)} used of ${mb(heap.totalSize)}`);
  console.log(`reference, same output through a pseudo terminal nobody draws (script > /dev/null): ${pty === null ? 'n/a' : (pty / 1000).toFixed(1) + ' s'}`);
  if (page.problems.length) console.log('page problems:', page.problems);
} finally {
  await browser.close();
  await server.stop();
  fixture.remove();
}

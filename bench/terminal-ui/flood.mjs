// The flood benchmark (see run). For each renderer and size: one session prints numbered lines as
// fast as it can into its visible terminal. Prints the time until the last line is on screen,
// animation-frame intervals meanwhile, the JS heap after GC, what arrived over the socket, and for
// reference how long the same output takes through a pseudo terminal with nothing drawing it and
// how xterm.js alone draws it in the same browser (a page that loads only xterm.js and writes the
// same text in 64 KiB chunks as its write callbacks free room), and how long chromium takes only to
// receive as many bytes from a bare WebSocket server (the floor of any socket transport). Then the
// first load of the page with a workspace of 12 projects: what it transfers.
// While the output flows (and while chromium receives the bare server's bytes) the driver lets go
// of chromium and looks again only now and then: attached, devtools would copy every socket frame
// to the driver, which costs more than the frames themselves and is no part of what a user runs.
// FLOOD_PROFILE and FLOOD_TRACE stay attached.
// Figures in square brackets stand beside their goals.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { startServer, launchBrowser, launchDetachableBrowser, openApp, labFixture, importFolder, waitForTerminal, tempDir } from '../../ui/e2e/helpers.mjs';

// The WebSocket server of the front end's dependencies.
const { WebSocketServer } = createRequire(new URL('../../ui/package.json', import.meta.url))('ws');

const SIZES = (process.env.FLOOD_MB ?? '20,50').split(',').map(Number);
// dom: chromium without WebGL, so xterm draws with its DOM renderer; webgl: chromium's WebGL
// (software rendering on a machine without a GPU), where the terminal draws with whatever the
// automatic renderer choice takes (printed).
const RENDERERS = (process.env.FLOOD_RENDERERS ?? 'dom,webgl').split(',');
const STALL_MS = 15_000;
const OUTPUT_CAP_MIB = 8;

const LINE_TAIL = ' 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const commandFor = (bytes) =>
  `seq -f 'flood %09g${LINE_TAIL}' 1 ${Math.floor(bytes / 81)}; echo END-OF-$((1+1))FLOOD`;
const XTERM = fileURLToPath(new URL('../../ui/node_modules/@xterm/xterm', import.meta.url));

const load = () => `load average ${loadavg().map((x) => x.toFixed(2)).join(', ')}`;
const mib = (n) => `${(n / 1024 / 1024).toFixed(1)} MiB`;

function reference(command) {
  const started = process.hrtime.bigint();
  const r = spawnSync('script', ['-qfc', command, '/dev/null'], { stdio: ['ignore', 'ignore', 'ignore'] });
  return r.status === 0 ? Number(process.hrtime.bigint() - started) / 1e6 : null;
}

async function heapUsed(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return heap;
}

async function flood(browser, fixture, megabytes, renderer) {
  const bytes = megabytes * 1e6;
  const command = commandFor(bytes);
  const server = await startServer({ shell: fixture.shell });
  let page = await openApp(browser.context, server);
  try {
    await importFolder(page, fixture.folder, 'alpha');
    await page.getByRole('button', { name: 'Open terminal for alpha' }).click();
    // The dock's one terminal; its session id is the project's, named with its workspace.
    await page.getByTestId('terminal').waitFor();
    const session = await page.getByTestId('terminal').getAttribute('data-session');
    const terminalOf = (p) => p.locator(`[data-testid=terminal][data-session="${session}"]`);
    let view = terminalOf(page);
    await view.locator('.xterm-screen').waitFor();
    await page.waitForTimeout(1000); // the renderer is chosen (WebGL's code loads on demand)
    if (await view.locator('.xterm-rows').count()) await waitForTerminal(page, session, /\$/);
    else await page.waitForTimeout(1000); // the prompt; a canvas cannot be read
    await view.locator('.xterm-screen').click();
    await page.keyboard.type(command);
    // Measured first: the flood lets go of the page for at least as long.
    const pty = reference(command);
    const heapBefore = await heapUsed(page);
    await page.evaluate(({ session, hidden }) => {
      const state = (window.__flood = { intervals: [], start: 0, end: 0 });
      let last = performance.now();
      const view = document.querySelector(`[data-testid=terminal][data-session="${session}"]`);
      // On screen: the DOM renderer's rows show the end mark; a canvas cannot be read, so there
      // the end mark has arrived and the terminal has nothing left to write (it is drawn in the
      // frame after that).
      const shown = () => {
        if (hidden) return window.__arrived; // a minimised dock's terminal is not written to
        const rows = view.querySelector('.xterm-rows');
        if (rows) return rows.textContent.includes('END-OF-2FLOOD');
        return window.__arrived && view.getAttribute('aria-busy') === 'false';
      };
      const frame = (now) => {
        state.intervals.push(now - last);
        last = now;
        if (!state.end && shown()) state.end = performance.now();
        else requestAnimationFrame(frame);
      };
      state.start = performance.now();
      window.__received = 0;
      window.__messages = 0;
      window.__closes = 0;
      window.__arrived = false;
      requestAnimationFrame(frame);
    }, { session, hidden: !!process.env.FLOOD_HIDDEN });
    const profiler = process.env.FLOOD_PROFILE ? await startProfile(page) : null;
    const tracer = process.env.FLOOD_TRACE ? await startTrace(page) : null;
    await page.keyboard.press('Enter');
    // FLOOD_HIDDEN=1: the dock is minimised, so nothing is drawn (tells transport from drawing).
    if (process.env.FLOOD_HIDDEN) await page.getByRole('button', { name: 'Minimize terminal' }).click();
    // Wait for the end marker, or give up once nothing more arrives for a while.
    let seen = -1;
    let since = Date.now();
    const over = async (p) => {
      const { end, received } = await p.evaluate(() => ({ end: window.__flood.end, received: window.__received }));
      if (end > 0) return true;
      if (received !== seen) {
        seen = received;
        since = Date.now();
      } else if (Date.now() - since > STALL_MS) return true;
      return false;
    };
    const problems = page.problems;
    if (profiler || tracer) {
      while (!(await over(page))) await new Promise((r) => setTimeout(r, 500));
    } else {
      page = await browser.away(page, { first: pty ?? 2000, every: 1000, check: over });
      page.problems = problems;
      view = terminalOf(page);
    }
    const result = await page.evaluate(() => ({
      ...window.__flood, received: window.__received, messages: window.__messages, closes: window.__closes,
    }));
    const profile = profiler ? await profiler.stop() : null;
    const trace = tracer ? await tracer.stop() : null;
    const drawnBy = (await view.locator('.xterm-rows').count()) ? 'DOM renderer' : 'WebGL renderer';
    const heap = await heapUsed(page);
    const sorted = [...result.intervals].sort((a, b) => a - b);
    const over100 = sorted.filter((i) => i > 100).length;
    const seconds = (result.end - result.start) / 1000;
    const loadNow = load();
    const alone = drawnBy === 'DOM renderer' ? await xtermAlone(browser, megabytes) : null;
    const fed = alone ? await xtermAlone(browser, megabytes, { feed: true }) : null;
    const receipt = alone ? await receiptAlone(browser, bytes) : null;
    const ratio = result.end && pty ? `${(seconds / (pty / 1000)).toFixed(2)}× the undrawn pseudo terminal` : 'no ratio';
    console.log(`--- ${megabytes} MB of output into one ${process.env.FLOOD_HIDDEN ? "terminal of a minimised dock" : "visible terminal"}  [${drawnBy}${renderer === 'webgl' ? ', chosen automatically where chromium has WebGL' : ''}; ${loadNow}]`);
    if (result.end) console.log(`time until the last line is on screen: ${seconds.toFixed(2)} s  [${ratio}; goal: within 1.5×${alone ? `; xterm.js alone ${alone.seconds.toFixed(2)} s` : ''}]`);
    else console.log(`the last line never arrived: the socket was closed ${result.closes} time(s) after ${mib(result.received)} of messages`);
    console.log(`received over the socket: ${mib(result.received)} of messages  [in ${result.messages} messages]`);
    console.log(`animation frames: ${sorted.length}, interval median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms, over 100 ms: ${over100}  [${alone ? `xterm.js alone: ${alone.over100} over 100 ms, worst ${alone.worst.toFixed(1)} ms; goal: no more than xterm.js alone` : 'goal: none over 100 ms'}]`);
    console.log(`JS heap after GC: ${mib(heap.usedSize)} used of ${mib(heap.totalSize)}  [${mib(heapBefore.usedSize)} before the flood; goal: growth bounded by the ${OUTPUT_CAP_MIB} MiB output buffer cap]`);
    console.log(`reference, the same output through a pseudo terminal nobody draws: ${pty === null ? 'n/a' : (pty / 1000).toFixed(2) + ' s'}`);
    if (alone) console.log(`reference, xterm.js alone drawing the same output in 64 KiB chunks (same chromium): ${alone.seconds.toFixed(2)} s, ${alone.frames} frames, over 100 ms: ${alone.over100}`);
    if (receipt) console.log(`reference, chromium only receiving as many bytes from a bare WebSocket server (node, 64 KiB binary messages, nothing drawn): ${receipt.toFixed(2)} s`);
    if (fed) console.log(`the page's feed alone (its output store and pump into xterm.js, no socket): ${fed.seconds.toFixed(2)} s, ${fed.frames} frames, over 100 ms: ${fed.over100}  [${(fed.seconds / alone.seconds).toFixed(2)}× xterm.js alone]`);
    if (profile) console.log(profile);
    if (trace) console.log(trace);
    if (page.problems.length) console.log('page problems:', page.problems.slice(0, 5));
  } finally {
    await page.close();
    await server.stop();
  }
}

/**
 * FLOOD_PROFILE=1: samples the page's main thread during the flood; `stop()` answers the
 * functions with the most time of their own, each with its file, and the idle share.
 */
async function startProfile(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
  await cdp.send('Profiler.start');
  return {
    async stop() {
      const { profile } = await cdp.send('Profiler.stop');
      await cdp.detach();
      const byNode = new Map(profile.nodes.map((n) => [n.id, n]));
      const self = new Map();
      let total = 0;
      profile.samples.forEach((id, i) => {
        const ms = (profile.timeDeltas[i] ?? 0) / 1000;
        const { functionName, url } = byNode.get(id).callFrame;
        const key = `${functionName || '(anonymous)'} ${url ? url.split('/').pop().split('?')[0] : ''}`.trim();
        self.set(key, (self.get(key) ?? 0) + ms);
        total += ms;
      });
      const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 15);
      return `page main thread during the flood, ${(total / 1000).toFixed(1)} s sampled; most time of their own:\n` +
        top.map(([k, ms]) => `  ${(ms / 1000).toFixed(2).padStart(6)} s  ${((100 * ms) / total).toFixed(1).padStart(5)}%  ${k}`).join('\n');
    },
  };
}

/**
 * FLOOD_TRACE=1: records a browser trace during the flood and splits the page's main thread
 * by what the browser was doing (each trace event's own time, its children's taken out): message
 * dispatch, script, style, layout, paint, garbage collection. `stop()` answers the table.
 */
async function startTrace(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: {
      includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.execute', 'blink', 'loading', 'toplevel', 'disabled-by-default-devtools.timeline.stack'],
      excludedCategories: ['*'],
    },
  });
  return {
    async stop() {
      await cdp.send('Tracing.end');
      await complete;
      await cdp.detach();
      // The renderer's main thread with the most events is the page's.
      const counts = new Map();
      const names = new Map();
      for (const e of events) {
        if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
        else counts.set(`${e.pid}:${e.tid}`, (counts.get(`${e.pid}:${e.tid}`) ?? 0) + 1);
      }
      const main = [...counts].filter(([k]) => names.get(k) === 'CrRendererMain').sort((a, b) => b[1] - a[1])[0]?.[0];
      const spans = [];
      const open = [];
      for (const e of events) {
        if (`${e.pid}:${e.tid}` !== main) continue;
        const label = e.name === 'EventDispatch' ? `EventDispatch ${e.args?.data?.type ?? ''}`
          : e.name === 'FunctionCall' ? `FunctionCall ${e.args?.data?.functionName || '(anonymous)'} ${(e.args?.data?.url ?? '').split('/').pop()}`
          : e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask' ? `${e.name} ${e.args?.src_func ?? e.args?.src?.function_name ?? ''}`
          : e.name === 'Receive mojo message' ? `${e.name} ${e.args?.chrome_mojo_event_info?.mojo_interface_tag ?? ''}`
          : e.name;
        if (e.ph === 'X' && e.dur !== undefined) spans.push({ start: e.ts, end: e.ts + e.dur, label });
        else if (e.ph === 'B') open.push({ start: e.ts, label });
        else if (e.ph === 'E') {
          const b = open.pop();
          if (b) spans.push({ start: b.start, end: e.ts, label: b.label });
        }
      }
      spans.sort((a, b) => a.start - b.start || b.end - a.end);
      const self = new Map();
      const stack = [];
      let first = Infinity;
      let last = 0;
      const close = (until) => {
        while (stack.length && stack.at(-1).end <= until) stack.pop();
      };
      for (const s of spans) {
        close(s.start);
        const dur = s.end - s.start;
        self.set(s.label, (self.get(s.label) ?? 0) + dur);
        if (stack.length) self.set(stack.at(-1).label, self.get(stack.at(-1).label) - dur);
        else {
          first = Math.min(first, s.start);
          last = Math.max(last, s.end);
        }
        stack.push(s);
      }
      const busy = [...self.values()].reduce((a, b) => a + b, 0);
      const wall = last - first;
      const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 30);
      return `page main thread during the flood (trace), ${(wall / 1e6).toFixed(1)} s, busy ${(busy / 1e6).toFixed(2)} s; own time by event:\n` +
        top.map(([k, us]) => `  ${(us / 1e6).toFixed(2).padStart(6)} s  ${((100 * us) / wall).toFixed(1).padStart(5)}%  ${k}`).join('\n');
    },
  };
}

/**
 * xterm.js alone in a page of its own, in a box of the terminal dock's size with the page's
 * terminal settings: the same numbered lines (with the pseudo terminal's line ends) written in
 * 64 KiB chunks, four at most waiting, each next one as a write callback frees room. The text is
 * made before the clock starts; the clock stops when the end mark is in the rendered rows.
 * With `feed`, the page's own feed instead (its output store and pump, bundled from the sources)
 * writes the text, which arrives in 5 KiB pieces, one task of eight pieces at a time, kept at
 * most 2 MiB ahead of what was written: the draw path without the socket.
 */
async function xtermAlone(browser, megabytes, { feed = false } = {}) {
  const page = await browser.context.newPage();
  try {
    await page.setContent('<!doctype html><body style="margin:0;background:#2d2a2e"><div id="t" style="width:1270px;height:240px"></div></body>');
    await page.addStyleTag({ path: join(XTERM, 'css/xterm.css') });
    await page.addScriptTag({ path: join(XTERM, 'lib/xterm.js') });
    if (feed) await page.addScriptTag({ content: await feedBundle() });
    return await page.evaluate(
      ({ lines, tail, feed }) =>
        new Promise((done) => {
          const term = new window.Terminal({ fontSize: 12, lineHeight: 1.1, fontFamily: 'ui-monospace, SFMono-Regular, Menlo, Consolas, monospace', cursorBlink: true });
          term.open(document.getElementById('t'));
          const parts = [];
          for (let i = 1; i <= lines; i++) parts.push(`flood ${String(i).padStart(9, '0')}${tail}\r\n`);
          parts.push('END-OF-2FLOOD\r\n');
          const text = parts.join('');
          parts.length = 0;
          let at = 0;
          let pending = () => false;
          let write;
          if (feed) {
            const { OutputStore, OutputPump } = window.feed;
            const store = new OutputStore();
            const pump = new OutputPump({ read: (from, max) => store.read('s', from, max), write: (t, parsed) => term.write(t, parsed) });
            store.watch('s', () => pump.pump());
            const PIECE = 5 * 1024;
            const channel = new MessageChannel();
            pending = () => pump.busy || store.end('s') > pump.position;
            write = () => {
              for (let n = 0; n < 8 && at < text.length && store.end('s') - pump.position < 2 * 1024 * 1024; n++) {
                store.append('s', text.slice(at, at + PIECE));
                at += PIECE;
              }
              if (at < text.length) channel.port2.postMessage(0);
            };
            channel.port1.onmessage = write;
          } else {
            const CHUNK = 64 * 1024;
            let waiting = 0;
            pending = () => waiting > 0;
            write = () => {
              while (waiting < 4 && at < text.length) {
                const chunk = text.slice(at, at + CHUNK);
                at += CHUNK;
                waiting++;
                term.write(chunk, () => {
                  waiting--;
                  write();
                });
              }
            };
          }
          const intervals = [];
          const rows = document.querySelector('#t .xterm-rows');
          let start = 0;
          let last = 0;
          const frame = (now) => {
            if (start) intervals.push(now - last);
            else {
              start = performance.now(); // the clock starts with the first frame and the first write
              write();
            }
            last = now;
            if (at >= text.length && !pending() && rows.textContent.includes('END-OF-2FLOOD')) {
              const sorted = intervals.sort((a, b) => a - b);
              done({ seconds: (performance.now() - start) / 1000, frames: sorted.length, over100: sorted.filter((i) => i > 100).length, worst: sorted.at(-1) });
              term.dispose();
            } else requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        }),
      { lines: Math.floor((megabytes * 1e6) / 81), tail: LINE_TAIL, feed },
    );
  } finally {
    await page.close();
  }
}

/**
 * Seconds chromium takes to receive `bytes` from a bare WebSocket server on 127.0.0.1 in 64 KiB
 * binary messages that the page only counts: what the socket costs before anything is drawn.
 */
async function receiptAlone(browser, bytes) {
  const MESSAGE = 64 * 1024;
  const http = createServer((_, res) => res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><title>receipt</title>'));
  await new Promise((ready) => http.listen(0, '127.0.0.1', ready));
  const sockets = new WebSocketServer({ server: http });
  sockets.on('connection', (socket) => {
    socket.once('message', () => {
      const chunk = Buffer.alloc(MESSAGE, 0x61);
      let sent = 0;
      const send = () => {
        while (sent < bytes && socket.bufferedAmount < 4 * MESSAGE) {
          socket.send(chunk);
          sent += MESSAGE;
        }
        if (sent < bytes) setImmediate(send);
      };
      send();
    });
  });
  let page = await browser.context.newPage();
  try {
    const port = http.address().port;
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.evaluate(
      ({ port, bytes }) => {
        const socket = new WebSocket(`ws://127.0.0.1:${port}/`);
        socket.binaryType = 'arraybuffer';
        let received = 0;
        let start = 0;
        socket.onopen = () => {
          start = performance.now();
          socket.send('go');
        };
        socket.onmessage = (ev) => {
          received += ev.data.byteLength;
          if (received >= bytes) {
            window.__receipt = (performance.now() - start) / 1000;
            socket.close();
          }
        };
      },
      { port, bytes },
    );
    page = await browser.away(page, { first: 500, every: 500, check: (p) => p.evaluate(() => window.__receipt !== undefined) });
    return await page.evaluate(() => window.__receipt);
  } finally {
    await page.close();
    sockets.close();
    http.close();
  }
}

/** The page's output store and pump as one script that sets `window.feed`. */
async function feedBundle() {
  // The bundler Vite brings, found from the front end's folder.
  const { rolldown } = await import(pathToFileURL(createRequire(new URL('../../ui/package.json', import.meta.url)).resolve('rolldown')).href);
  const ui = fileURLToPath(new URL('../../ui/', import.meta.url));
  const entry = 'virtual:feed';
  const bundle = await rolldown({
    input: entry,
    logLevel: 'warn',
    plugins: [{
      name: 'feed-entry',
      resolveId: (id) => (id === entry ? id : null),
      load: (id) => (id === entry
        ? `import { OutputStore } from ${JSON.stringify(join(ui, 'services/OutputStore.ts'))};\n` +
          `import { OutputPump } from ${JSON.stringify(join(ui, 'views/terminal/flowControl.ts'))};\n` +
          'window.feed = { OutputStore, OutputPump };\n'
        : null),
    }],
  });
  const { output } = await bundle.generate({ format: 'iife' });
  await bundle.close();
  return output[0].code;
}

/** A folder of 12 projects covering every logo: two each of Node, Angular, Rust and Go, one of the others. */
function twelveProjects() {
  const root = tempDir('twelve');
  const folder = join(root, 'twelve');
  const put = (rel, text) => {
    mkdirSync(join(folder, rel, '..'), { recursive: true });
    writeFileSync(join(folder, rel), text);
  };
  for (const n of [1, 2]) {
    put(`node-${n}/package.json`, JSON.stringify({ name: `node-${n}`, scripts: { dev: 'node index.js' } }));
    put(`angular-${n}/angular.json`, '{"projects":{}}');
    put(`angular-${n}/package.json`, JSON.stringify({ name: `angular-${n}`, scripts: { start: 'ng serve' } }));
    put(`rust-${n}/Cargo.toml`, `[package]\nname = "rust-${n}"\nversion = "0.1.0"\n`);
    put(`go-${n}/go.mod`, `module example.com/go${n}\n\ngo 1.22\n`);
  }
  put('flutter/pubspec.yaml', 'name: flutter_app\ndependencies:\n  flutter:\n    sdk: flutter\n');
  put('spring/pom.xml', '<project><dependencies><dependency><artifactId>spring-boot-starter-web</artifactId></dependency></dependencies></project>');
  put('java-maven/pom.xml', '<project><artifactId>plain</artifactId></project>');
  put('java-gradle/build.gradle', "plugins { id 'java' }\n");
  return { folder, root };
}

/** What a first load transfers: a fresh browser profile opens the page of a server whose store holds the workspace. */
async function firstLoad() {
  const fixture = twelveProjects();
  const server = await startServer();
  try {
    const setup = await launchBrowser();
    try {
      const page = await openApp(setup.context, server);
      await importFolder(page, fixture.folder, 'node-1');
      await page.getByTestId('project-row').nth(11).waitFor();
    } finally {
      await setup.close();
    }
    const browser = await launchBrowser();
    try {
      const page = browser.context.pages()[0] ?? (await browser.context.newPage());
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send('Network.enable');
      const requests = new Map();
      cdp.on('Network.responseReceived', (e) => requests.set(e.requestId, { url: e.response.url, type: e.type, bytes: 0 }));
      cdp.on('Network.loadingFinished', (e) => {
        const r = requests.get(e.requestId);
        if (r) r.bytes = e.encodedDataLength;
      });
      await page.goto(server.startUrl);
      await page.getByTestId('project-row').nth(11).waitFor();
      await page.evaluate(() => document.fonts.ready);
      await page.waitForLoadState('networkidle');
      const all = [...requests.values()];
      const total = all.reduce((n, r) => n + r.bytes, 0);
      const byType = new Map();
      for (const r of all) byType.set(r.type, (byType.get(r.type) ?? 0) + r.bytes);
      const kb = (n) => `${(n / 1000).toFixed(0)} KB`;
      console.log(`--- first load with a workspace of 12 projects  [${load()}]`);
      console.log(`transferred: ${kb(total)} in ${all.length} responses  [goal: under 300 KB]`);
      console.log(`  by type: ${[...byType].sort((a, b) => b[1] - a[1]).map(([t, n]) => `${t} ${kb(n)}`).join(', ')}`);
    } finally {
      await browser.close();
    }
  } finally {
    await server.stop();
    spawnSync('rm', ['-rf', fixture.root]);
  }
}

const fixture = labFixture();
try {
  for (const renderer of RENDERERS) {
    const browser = await launchDetachableBrowser({ webgl: renderer === 'webgl' });
    // Counts what arrives over the page's sockets and how often one closes.
    await browser.addInitScript(() => {
      window.__received = 0;
      window.__messages = 0;
      window.__closes = 0;
      const Native = window.WebSocket;
      window.WebSocket = class extends Native {
        constructor(...args) {
          super(...args);
          // Terminal output comes as binary frames: only their ends are looked at for the end
          // mark (with the end of the frame before, should the mark be split), so that counting
          // costs the page next to nothing.
          let tail = '';
          this.addEventListener('message', (ev) => {
            window.__messages++;
            if (typeof ev.data === 'string') {
              window.__received += ev.data.length;
              if (ev.data.includes('END-OF-2FLOOD')) window.__arrived = true;
              return;
            }
            const bytes = new Uint8Array(ev.data);
            window.__received += bytes.length;
            tail = tail.slice(-16) + String.fromCharCode(...bytes.subarray(Math.max(0, bytes.length - 256)));
            if (tail.includes('END-OF-2FLOOD')) window.__arrived = true;
          });
          this.addEventListener('close', () => window.__closes++);
        }
      };
    });
    try {
      for (const size of SIZES) await flood(browser, fixture, size, renderer);
    } finally {
      await browser.close();
    }
  }
} finally {
  fixture.remove();
}
await firstLoad();

// Terminal output under load against a real `orlesk serve`: a 20 MB flood of numbered lines
// reaches the page whole and in order and leaves the terminal holding its last lines; the WebGL
// renderer, when chosen, hands over to the DOM renderer when its context is lost, keeping the
// content.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openApp, labFixture, importFolder, waitForTerminal, eventually } from './helpers.mjs';

const LINES = 250_000; // 80 bytes each with the line end: 20 MB
const FLOOD = `seq -f 'line %08g 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ' 1 ${LINES}; echo FLOOD-END-$((1+1))`;
const SCROLLBACK = 1000; // the emulator's default, which the terminals keep

let fixture;
let servers = [];

before(() => {
  fixture = labFixture();
});

after(async () => {
  for (const server of servers) await server.stop();
  fixture?.remove();
});

const terminal = (page, session) => page.locator(`[data-testid=terminal][data-session="${session}"]`);

/** A page of its own server (its own data folder) with the terminal of alpha open, and its session id. */
async function openAlphaTerminal(browser) {
  const server = await startServer({ shell: fixture.shell });
  servers.push(server);
  const page = await openApp(browser.context, server);
  await importFolder(page, fixture.folder, 'alpha');
  await page.getByRole('button', { name: 'Open terminal for alpha' }).click();
  const view = page.getByTestId('terminal');
  await view.waitFor();
  return { page, alpha: await view.getAttribute('data-session') };
}

/** The rows on screen, blanks at the ends of lines dropped. */
const screenRows = (page, session) =>
  terminal(page, session).locator('.xterm-rows').evaluate((rows) =>
    [...rows.children].map((r) => r.textContent.replace(/\u00a0/g, ' ').trimEnd()),
  );

/**
 * Every numbered line the terminal's buffer holds, scrollback included, read a page at a time
 * with Shift+PageUp (which the emulator handles itself) from the bottom to the top.
 */
async function numberedLinesInBuffer(page, session) {
  const numbers = new Set();
  let previousTop = null;
  for (let pages = 0; pages < 500; pages++) {
    const rows = await screenRows(page, session);
    for (const row of rows) {
      const match = /^line (\d{8}) 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ$/.exec(row);
      if (match) numbers.add(Number(match[1]));
    }
    if (rows[0] === previousTop) break;
    previousTop = rows[0];
    await page.keyboard.press('Shift+PageUp');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  return [...numbers].sort((a, b) => a - b);
}

test('20 MB of numbered lines arrive whole and in order, and the terminal keeps the last ones', async () => {
  const browser = await launchBrowser();
  // Follows the session's output on the wire: JSON batches are read as their messages in order,
  // binary frames as their output records (u32 id length, u32 text length, big endian, then the
  // id and the text), and every numbered line must come exactly once, in sequence.
  await browser.context.addInitScript(() => {
    const seen = (window.__flood = { lines: 0, next: 1, broken: null, carry: '' });
    const Native = window.WebSocket;
    window.WebSocket = class extends Native {
      constructor(...args) {
        super(...args);
        const utf8 = new TextDecoder();
        const records = (buffer) => {
          const view = new DataView(buffer);
          const out = [];
          for (let at = 0; at < buffer.byteLength;) {
            const id = view.getUint32(at);
            const text = view.getUint32(at + 4);
            const bytes = new Uint8Array(buffer, at + 8, id + text);
            out.push({ event: 'pty-output', payload: { project_id: utf8.decode(bytes.subarray(0, id)), data: utf8.decode(bytes.subarray(id)) } });
            at += 8 + id + text;
          }
          return out;
        };
        this.addEventListener('message', (ev) => {
          const message = typeof ev.data === 'string' ? JSON.parse(ev.data) : records(ev.data);
          for (const one of Array.isArray(message) ? message : [message]) {
            if (one.event !== 'pty-output' || !one.payload.project_id.endsWith('/alpha')) continue;
            const parts = (seen.carry + one.payload.data).split('\r\n');
            seen.carry = parts.pop();
            for (const line of parts) {
              // The first line may follow the shell's own control sequences.
              const match = /line (\d{8}) 0123456789/.exec(line);
              if (!match) continue;
              if (Number(match[1]) !== seen.next && seen.broken === null) seen.broken = `line ${match[1]} after ${seen.next - 1}`;
              seen.next = Number(match[1]) + 1;
              seen.lines++;
            }
          }
        });
      }
    };
  });
  try {
    const { page, alpha } = await openAlphaTerminal(browser);
    await waitForTerminal(page, alpha, /\$/);
    await terminal(page, alpha).locator('.xterm-screen').click();
    await page.keyboard.type(FLOOD);
    await page.keyboard.press('Enter');
    await waitForTerminal(page, alpha, /^FLOOD-END-2$/m, 180_000);
    await eventually(async () => (await terminal(page, alpha).getAttribute('aria-busy')) === 'false', { what: 'all output written' });

    const wire = await page.evaluate(() => window.__flood);
    assert.equal(wire.broken, null, 'lines out of order or missing on the wire');
    assert.equal(wire.lines, LINES);

    // The screen ends with the last lines, the end mark and the prompt.
    const rows = (await screenRows(page, alpha)).filter((r) => r !== '');
    assert.deepEqual(rows.slice(-4), [
      `line 00249999 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ`,
      `line 00250000 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ`,
      'FLOOD-END-2',
      '$',
    ]);

    // The buffer is full of the last lines, one after the other: scrollback plus the screen,
    // less the rows below the last numbered line.
    const screen = (await screenRows(page, alpha)).length;
    const below = screen - 1 - (await screenRows(page, alpha)).findLastIndex((r) => r.startsWith('line 00250000'));
    const numbers = await numberedLinesInBuffer(page, alpha);
    assert.equal(numbers.length, SCROLLBACK + screen - below);
    assert.equal(numbers.at(-1), LINES);
    assert.equal(numbers[0], LINES - numbers.length + 1, 'a gap among the lines kept');
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
  }
});

test('with WebGL the terminal draws into a canvas; when the context is lost it draws with the DOM, content kept', async () => {
  const browser = await launchBrowser({ webgl: true });
  // This WebGL is software (no GPU here), which the automatic choice passes over: force it.
  await browser.context.addInitScript(() => localStorage.setItem('orlesk-terminal-renderer', 'webgl'));
  try {
    const { page, alpha } = await openAlphaTerminal(browser);
    const view = terminal(page, alpha);
    await view.locator('.xterm-screen canvas').first().waitFor({ state: 'attached' });
    await view.locator('.xterm-rows').waitFor({ state: 'detached' });
    await view.locator('.xterm-screen').click();
    await page.keyboard.type('echo gl-$((40+2))\r');
    await eventually(async () => (await view.getAttribute('aria-busy')) === 'false', { what: 'output written' });

    const lost = await view.evaluate((root) => {
      for (const canvas of root.querySelectorAll('.xterm-screen canvas')) {
        const gl = canvas.getContext('webgl2');
        const extension = gl?.getExtension('WEBGL_lose_context');
        if (extension) {
          extension.loseContext();
          return true;
        }
      }
      return false;
    });
    assert.ok(lost, 'a WebGL canvas to lose');
    await waitForTerminal(page, alpha, /^gl-42$/m, 20_000);
    await page.keyboard.type('echo dom-$((40+3))\r');
    await waitForTerminal(page, alpha, /^dom-43$/m);
    assert.deepEqual(page.problems, []);
  } finally {
    await browser.close();
  }
});

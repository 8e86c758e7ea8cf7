// Several shells printing at once against a real `orlesk serve`: a hidden terminal is not written
// to while its output arrives and catches up, in order, when it is shown (a tab brought to the
// front, a minimised dock shown again, the page seen again); a shell on screen echoes what is typed while two hidden
// ones print, and the renderer setting takes the DOM where WebGL is software.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openApp, labFixture, importFolder, waitForTerminal, terminalText, eventually } from './helpers.mjs';

let fixture;
let server;
let browser;
let page;

/** Collects what arrives over the page's sockets as text (JSON or binary frames), for `sawOnWire`. */
function watchWire() {
  window.__wire = '';
  const keep = (text) => {
    window.__wire = (window.__wire + text).slice(-200_000);
  };
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (ev) => {
        if (typeof ev.data === 'string') keep(ev.data);
        else if (ev.data instanceof ArrayBuffer) keep(new TextDecoder().decode(ev.data));
        else if (ev.data instanceof Blob) ev.data.text().then(keep);
      });
    }
  };
}

const sawOnWire = (text) => page.evaluate((t) => window.__wire.includes(t), text);
const dock = () => page.getByTestId('terminal-dock');
const tab = (name) => dock().getByTestId('terminal-tab').filter({ hasText: name });
const screen = (session) => page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-screen`);
const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** Opens the shell of project `name` in the dock and answers its session id once its prompt shows. */
async function openShell(name) {
  await page.getByRole('button', { name: `Open terminal for ${name}` }).click();
  await tab(name).waitFor();
  const session = await tab(name).getAttribute('data-tab-id');
  await waitForTerminal(page, session, /\$/);
  return session;
}

async function type(session, line) {
  await screen(session).click();
  await page.keyboard.type(line);
  await page.keyboard.press('Enter');
}

before(async () => {
  fixture = labFixture();
  server = await startServer({ shell: fixture.shell });
  browser = await launchBrowser({ webgl: true });
  await browser.context.addInitScript(watchWire);
  page = await openApp(browser.context, server);
  await importFolder(page, fixture.folder, 'alpha');
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fixture?.remove();
});

test('a hidden terminal is not written to; shown, it catches up in order, from a tab or a minimised dock', async () => {
  const alpha = await openShell('alpha');
  const beta = await openShell('beta');

  // Alpha prints 4 MB after a moment, while beta is at the front.
  await tab('alpha').click();
  await type(alpha, "sleep 1; seq -f 'hidden %07g 0123456789 abcdefghijklmnopqrstuvwxyz' 1 80000; echo HIDDEN-DONE-$((1+1))");
  await tab('beta').click();
  await eventually(() => sawOnWire('HIDDEN-DONE-2'), { what: "alpha's output on the wire", timeout: 60_000 });
  await frames();
  assert.doesNotMatch(await terminalText(page, alpha), /hidden \d{7}/, 'the hidden terminal was written to');

  await tab('alpha').click();
  const text = await waitForTerminal(page, alpha, /^HIDDEN-DONE-2$/m, 60_000);
  const rows = text.replace(/\u00a0/g, ' ').split('\n').map((r) => r.trimEnd()).filter((r) => r.startsWith('hidden '));
  assert.ok(rows.length > 5);
  assert.equal(rows.at(-1), 'hidden 0080000 0123456789 abcdefghijklmnopqrstuvwxyz');
  rows.forEach((row, i) => assert.equal(row.slice(7, 14), String(80_000 - rows.length + 1 + i).padStart(7, '0')));

  // A short backlog behind a minimised dock shows the moment the dock does.
  await type(alpha, 'sleep 1; echo behind-$((6*7))');
  await dock().getByRole('button', { name: 'Minimize terminal' }).click();
  await eventually(() => sawOnWire('behind-42'), { what: 'the short output on the wire' });
  await page.getByRole('button', { name: 'Show terminal' }).click();
  await waitForTerminal(page, alpha, /^behind-42$/m);

  // The same while the page itself cannot be seen (a background tab, a minimised window).
  const pageVisibility = (state) =>
    page.evaluate((s) => {
      Object.defineProperty(document, 'visibilityState', { value: s, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
  await type(alpha, 'sleep 1; echo unseen-$((6*7))');
  await pageVisibility('hidden');
  await eventually(() => sawOnWire('unseen-42'), { what: 'the output on the wire' });
  await frames();
  assert.doesNotMatch(await terminalText(page, alpha), /^unseen-42$/m);
  await pageVisibility('visible');
  await waitForTerminal(page, alpha, /^unseen-42$/m);
  assert.deepEqual(page.problems, []);
});

test('the shell on screen echoes typing while two hidden shells print, and they were not drawn meanwhile', async (t) => {
  // The shells of alpha and beta are open from the test before; each starts printing a moment
  // after the next is at the front.
  const noisy = [];
  for (const name of ['alpha', 'beta']) {
    await tab(name).click();
    const session = await tab(name).getAttribute('data-tab-id');
    await type(session, `sleep 2; for i in $(seq 1 60); do seq -f '${name} noise %06g' 1 2000; sleep 0.1; done`);
    noisy.push(session);
  }
  const front = await openShell('duo');
  await eventually(() => sawOnWire('noise 002000'), { what: 'the noise on the wire' });

  const echoes = [];
  for (let i = 0; i < 5; i++) {
    const started = Date.now();
    await type(front, `echo typed-${i}-$((6*7))`);
    await waitForTerminal(page, front, new RegExp(`^typed-${i}-42$`, 'm'));
    echoes.push(Date.now() - started);
  }
  t.diagnostic(`echo while two hidden shells print (ms, type to screen, polled): ${echoes.join(', ')}`);
  for (const session of noisy) assert.doesNotMatch(await terminalText(page, session), /noise \d{6}/);

  // Shown, a noisy terminal comes up to date with the lines it printed.
  await tab('alpha').click();
  await waitForTerminal(page, noisy[0], /alpha noise \d{6}/);
  assert.deepEqual(page.problems, []);
});

test('automatic drawing takes the DOM where WebGL is software; the setting forces WebGL and back', async () => {
  const session = await openShell('failing');
  const view = page.locator(`[data-testid=terminal][data-session="${session}"]`);
  // Headless chromium without a GPU renders WebGL with SwiftShader.
  assert.equal(await view.locator('.xterm-rows').count(), 1, 'drawn by the DOM renderer');

  const choose = async (label) => {
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByLabel('Terminal renderer').selectOption({ label });
    await page.keyboard.press('Escape');
  };
  await choose('WebGL');
  await view.locator('.xterm-screen canvas').first().waitFor({ state: 'attached' });
  await view.locator('.xterm-rows').waitFor({ state: 'detached' });
  await choose('DOM');
  await view.locator('.xterm-rows').waitFor({ state: 'attached' });
  await type(session, 'echo dom-$((40+2))');
  await waitForTerminal(page, session, /^dom-42$/m);
  await choose('Automatic');
  assert.deepEqual(page.problems, []);
});

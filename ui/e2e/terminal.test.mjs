// Runs and terminals whose sessions report command ends, in the browser and in the desktop window:
// two projects on one preferred port, runners that wait for each other, typing, find, links, a
// failing command.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, labFixture, importFolder, waitForTerminal, httpGet, eventually } from './helpers.mjs';

let app;
let fixture;
let page;

const rowOf = (name) => page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText(name, { exact: true }) });
const dock = () => page.getByTestId('terminal-dock');
const sessionOfTab = async (title) => dock().getByTestId('terminal-tab').filter({ hasText: title }).getAttribute('data-tab-id');

/**
 * Records the page's calls from now on: resizes are counted, and links are kept instead of handed
 * to the opener. Works on the window's message handler and on the browser's WebSocket alike.
 */
function recordCalls() {
  window.__opened = [];
  window.__resizes = 0;
  const watch = (send) =>
    function (data) {
      if (typeof data === 'string' && data.includes('"resize_pty"')) window.__resizes++;
      if (typeof data === 'string' && data.includes('"plugin:opener|open_url"')) {
        window.__opened.push(JSON.parse(data).args.url);
        return;
      }
      return send.call(this, data);
    };
  const handler = window.webkit?.messageHandlers?.orlesk;
  if (handler) handler.postMessage = watch(handler.postMessage);
  else WebSocket.prototype.send = watch(WebSocket.prototype.send);
}

before(async () => {
  fixture = labFixture();
  app = await startApp({ shell: fixture.shell });
  page = await app.open();
  await page.evaluate(recordCalls);
  await importFolder(page, fixture.folder, 'alpha');
});

after(async () => {
  await app?.stop();
  fixture?.remove();
});

test('two projects that prefer the same port both run, the second moved, and both answer', async () => {
  await rowOf('alpha').getByRole('button', { name: 'Start alpha' }).click();
  const alphaText = await waitForTerminal(page, await sessionOfTab('alpha'), /alpha listening on http:\/\/localhost:(\d+)\//, 60_000);
  await rowOf('beta').getByRole('button', { name: 'Start beta' }).click();
  const betaText = await waitForTerminal(page, await sessionOfTab('beta'), /beta listening on http:\/\/localhost:(\d+)\//, 60_000);
  const alphaPort = Number(/alpha listening on http:\/\/localhost:(\d+)/.exec(alphaText)[1]);
  const betaPort = Number(/beta listening on http:\/\/localhost:(\d+)/.exec(betaText)[1]);
  assert.notEqual(alphaPort, betaPort);

  // Status tabs while two of four run.
  const names = () => page.getByTestId('project-name').allTextContents();
  await page.getByRole('tab', { name: 'Running' }).click();
  assert.deepEqual(await names(), ['alpha', 'beta']);
  await page.getByRole('tab', { name: 'Stopped' }).click();
  assert.deepEqual(await names(), ['duo', 'failing']);
  await page.getByRole('tab', { name: 'All' }).click();

  await page.getByRole('button', { name: 'Ports' }).click();
  const ports = page.getByTestId('ports-dialog');
  const betaRow = ports.getByTestId('port-row').filter({ hasText: 'beta' });
  assert.match(await betaRow.textContent(), new RegExp(`^${betaPort}`));
  await betaRow.getByText('Moved from 3000').waitFor();
  await page.keyboard.press('Escape');
  assert.equal(await httpGet(alphaPort), `alpha answers on ${alphaPort}`);
  assert.equal(await httpGet(betaPort), `beta answers on ${betaPort}`);

  // Stop interrupts each server: the port is free again, the pill says Stopped, the tabs close.
  for (const [name, port] of [['alpha', alphaPort], ['beta', betaPort]]) {
    await rowOf(name).getByRole('button', { name: `Stop ${name}` }).click();
    await rowOf(name).getByTestId('status').getByText('Stopped').waitFor();
    await eventually(async () => (await httpGet(port)) === null, { what: `port ${port} free` });
  }
  await dock().waitFor({ state: 'detached' });
});

test('a runner that waits for another starts after it is ready, each in its titled tab', async () => {
  await page.getByRole('button', { name: 'Edit command for duo' }).click();
  const dialog = page.getByTestId('command-dialog');
  await dialog.getByText('duo. Each command opens its own terminal.').waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Command 1');
  await dialog.getByLabel('Command 1', { exact: true }).fill('node api.js');
  await dialog.getByRole('button', { name: 'Add command' }).click();
  await dialog.getByLabel('Command 2', { exact: true }).fill('node web.js');
  await dialog.getByLabel('When command 2 starts').selectOption({ label: 'After node api.js is ready' });
  // A wait in both directions is a cycle: refused until one wait goes.
  await dialog.getByLabel('When command 1 starts').selectOption({ label: 'After node web.js is ready' });
  await dialog.getByText('Runners cannot wait on each other.').waitFor();
  assert.equal(await dialog.getByRole('button', { name: 'Save' }).isDisabled(), true);
  await dialog.getByLabel('When command 1 starts').selectOption({ label: 'Starts immediately' });
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await rowOf('duo').getByTestId('command-label').textContent(), 'node api.js +1');

  await rowOf('duo').getByRole('button', { name: 'Start duo' }).click();
  const tabs = dock().getByTestId('terminal-tab');
  await eventually(async () => (await tabs.count()) === 2, { what: 'two tabs' });
  assert.deepEqual((await tabs.allTextContents()).map((t) => t.trim()), ['duo · 1 node api.js', 'duo · 2 node web.js']);
  const second = await sessionOfTab('duo · 2');
  await waitForTerminal(page, second, /Waiting for node api\.js to be ready…/);
  const text = await waitForTerminal(page, second, /web started after api/, 60_000);
  assert.ok(text.indexOf('Waiting for node api.js') < text.indexOf('web started after api'));
  // The first runner's tab is hidden behind the second's: shown, it catches up.
  await dock().getByTestId('terminal-tab').filter({ hasText: 'duo · 1' }).click();
  await waitForTerminal(page, await sessionOfTab('duo · 1'), /Compiled successfully/);
  await rowOf('duo').getByTestId('status').getByText('Running').waitFor();

  await rowOf('duo').getByRole('button', { name: 'Stop duo' }).click();
  await dock().waitFor({ state: 'detached' });
});

test('typing reaches the shell, Ctrl+F finds text from inside the dock, Ctrl+click opens a link', async () => {
  await rowOf('failing').getByRole('button', { name: 'Open terminal for failing' }).click();
  const session = await sessionOfTab('failing');
  const screen = page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-screen`);
  await screen.click();
  await page.keyboard.type("echo round-$((40+2)) 'http://localhost:4321/x),'\r");
  await waitForTerminal(page, session, /^round-42 http:\/\/localhost:4321\/x\),/m);

  await page.keyboard.press('Control+f');
  const find = page.getByTestId('find-bar');
  await find.waitFor();
  await eventually(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label') === 'Find in terminal'), { what: 'find field focused' });
  await page.keyboard.type('round-42');
  await page.locator('[data-testid=find-bar][data-found=true]').waitFor();
  await page.keyboard.press('Enter');
  await page.locator('.xterm-find-result-decoration').first().waitFor({ state: 'attached' });
  await page.keyboard.press('Escape');
  await find.waitFor({ state: 'detached' });
  assert.equal(await page.locator('.xterm-find-result-decoration, .xterm-find-active-result-decoration').count(), 0);
  // The match's selection is gone too, and the keys are the terminal's again.
  assert.equal(await page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-selection div`).count(), 0);
  assert.equal(await page.evaluate(() => document.activeElement?.closest('[data-testid=terminal]')?.getAttribute('data-session')), session);

  // The link on the output line: a plain click does nothing, Ctrl+click asks the opener.
  const box = await page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-rows`).evaluate((rows) => {
    const row = [...rows.children].find((r) => r.textContent.startsWith('round-42'));
    const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    let offset = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = (offset + node.textContent.length > row.textContent.indexOf('http')) ? row.textContent.indexOf('http') - offset : -1;
      if (at >= 0 && at < node.textContent.length) {
        const range = document.createRange();
        range.setStart(node, at + 3);
        range.setEnd(node, at + 4);
        const r = range.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      }
      offset += node.textContent.length;
    }
    return null;
  });
  assert.ok(box, 'the link is on screen');
  await page.mouse.move(box.x, box.y);
  await page.mouse.move(box.x + 2, box.y);
  await page.locator('.xterm-screen.xterm-cursor-pointer, .xterm.xterm-cursor-pointer').first().waitFor({ state: 'attached', timeout: 10_000 }).catch(() => {});
  await page.mouse.click(box.x + 2, box.y);
  assert.deepEqual(await page.evaluate(() => window.__opened), []);
  await page.keyboard.down('Control');
  await page.mouse.click(box.x + 2, box.y);
  await page.keyboard.up('Control');
  await eventually(() => page.evaluate(() => window.__opened.length > 0), { what: 'opener asked' });
  assert.deepEqual(await page.evaluate(() => window.__opened), ['http://localhost:4321/x']);
  await dock().getByRole('button', { name: 'Close failing' }).click();
  await dock().waitFor({ state: 'detached' });
});

test('a command that exits with code 1 shows Failed with the code', async () => {
  await rowOf('failing').getByRole('button', { name: 'Start failing' }).click();
  const pill = rowOf('failing').getByTestId('status');
  await pill.getByText('Failed').waitFor({ timeout: 60_000 });
  assert.equal(await pill.getAttribute('title'), 'Exited with code 1');
  // The tab stays open with its dot grey; closing it keeps the failure on the pill.
  assert.doesNotMatch(await dock().getByTestId('terminal-dot').first().getAttribute('class'), /running/);
  await dock().getByRole('button', { name: 'Close failing' }).click();
  await dock().waitFor({ state: 'detached' });
  assert.equal(await pill.textContent(), 'Failed');
  assert.deepEqual(page.problems, []);
});

test('the dock: tab drag, front tab on close, minimise refits once, theme palettes, replay after a workspace switch', async () => {
  await rowOf('alpha').getByRole('button', { name: 'Open terminal for alpha' }).click();
  await rowOf('duo').getByRole('button', { name: 'Open terminal for duo' }).click();
  const tabs = dock().getByTestId('terminal-tab');
  const titles = async () => (await tabs.allTextContents()).map((t) => t.trim());
  await eventually(async () => (await tabs.count()) === 2, { what: 'two tabs' });
  assert.deepEqual(await titles(), ['alpha', 'duo']);
  const alpha = await sessionOfTab('alpha');
  await page.locator(`[data-testid=terminal][data-session="${alpha}"]`).waitFor({ state: "attached" });
  await tabs.filter({ hasText: 'alpha' }).click();
  await page.locator(`[data-testid=terminal][data-session="${alpha}"] .xterm-screen`).click();
  await page.keyboard.type('echo replay-$((6*7))\r');
  await waitForTerminal(page, alpha, /^replay-42/m);

  // Drag the alpha tab onto duo's place.
  const a = await tabs.filter({ hasText: 'alpha' }).boundingBox();
  const d = await tabs.filter({ hasText: 'duo' }).boundingBox();
  await page.mouse.move(a.x + 20, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(d.x + d.width / 2, d.y + d.height / 2, { steps: 5 });
  await page.mouse.up();
  assert.deepEqual(await titles(), ['duo', 'alpha']);

  // Minimise and show again: the front terminal is refitted, one resize goes out.
  const before = await page.evaluate(() => window.__resizes);
  await dock().getByRole('button', { name: 'Minimize terminal' }).click();
  await page.getByRole('button', { name: 'Show terminal' }).click();
  await eventually(() => page.evaluate((n) => window.__resizes > n, before), { what: 'a resize after showing the dock' });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.evaluate(() => window.__resizes), before + 1);

  // The light theme recolours the open terminals without losing their text.
  // The terminal's text colour comes from the palette of the theme.
  const foreground = () => page.locator(`[data-testid=terminal][data-session="${alpha}"] .xterm-rows`).evaluate((e) => getComputedStyle(e).color);
  assert.equal(await foreground(), 'rgb(252, 252, 250)');
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Light theme' }).click();
  await page.keyboard.press('Escape');
  await eventually(async () => (await foreground()) === 'rgb(41, 36, 42)', { what: 'light terminal palette' });
  await waitForTerminal(page, alpha, /^replay-42/m);
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Dark theme' }).click();
  await page.keyboard.press('Escape');

  // Another workspace without tabs removes the dock; coming back replays the buffers.
  await page.getByRole('button', { name: 'New workspace' }).click();
  await page.keyboard.type('Other');
  await page.keyboard.press('Enter');
  await dock().waitFor({ state: 'detached' });
  await page.getByTestId('workspace-card').filter({ hasText: 'lab' }).getByRole('button').first().click();
  await dock().waitFor();
  await waitForTerminal(page, alpha, /^replay-42/m);

  // Closing the front tab brings the last remaining one to the front.
  await tabs.filter({ hasText: 'alpha' }).click();
  await dock().getByRole('button', { name: 'Close alpha' }).click();
  assert.deepEqual(await titles(), ['duo']);
  assert.equal(await tabs.first().getAttribute('aria-selected'), 'true');
  await dock().getByRole('button', { name: 'Close duo' }).click();
  await dock().waitFor({ state: 'detached' });
  assert.deepEqual(page.problems, []);
});

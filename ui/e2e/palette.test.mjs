// The command palette and the settings dialog against a real `orlesk serve`: opening a README and
// starting a project from the keyboard, entries that follow the run state while open, the editor's
// failure shown in the palette, copying a port, and the diagnostics copied with the home as "~".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { startServer, launchBrowser, openApp, importFolder, fixtureFolder, markingShell, eventually, waitForTerminal } from './helpers.mjs';

function paletteFixture() {
  const { root, folder, put } = fixtureFolder('palette', 'studio');
  put('brief/package.json', JSON.stringify({ name: 'brief', scripts: { dev: 'node -e "setTimeout(() => {}, 4000)"' } }));
  put('guide/package.json', JSON.stringify({ name: 'guide', scripts: { dev: 'node server.js' } }));
  put('guide/README.md', '# Guide handbook\n\nEverything about the **guide** service.\n');
  put(
    'guide/server.js',
    "require('http').createServer((q, s) => s.end('guide')).listen(Number(process.env.PORT || 3000), '127.0.0.1', () => console.log('up'));\n",
  );
  const shell = markingShell(root);
  return { root, folder, shell };
}

let browser;
let server;
let fixture;
let page;

before(async () => {
  fixture = paletteFixture();
  browser = await launchBrowser();
  server = await startServer({ home: fixture.root, shell: fixture.shell });
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  page = await openApp(browser.context, server);
  await importFolder(page, fixture.folder, 'brief');
});

after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(fixture.root, { recursive: true, force: true });
});

const palette = () => page.getByTestId('palette');
const search = () => palette().getByRole('combobox', { name: 'Search actions and projects' });
const entries = () => palette().getByRole('option');
const texts = async (locator) => (await locator.allTextContents()).map((t) => t.trim());

async function openPalette(query) {
  await page.keyboard.press('Control+k');
  await search().waitFor();
  assert.equal(await search().evaluate((el) => el === document.activeElement), true);
  if (query !== undefined) await search().fill(query);
}

test('Ctrl+K, "readme", Enter shows the README of a real project in the panel', async () => {
  await openPalette('readme');
  assert.deepEqual(await texts(entries()), ['Open README']);
  assert.equal(await palette().getByRole('status').textContent(), '1 result');
  await page.keyboard.press('Enter');
  await palette().waitFor({ state: 'detached' });
  const panel = page.getByTestId('doc-panel');
  await panel.getByTestId('doc-content').getByRole('heading', { name: 'Guide handbook' }).waitFor();
  assert.equal(await panel.getByTestId('doc-content').locator('strong').textContent(), 'guide');
  await panel.getByRole('button', { name: 'Close document' }).click();
});

test('keys: the arrows wrap, Escape closes without reaching the main view, no match says so', async () => {
  await page.evaluate(() => {
    window.__keys = [];
    window.addEventListener('keydown', (e) => window.__keys.push(e.key));
  });
  await openPalette('');
  const first = await entries().first().textContent();
  const selected = () => palette().locator('[role=option][aria-selected=true]').textContent();
  assert.equal(await selected(), first);
  await page.keyboard.press('ArrowUp');
  assert.equal(await selected(), await entries().last().textContent());
  await page.keyboard.press('ArrowDown');
  assert.equal(await selected(), first);
  await entries().nth(2).hover();
  assert.equal(await selected(), await entries().nth(2).textContent());
  await search().fill('zzzz');
  await palette().getByText('No matching actions').waitFor();
  assert.equal(await palette().getByRole('status').textContent(), '0 results');
  await page.keyboard.press('Escape');
  await palette().waitFor({ state: 'detached' });
  assert.equal((await page.evaluate(() => window.__keys)).includes('Escape'), false);
});

test('the palette opens the environment dialog of a project and the branch switch of the workspace', async () => {
  await openPalette('environment guide');
  assert.equal((await texts(entries()))[0], 'Open environment');
  await page.keyboard.press('Enter');
  const environment = page.getByTestId('environment-dialog');
  await environment.waitFor();
  await environment.getByRole('button', { name: 'Close' }).click();
  await environment.waitFor({ state: 'detached' });

  await openPalette('switch branches');
  assert.equal((await texts(entries()))[0], 'Switch branches in studio');
  await page.keyboard.press('Enter');
  const branches = page.getByTestId('branch-switch-dialog');
  await branches.waitFor();
  await branches.getByRole('button', { name: 'Close' }).click();
  await branches.waitFor({ state: 'detached' });
});

test('starting from the palette; its entries follow the run state while it stays open', async () => {
  await openPalette('start brief');
  await page.keyboard.press('Enter');
  await palette().waitFor({ state: 'detached' });
  await page.getByTestId('terminal-dock').waitFor();
  await openPalette('brief');
  const group = palette().getByRole('group', { name: /^brief/ });
  await group.getByRole('option', { name: 'Stop', exact: true }).waitFor();
  assert.match(await group.textContent(), /Running/);
  // The run ends by itself after four seconds: Stop and Restart turn back into Start.
  await group.getByRole('option', { name: 'Start', exact: true }).waitFor({ timeout: 20_000 });
  assert.equal(await group.getByRole('option', { name: 'Stop', exact: true }).count(), 0);
  await page.keyboard.press('Escape');
});

test('the editor failure shows in the palette; a running project\'s port is copied', async () => {
  await page.getByRole('button', { name: 'Settings' }).click();
  const settings = page.getByTestId('settings');
  await settings.getByLabel('Editor command').fill('no-such-editor-here --wait');
  assert.equal(await settings.getByLabel('Editor', { exact: true }).inputValue(), 'Custom');
  await settings.getByRole('button', { name: 'Close' }).click();

  await openPalette('guide editor');
  await page.keyboard.press('Enter');
  await palette().getByTestId('palette-error').waitFor({ timeout: 15_000 });
  assert.equal(await palette().getByTestId('palette-error').textContent(), 'Could not find `no-such-editor-here`. Check the editor command in Settings.');
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'Start guide' }).click();
  const tab = page.getByTestId('terminal-dock').getByTestId('terminal-tab').filter({ hasText: 'guide' });
  await waitForTerminal(page, await tab.getAttribute('data-tab-id'), /up/);
  await openPalette('copy port guide');
  const entry = palette().getByRole('option', { name: /Copy port/ });
  const port = (await entry.textContent()).match(/Port (\d+)/)[1];
  await entry.click();
  await palette().waitFor({ state: 'detached' });
  await eventually(async () => (await page.evaluate(() => navigator.clipboard.readText())) === port, { what: 'port on the clipboard', timeout: 5000 });
  await page.getByRole('button', { name: 'Stop guide' }).click();
});

test('the settings dialog copies the diagnostics with the home folder as "~"', async () => {
  // An error that names a file in the home folder and an address reaches the window's error log.
  await page.evaluate((home) => {
    setTimeout(() => {
      throw new Error(`could not read ${home}/studio/app.json for ana@example.org`);
    });
  }, fixture.root);
  await openPalette('settings');
  await page.keyboard.press('Enter');
  const settings = page.getByTestId('settings');
  await settings.getByRole('group', { name: 'Theme' }).getByRole('button', { name: 'Light theme' }).click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await settings.getByLabel('Editor', { exact: true }).selectOption('Cursor');
  assert.equal(await settings.getByLabel('Editor command').inputValue(), 'cursor');

  await settings.getByRole('button', { name: 'Copy diagnostics' }).click();
  await settings.getByRole('button', { name: 'Copied' }).waitFor();
  const text = await page.evaluate(() => navigator.clipboard.readText());
  const lines = text.split('\n');
  assert.equal(lines[0], 'Orlesk diagnostics');
  assert.match(lines[1], /^App: \d+\.\d+\.\d+ \(built \d{4}-\d{2}-\d{2}\)$/);
  assert.match(lines[2], /^System: linux .*\(x86_64\)$/);
  assert.match(lines[3], /^Shell: /);
  assert.equal(lines[4], 'Workspaces: 1 · Projects: 2 (Node 2) · Running: 0');
  assert.match(text, /could not read ~\/studio\/app\.json for \[email\]/);
  assert.equal(text.includes(fixture.root), false);
  // "Copied" turns back after two seconds.
  await settings.getByRole('button', { name: 'Copy diagnostics' }).waitFor({ timeout: 5000 });
  await settings.getByRole('group', { name: 'Theme' }).getByRole('button', { name: 'Dark theme' }).click();
  await page.keyboard.press('Escape');
  await settings.waitFor({ state: 'detached' });
});

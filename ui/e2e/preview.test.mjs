// The static build opened with no core at all (preview mode): the welcome view without
// workspaces, the sample projects that run from the start, the palette and the document panel
// on samples, and one run through start, terminal echo, an environment save and a branch switch.
// No `orlesk` process is started; the page must not even try to reach one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, startStaticServer, terminalText, waitForTerminal, eventually } from './helpers.mjs';

let browser;
let server;

before(async () => {
  server = await startStaticServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** A fresh page on the static build; every socket it opens and every error it reports is kept. */
async function openPreview(query = '') {
  const page = await browser.context.newPage();
  page.problems = [];
  page.sockets = [];
  page.on('pageerror', (e) => page.problems.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && page.problems.push(m.text()));
  page.on('websocket', (ws) => page.sockets.push(ws.url()));
  await page.goto(`${server.origin}/${query}`);
  await page.waitForSelector('.topbar');
  return page;
}

async function finish(page) {
  assert.deepEqual(page.problems, []);
  assert.deepEqual(page.sockets, [], 'preview mode never looks for a core');
  await page.close();
}

const rowOf = (page, name) => page.getByTestId('project-row').filter({ has: page.getByText(name, { exact: true }) });
const statusOf = (page, name) => rowOf(page, name).getByTestId('status').textContent();

test('with workspaces=none the welcome view shows', async () => {
  const page = await openPreview('?workspaces=none');
  await page.getByTestId('welcome').waitFor();
  // The window says that it shows samples.
  assert.equal(await page.getByTestId('sample-data').textContent(), 'Sample data');
  assert.equal(await page.getByTestId('project-row').count(), 0);
  await finish(page);
});

test('web-console and billing-api run from the start, with their terminal lines and ports', async () => {
  const page = await openPreview();
  await eventually(async () => (await statusOf(page, 'web-console')) === 'Running', { what: 'web-console running' });
  assert.equal(await statusOf(page, 'billing-api'), 'Running');
  assert.equal(await statusOf(page, 'notifier'), 'Stopped');
  assert.equal(await page.getByRole('button', { name: 'Ports' }).textContent().then((t) => t.trim()), 'Ports 2');

  for (const [name, command, port] of [['web-console', 'npm start', 4200], ['billing-api', 'npm run dev', 3000]]) {
    await rowOf(page, name).getByRole('button', { name: `Open terminal for ${name}` }).click();
    await waitForTerminal(page, `preview-orlesk/${name}`, new RegExp(`^\\$ ${command}\\nhttp://localhost:${port}$`, 'm'));
  }
  await page.getByRole('button', { name: 'Ports' }).click();
  const rows = page.getByRole('dialog').locator('tbody tr');
  const cells = await rows.evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.innerText.replace(/\s+/g, ' ').trim())));
  assert.deepEqual(cells, [
    ['3000', 'billing-api npm run dev', 'Listening'],
    ['4200', 'web-console npm start', 'Listening'],
  ]);
  await page.keyboard.press('Escape');
  await finish(page);
});

test('the palette and the document panel work on the samples; Storybook opens in a new tab', async () => {
  const page = await openPreview();
  await page.keyboard.press('Control+k');
  await page.getByRole('combobox', { name: 'Search actions and projects' }).fill('changelog admin');
  await page.getByTestId('palette').getByRole('option', { name: 'Open Changelog' }).first().waitFor();
  await page.keyboard.press('Enter');
  const panel = page.getByTestId('doc-panel');
  await panel.getByTestId('doc-content').getByRole('heading', { name: 'Changelog' }).waitFor();
  await panel.getByRole('tab', { name: 'README' }).click();
  await panel.getByTestId('doc-content').getByRole('heading', { name: 'Admin UI' }).waitFor();
  await panel.getByRole('button', { name: 'Close document' }).click();

  await rowOf(page, 'gateway').getByRole('button', { name: 'Open docs for gateway' }).click();
  await panel.getByTestId('doc-content').getByText('/health:').waitFor();
  await panel.getByRole('button', { name: 'Close document' }).click();

  await browser.context.route('http://127.0.0.1:6006/**', (route) => route.fulfill({ contentType: 'text/html', body: 'sample stories' }));
  const tab = browser.context.waitForEvent('page');
  await rowOf(page, 'web-console').getByRole('button', { name: 'Open Storybook for web-console' }).click();
  assert.equal(await page.getByTestId('doc-status').textContent(), 'Starting Storybook…');
  const storybook = await tab;
  await storybook.waitForLoadState();
  assert.equal(storybook.url(), 'http://127.0.0.1:6006/');
  await storybook.close();
  await finish(page);
});

test('start, terminal echo, an environment save and a branch switch, all on samples', async () => {
  const page = await openPreview();
  await rowOf(page, 'notifier').getByRole('button', { name: 'Start notifier' }).click();
  await waitForTerminal(page, 'preview-orlesk/notifier', /^notifier \$ go run \.\nhttp:\/\/localhost:8080$/m);
  await eventually(async () => (await statusOf(page, 'notifier')) === 'Running', { what: 'notifier running' });

  // Ctrl+C in the terminal ends the run as a finished command; the shell then echoes and knows cd.
  await page.locator('[data-testid=terminal][data-session="preview-orlesk/notifier"] .xterm-screen').click();
  await page.keyboard.press('Control+c');
  await eventually(async () => (await statusOf(page, 'notifier')) === 'Stopped', { what: 'notifier stopped by Ctrl+C' });
  await page.keyboard.type('echo hello preview\r');
  await page.keyboard.type('cd ..\r');
  const text = await waitForTerminal(page, 'preview-orlesk/notifier', /orlesk: stay inside \/home\/ubuntu\/sample-workspace\/notifier\nnotifier \$\s*$/m);
  assert.match(text.replace(/\u00a0/g, ' '), /^\^C\nnotifier \$ echo hello preview\nhello preview\nnotifier \$ cd \.\.$/m);

  // Saving into web-console's staging file creates it, labelled QA.
  await rowOf(page, 'web-console').getByRole('button', { name: 'Environment for web-console' }).click();
  const dialog = page.getByTestId('environment-dialog');
  await dialog.getByRole('button', { name: 'Add QA' }).click();
  await page.keyboard.type('apiUrl');
  await dialog.getByLabel('New variable value').fill('https://staging.example.com');
  await dialog.getByTestId('env-creating').getByRole('button', { name: 'Add', exact: true }).click();
  const staging = dialog.locator('[data-testid=env-file][data-path="src/environments/environment.staging.ts"]');
  assert.equal(await staging.locator('strong').textContent(), 'QA');
  assert.equal(await staging.getByLabel('apiUrl value').inputValue(), 'https://staging.example.com');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  // notifier and worker share one repository: switching notifier to a new branch moves worker.
  await page.getByRole('button', { name: 'Switch branch' }).click();
  const branches = page.getByTestId('branch-switch-dialog');
  const group = branches.getByTestId('branch-group').filter({ hasText: 'notifier, worker' });
  await group.waitFor();
  await group.getByRole('checkbox').check();
  await branches.getByPlaceholder('feature/billing').fill('feature/alerts');
  await branches.getByRole('button', { name: 'Preview' }).click();
  const row = branches.getByTestId('plan-row').filter({ hasText: 'notifier, worker' });
  assert.equal(await row.getByTestId('row-status').textContent(), 'Will create from develop');
  await branches.getByRole('button', { name: 'Switch 2 projects' }).click();
  await eventually(async () => (await row.getByTestId('row-status').textContent()) === 'Created from base', { what: 'the switch' });
  await branches.locator('footer').getByRole('button', { name: 'Close' }).click();
  const branchOf = (name) => rowOf(page, name).locator('.branch-name').textContent();
  assert.deepEqual([await branchOf('notifier'), await branchOf('worker'), await branchOf('gateway')], ['feature/alerts', 'feature/alerts', 'main']);
  assert.match(await terminalText(page, 'preview-orlesk/notifier'), /hello preview/);
  await finish(page);
});

// The whole loop as a user walks it, in the browser and in the desktop window: import a folder,
// Start a project, watch its live output in the terminal, reach the service on its port, Stop it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, labFixture, importFolder, waitForTerminal, httpGet, eventually } from './helpers.mjs';

let app;
let fixture;

before(async () => {
  fixture = labFixture();
  app = await startApp({ shell: fixture.shell });
});

after(async () => {
  await app?.stop();
  fixture?.remove();
});

test('import folder, Start, live output in the terminal, the service answers on its port, Stop', async () => {
  const page = await app.open();
  await importFolder(page, fixture.folder, 'alpha');
  const row = page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText('alpha', { exact: true }) });
  await row.getByTestId('status').getByText('Stopped').waitFor();

  await row.getByRole('button', { name: 'Start alpha' }).click();
  const terminal = page.getByTestId('terminal-dock').getByTestId('terminal');
  await terminal.waitFor();
  const session = await terminal.getAttribute('data-session');
  const text = await waitForTerminal(page, session, /alpha listening on http:\/\/localhost:(\d+)\//, 60_000);
  const port = Number(/alpha listening on http:\/\/localhost:(\d+)\//.exec(text)[1]);
  await row.getByTestId('status').getByText('Running').waitFor();
  assert.equal(await httpGet(port), `alpha answers on ${port}`);

  await row.getByRole('button', { name: 'Stop alpha' }).click();
  await page.getByTestId('terminal-dock').waitFor({ state: 'detached' });
  await row.getByTestId('status').getByText('Stopped').waitFor();
  await eventually(async () => (await httpGet(port)) === null, { what: `port ${port} free again` });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the terminal that a Start opens leaves the focus in a field the user moved to meanwhile', async () => {
  const page = await app.open();
  await importFolder(page, fixture.folder, 'alpha');
  const row = page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText('alpha', { exact: true }) });
  // Start, and straight on to the filter in the same task: before the core has answered.
  await page.evaluate(() => {
    document.querySelector('[aria-label="Start alpha"]').click();
    const input = document.querySelector('[aria-label="Filter projects"]');
    input.focus();
    input.value = 'alp';
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const filter = page.getByLabel('Filter projects');
  const terminal = page.getByTestId('terminal-dock').getByTestId('terminal');
  await terminal.waitFor();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Filter projects');
  await page.keyboard.type('ha');
  assert.equal(await filter.inputValue(), 'alpha');

  await row.getByRole('button', { name: 'Stop alpha' }).click();
  await page.getByTestId('terminal-dock').waitFor({ state: 'detached' });
  assert.deepEqual(page.problems, []);
  await page.close();
});


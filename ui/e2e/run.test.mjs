// A run end to end against a real `orlesk serve`: Start types the command into the session's shell,
// its output reaches the dock through "pty-output", and Stop ends it and closes its tab.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openApp, coreHas, projectsFixture, pickInPagePicker } from './helpers.mjs';

let server;
let browser;
let fixture;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  fixture = projectsFixture();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fixture?.remove();
});

test('Start types the command into the session shell and its output reaches the dock', async (t) => {
  if (!coreHas('scan_folder', { path: fixture.folder }) || !coreHas('list_ports', {})) {
    t.skip('the core cannot scan folders yet');
    return;
  }
  const page = await openApp(browser.context, server);
  await page.getByRole('button', { name: 'Import a folder of projects' }).click();
  await pickInPagePicker(page, fixture.folder, 'storefront');
  await page.getByTestId('scan-summary').getByRole('button', { name: 'Done' }).click();

  // api's dev script runs a server.js that does not exist, so node fails with its message.
  await page.getByRole('button', { name: 'Start api' }).click();
  const dock = page.getByTestId('terminal-dock');
  await dock.waitFor();
  const row = page.getByTestId('project-row').filter({ hasText: 'api' });
  await dock.locator('.output').getByText(/Cannot find module .*server\.js/).waitFor({ timeout: 20_000 });
  assert.match(await dock.locator('.output').textContent(), /npm run dev/);
  assert.equal(await page.getByTestId('terminal-dock').getByRole('tab').count(), 1);

  // Stop closes the project's tab and leaves it stopped without a failure.
  const stop = row.getByRole('button', { name: 'Stop api' });
  if (await stop.count()) await stop.click();
  else await page.getByRole('button', { name: 'Close api' }).click();
  await dock.waitFor({ state: 'detached' });
  await row.getByText('Stopped').waitFor();
  assert.deepEqual(page.problems, []);
  await page.close();
});

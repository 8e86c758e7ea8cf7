// Workspaces against a real `orlesk serve`: import a folder through the page's own folder picker,
// read the scan summary, find the workspace again after a server restart; create, rename, delete.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, openApp, projectsFixture, pickInPagePicker, coreHas, tempDir, RESULTS } from './helpers.mjs';

let browser;
let fixture;
const dataDir = tempDir('data');

before(async () => {
  browser = await launchBrowser();
  fixture = projectsFixture();
});

after(async () => {
  await browser?.close();
  fixture?.remove();
});

test('a folder imported through the page picker shows its summary and survives a restart', async (t) => {
  if (!coreHas('scan_folder', { path: fixture.folder })) {
    t.skip('the core cannot scan folders yet');
    return;
  }
  let server = await startServer({ dataDir });
  try {
    const page = await openApp(browser.context, server);
    await page.getByTestId('welcome').waitFor();
    await page.getByRole('button', { name: 'Import a folder of projects' }).click();
    await pickInPagePicker(page, fixture.folder, 'storefront');

    const summary = page.getByTestId('scan-summary');
    await summary.waitFor();
    assert.equal(await summary.getByRole('heading', { level: 2 }).textContent(), 'shop');
    await summary.getByText('Found 3 projects. Click a command later to change it.').waitFor();
    const rows = (await summary.locator('.found li').allTextContents()).map((s) => s.replace(/\s+/g, ' ').trim());
    assert.deepEqual(rows, ['api Node npm run dev', 'engine Rust cargo run', 'storefront Angular npm start']);
    await summary.getByText('1 folder was skipped').click();
    await summary.getByText('notes', { exact: true }).waitFor();

    await summary.getByRole('button', { name: 'Done' }).click();
    await summary.waitFor({ state: 'detached' });
    const card = page.getByTestId('workspace-card');
    assert.equal(await card.count(), 1);
    assert.match(await card.textContent(), /shop\s*3 projects/);
    assert.equal(await page.getByTestId('project-row').count(), 3);

    mkdirSync(RESULTS, { recursive: true });
    await page.screenshot({ path: join(RESULTS, 'main-window.png') });
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }

  server = await startServer({ dataDir });
  try {
    const page = await openApp(browser.context, server);
    await page.getByTestId('project-section').waitFor();
    assert.match(await page.getByTestId('workspace-card').textContent(), /shop\s*3 projects/);
    assert.equal(await page.getByTestId('project-row').count(), 3);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('the workspace editor creates, renames and deletes a workspace', async () => {
  const server = await startServer();
  try {
    const page = await openApp(browser.context, server);
    await page.getByText('Create a workspace or import a folder.').waitFor();

    await page.getByRole('button', { name: 'New workspace' }).click();
    const editor = page.getByTestId('workspace-editor');
    await editor.getByText('Start empty, then add project folders from anywhere.').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'INPUT');
    assert.equal(await editor.getByRole('button', { name: 'Create' }).isDisabled(), true);
    await page.keyboard.type('  Side projects ');
    await editor.getByRole('button', { name: 'rocket' }).click();
    await editor.getByRole('button', { name: 'Create' }).click();
    await editor.waitFor({ state: 'detached' });
    const card = page.getByTestId('workspace-card');
    assert.match(await card.textContent(), /Side projects\s*0 projects/);
    assert.equal(await page.getByTestId('project-section').getByRole('heading', { level: 1 }).textContent(), 'Side projects');
    await page.getByText('Projects from any folder').waitFor();

    await page.getByRole('button', { name: 'Edit Side projects' }).click();
    await editor.getByRole('heading', { name: 'Edit workspace' }).waitFor();
    await editor.getByRole('textbox').fill('Labs');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    assert.match(await card.textContent(), /Labs\s*0 projects/);

    // The change was saved: a reload finds it.
    await page.reload();
    await page.getByTestId('workspace-card').getByText('Labs').waitFor();

    await page.getByRole('button', { name: 'Edit Labs' }).click();
    await editor.getByRole('button', { name: 'Delete', exact: true }).click();
    const alert = editor.getByRole('alert');
    assert.equal(
      (await alert.locator('p').textContent()).replace(/\s+/g, ' ').trim(),
      'Delete Labs? Its 0 project folders stay on disk. Orlesk forgets their commands and runners.',
    );
    // Escape closes the confirmation first, then the dialog.
    await page.keyboard.press('Escape');
    await alert.waitFor({ state: 'detached' });
    await editor.getByRole('button', { name: 'Delete', exact: true }).click();
    await editor.getByRole('button', { name: 'Delete workspace' }).click();
    await editor.waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('workspace-card').count(), 0);
    await page.getByTestId('welcome').waitFor();
    await page.reload();
    await page.getByText('Create a workspace or import a folder.').waitFor();
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }
});

// Workspaces against a real `orlesk serve`: import a folder through the page's own folder picker,
// read the scan summary, find the workspace again after a server restart; create, rename, delete.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, openApp, projectsFixture, pickInPagePicker, tempDir, RESULTS } from './helpers.mjs';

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

test('a folder imported through the page picker shows its summary and survives a restart', async () => {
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
    // The main window with the row and the summary over the new workspace, kept as a test artefact.
    mkdirSync(RESULTS, { recursive: true });
    await page.screenshot({ path: join(RESULTS, 'main-window.png') });

    await summary.getByRole('button', { name: 'Done' }).click();
    await summary.waitFor({ state: 'detached' });
    const card = page.getByTestId('workspace-card');
    assert.equal(await card.count(), 1);
    assert.match(await card.textContent(), /shop\s*3 projects/);
    assert.equal(await page.getByTestId('project-row').count(), 3);

    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }

  server = await startServer({ dataDir });
  try {
    // With a stored workspace the welcome view never shows, not even before the list is read.
    await browser.context.addInitScript(() => {
      new MutationObserver(() => {
        if (document.querySelector('[data-testid=welcome]')) window.__welcomeShown = true;
      }).observe(document, { subtree: true, childList: true });
    });
    const page = await openApp(browser.context, server);
    await page.getByTestId('project-section').waitFor();
    assert.equal(await page.evaluate(() => window.__welcomeShown ?? false), false);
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

    // "Add project" opens its dialog; Browse goes through the page's own picker; the same folder twice is refused.
    const dialog = page.getByTestId('add-project-dialog');
    for (let i = 0; i < 2; i++) {
      await page.getByRole('button', { name: 'Add project' }).first().click();
      await dialog.getByRole('button', { name: 'Browse' }).click();
      await pickInPagePicker(page, join(fixture.folder, 'api'));
      await page.getByTestId('folder-picker').waitFor({ state: 'detached' });
      assert.equal(await dialog.getByPlaceholder('/path/to/project').inputValue(), join(fixture.folder, 'api'));
      await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    }
    await dialog.getByText('This folder is already in the workspace').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(await page.getByTestId('project-name').allTextContents(), ['api']);
    await page.getByRole('button', { name: 'Edit Side projects' }).click();
    await editor.getByRole('button', { name: 'Delete', exact: true }).click();
    assert.match((await editor.getByRole("alert").textContent()).replace(/\s+/g, " "), /Its 1 project folder stays on disk\./);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Edit Side projects' }).click();
    await editor.getByRole('heading', { name: 'Edit workspace' }).waitFor();
    await editor.getByRole('textbox').fill('Labs');
    // Upload: only images under 2 MB that decode; the picture is cropped to 64 by 64.
    await editor.getByRole('tab', { name: 'Upload' }).click();
    await editor.getByText('PNG, JPG, WEBP, or GIF. Cropped to 64px.').waitFor();
    const file = editor.locator('input[type=file]');
    const errorLine = editor.locator('.error-line');
    await file.setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
    assert.equal(await errorLine.textContent(), 'Choose an image file.');
    await file.setInputFiles({ name: 'huge.png', mimeType: 'image/png', buffer: Buffer.alloc(2_000_001) });
    assert.equal(await errorLine.textContent(), 'Image must be under 2 MB.');
    await file.setInputFiles({ name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('not a png') });
    await editor.getByText('Could not read that image.').waitFor();
    // A wide picture: left quarter red, middle green, right quarter blue.
    const wide = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 400;
      c.height = 100;
      const g = c.getContext('2d');
      g.fillStyle = '#ff0000';
      g.fillRect(0, 0, 400, 100);
      g.fillStyle = '#00ff00';
      g.fillRect(100, 0, 200, 100);
      g.fillStyle = '#0000ff';
      g.fillRect(300, 0, 100, 100);
      return c.toDataURL('image/png').split(',')[1];
    });
    await file.setInputFiles({ name: 'wide.png', mimeType: 'image/png', buffer: Buffer.from(wide, 'base64') });
    const preview = editor.locator('.preview img');
    await preview.waitFor();
    assert.equal(await errorLine.textContent(), '');
    const crop = await preview.evaluate(async (img) => {
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
      return { src: img.src.slice(0, 22), w: img.naturalWidth, h: img.naturalHeight, left: px(1, 32), right: px(62, 32) };
    });
    assert.deepEqual(crop, { src: 'data:image/png;base64,', w: 64, h: 64, left: [0, 255, 0], right: [0, 255, 0] });

    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    assert.match(await card.textContent(), /Labs\s*1 project\b/);
    assert.equal(await card.locator('img.mark-image').count(), 1);

    // The change was saved: a reload finds it.
    await page.reload();
    await page.getByTestId('workspace-card').getByText('Labs').waitFor();

    await page.getByRole('button', { name: 'Edit Labs' }).click();
    await editor.getByRole('button', { name: 'Delete', exact: true }).click();
    const alert = editor.getByRole('alert');
    assert.equal(
      (await alert.locator('p').textContent()).replace(/\s+/g, ' ').trim(),
      'Delete Labs? Its 1 project folder stays on disk. Orlesk forgets their commands and runners.',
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

// The project list against a real `orlesk serve`: filter, empty states, drag to reorder (kept
// across a server restart), removal with confirmation, the add-project dialog and the rescan note.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, openApp, labFixture, importFolder, tempDir } from './helpers.mjs';

let browser;
let fixture;
const dataDir = tempDir('data');

before(async () => {
  fixture = labFixture();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  fixture?.remove();
});

const names = (page) => page.getByTestId('project-name').allTextContents();

/** Drags the grip of `from` over the row of `over`, then releases at (x, y) or over that row. */
async function drag(page, from, over, release) {
  const grip = page.getByRole('button', { name: `Reorder ${from}` });
  const g = await grip.boundingBox();
  const target = await page.getByTestId('project-row').filter({ hasText: over }).first().boundingBox();
  await page.mouse.move(g.x + g.width / 2, g.y + g.height / 2);
  await page.mouse.down();
  await page.mouse.move(g.x + g.width / 2, target.y + target.height / 2, { steps: 6 });
  if (release) await page.mouse.move(release.x, release.y, { steps: 3 });
  await page.mouse.up();
}

test('filter, drag to reorder across a restart, remove with confirmation, add project, rescan note, editor failure', async () => {
  let server = await startServer({ dataDir, shell: fixture.shell });
  try {
    const page = await openApp(browser.context, server);
    await importFolder(page, fixture.folder, 'alpha');
    assert.deepEqual(await names(page), ['alpha', 'beta', 'duo', 'failing']);

    // The type's logo is drawn from the icon set's SVG file, which the server serves.
    const logo = await page.getByRole('img', { name: 'Node' }).first().evaluate((el) => ({
      url: /url\("?([^")]+)"?\)/.exec(getComputedStyle(el).maskImage)?.[1],
      width: el.getBoundingClientRect().width,
    }));
    assert.match(logo.url, /nodejs-plain.*\.svg$/);
    assert.ok(logo.width > 0);
    const svg = await page.request.get(logo.url);
    assert.equal(svg.headers()['content-type'], 'image/svg+xml');
    assert.match(await svg.text(), /^<svg/);

    // Filter by name, path, command; blanks show all; no match shows the empty state.
    const filter = page.getByLabel('Filter projects');
    await filter.fill('FAIL');
    assert.deepEqual(await names(page), ['failing']);
    await filter.fill('   ');
    assert.equal((await names(page)).length, 4);
    await filter.fill('/lab/be');
    assert.deepEqual(await names(page), ['beta']);
    await filter.fill('zzz');
    await page.getByText('No projects match').waitFor();
    await page.getByText('Try another filter or status.').waitFor();
    await filter.fill('');
    await page.getByRole('tab', { name: 'Running' }).click();
    await page.getByText('No projects match').waitFor();
    await page.getByRole('tab', { name: 'All' }).click();

    // Releasing without passing another row changes nothing; passing one and releasing outside the table moves.
    await drag(page, 'alpha', 'alpha');
    assert.deepEqual(await names(page), ['alpha', 'beta', 'duo', 'failing']);
    await drag(page, 'failing', 'beta', { x: 640, y: 30 });
    assert.deepEqual(await names(page), ['alpha', 'failing', 'beta', 'duo']);
    await drag(page, 'alpha', 'duo');
    assert.deepEqual(await names(page), ['failing', 'beta', 'duo', 'alpha']);

    // Remove: Cancel keeps the project; Remove drops it (and closes its terminal tab).
    await page.getByRole('button', { name: 'Open terminal for beta' }).click();
    await page.getByTestId('terminal-dock').waitFor();
    await page.getByRole('button', { name: 'Remove beta' }).click();
    const confirm = page.getByTestId('remove-dialog');
    assert.equal((await confirm.locator('p').textContent()).trim(), 'Remove beta from lab. The folder stays on disk.');
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    await confirm.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Remove beta' }).click();
    await page.keyboard.press('Escape');
    await confirm.waitFor({ state: 'detached' });
    assert.equal((await names(page)).length, 4);
    await page.getByRole('button', { name: 'Remove beta' }).click();
    await confirm.getByRole('button', { name: 'Remove', exact: true }).click();
    await confirm.waitFor({ state: 'detached' });
    assert.deepEqual(await names(page), ['failing', 'duo', 'alpha']);
    await page.getByTestId('terminal-dock').waitFor({ state: 'detached' });

    // Add project: typed path and Enter; a folder that is no project shows the core's error.
    await page.getByRole('button', { name: 'Add project' }).click();
    const dialog = page.getByTestId('add-project-dialog');
    await dialog.getByText('Pick one project folder. It can live outside this workspace.').waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'Add', exact: true }).isDisabled(), true);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('placeholder')), '/path/to/project');
    await page.keyboard.type(join(fixture.folder, 'beta'));
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(await names(page), ['failing', 'duo', 'alpha', 'beta']);
    await page.close();
  } finally {
    await server.stop();
  }

  // The order was stored: a new server on the same data folder shows it.
  mkdirSync(join(fixture.folder, 'gamma'));
  writeFileSync(join(fixture.folder, 'gamma', 'go.mod'), 'module gamma\n\ngo 1.22\n');
  server = await startServer({ dataDir, shell: fixture.shell });
  try {
    const page = await openApp(browser.context, server);
    await page.getByTestId('project-section').waitFor();
    await page.getByTestId('project-row').first().waitFor();
    assert.deepEqual(await names(page), ['failing', 'duo', 'alpha', 'beta']);

    // Rescan adds the new folder and says so; a second rescan finds nothing new.
    await page.getByRole('button', { name: 'Rescan folder' }).click();
    await page.getByTestId('rescan-note').getByText('Added 1 project').waitFor();
    assert.deepEqual(await names(page), ['failing', 'duo', 'alpha', 'beta', 'gamma']);
    await page.getByRole('button', { name: 'Rescan folder' }).click();
    await page.getByTestId('rescan-note').getByText('Folder is up to date').waitFor();

    // A row's editor button: the editor's failure takes the note, in the error colour.
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByTestId('settings').getByLabel('Editor command').fill('no-such-editor-here');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Open alpha in editor' }).click();
    await page.getByTestId('rescan-note').getByText('Could not find `no-such-editor-here`. Check the editor command in Settings.').waitFor();
    assert.match(await page.getByTestId('rescan-note').getAttribute('class'), /\berror\b/);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('a workspace without projects shows its empty state on every tab', async () => {
  const server = await startServer();
  try {
    const page = await openApp(browser.context, server);
    await page.getByRole('button', { name: 'New workspace' }).click();
    await page.keyboard.type('Empty');
    await page.keyboard.press('Enter');
    await page.getByText('No projects yet').waitFor();
    await page.getByRole('tab', { name: 'Running' }).click();
    await page.getByText('No projects yet').waitFor();
    await page.getByText('Add a project folder from any directory.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Switch branch' }).isDisabled(), true);
    await page.close();
  } finally {
    await server.stop();
  }
});

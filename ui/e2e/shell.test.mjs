// Window-wide behaviour against a real `orlesk serve`: the keyboard rules and the stored theme.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openApp, projectsFixture, pickInPagePicker } from './helpers.mjs';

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

test('Ctrl+K toggles the palette, Escape closes it and gives the focus back', async () => {
  const page = await openApp(browser.context, server);
  const palette = page.getByTestId('palette');
  await page.getByRole('button', { name: 'New workspace' }).focus();
  await page.keyboard.press('Control+k');
  await palette.waitFor();
  await page.keyboard.press('Control+K');
  await palette.waitFor({ state: 'detached' });
  await page.keyboard.press('Meta+k');
  await palette.waitFor();
  await page.keyboard.press('Escape');
  await palette.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'New workspace');
  // With Shift held, Ctrl+K is not the palette's shortcut.
  await page.keyboard.press('Control+Shift+K');
  assert.equal(await palette.count(), 0);

  // Escape closes the Ports dialog; with the palette open above it, the palette goes first.
  await page.getByRole('button', { name: 'Ports' }).click();
  const ports = page.getByTestId('ports-dialog');
  await ports.waitFor();
  await page.keyboard.press('Control+k');
  await palette.waitFor();
  await page.keyboard.press('Escape');
  await palette.waitFor({ state: 'detached' });
  assert.equal(await ports.count(), 1);
  await page.keyboard.press('Escape');
  await ports.waitFor({ state: 'detached' });
  // The workspace editor handles Escape itself, but a palette opened above it goes first.
  await page.getByRole('button', { name: 'New workspace' }).click();
  const editor = page.getByTestId('workspace-editor');
  await editor.waitFor();
  await page.keyboard.press('Control+k');
  await palette.waitFor();
  await page.keyboard.press('Escape');
  await palette.waitFor({ state: 'detached' });
  assert.equal(await editor.count(), 1);
  await page.keyboard.press('Escape');
  await editor.waitFor({ state: 'detached' });
  // A click on the backdrop closes a dialog, a click inside does not.
  await page.getByRole('button', { name: 'Settings' }).click();
  const settings = page.getByTestId('settings');
  await settings.getByRole('heading', { name: 'Settings' }).click();
  assert.equal(await settings.count(), 1);
  await page.mouse.click(5, 5);
  await settings.waitFor({ state: 'detached' });
  await page.close();
});

test('Ctrl+` shows and hides the terminal dock only while the workspace has terminal tabs', async () => {
  const page = await openApp(browser.context, server);
  await page.getByRole('button', { name: 'New workspace' }).click();
  await page.keyboard.type('Keys');
  await page.keyboard.press('Enter');
  await page.getByTestId('project-section').waitFor();
  await page.keyboard.press('Control+`');
  assert.equal(await page.getByTestId('terminal-dock').count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Show terminal' }).count(), 0);
  // Ctrl+F outside the dock focuses the project filter.
  await page.getByRole('button', { name: 'Ports' }).focus();
  await page.keyboard.press('Control+f');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Filter projects');

  // A workspace with projects, and a terminal tab for one of them.
  await page.getByRole('button', { name: 'Import folder' }).click();
  await pickInPagePicker(page, fixture.folder, 'storefront');
  await page.getByTestId('scan-summary').getByRole('button', { name: 'Done' }).click();
  await page.getByRole('button', { name: 'Open terminal for api' }).click();
  const dock = page.getByTestId('terminal-dock');
  await dock.waitFor();
  await page.keyboard.press('Control+`');
  await dock.waitFor({ state: 'hidden' });
  await page.getByRole('button', { name: 'Show terminal' }).waitFor();
  await page.keyboard.press('Control+`');
  await dock.waitFor({ state: 'visible' });
  assert.equal(await page.getByRole('button', { name: 'Show terminal' }).count(), 0);
  // Another workspace without tabs: the dock is not shown and Ctrl+` does nothing.
  await page.getByTestId('workspace-card').filter({ hasText: 'Keys' }).getByRole('button').first().click();
  assert.equal(await dock.count(), 0);
  await page.keyboard.press('Control+`');
  assert.equal(await page.getByRole('button', { name: 'Show terminal' }).count(), 0);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a light theme survives a reload without a dark first paint', async () => {
  const page = await openApp(browser.context, server);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Light theme' }).click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await page.keyboard.press('Escape');

  // Record the theme at the moment the body element first exists, before any module runs.
  await page.addInitScript(() => {
    const seen = [];
    window.__firstThemes = seen;
    new MutationObserver((_, observer) => {
      if (document.body) {
        seen.push(document.documentElement.getAttribute('data-theme'));
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  await page.reload();
  await page.waitForSelector('.topbar');
  // The stylesheet blocks the first paint, and by the time the body exists the theme is set.
  assert.deepEqual(await page.evaluate(() => window.__firstThemes), ['light']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(231, 224, 221)');
  assert.equal(await page.evaluate(() => localStorage.getItem('orlesk-theme')), 'light');
  await page.close();
});

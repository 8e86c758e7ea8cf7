// Keyboard walks against a real `orlesk serve`: copy and paste in a terminal through the clipboard
// (keys and context menu), the tab strip with more tabs than fit, and every dialog taking the
// focus, keeping Tab inside and giving the focus back to the control that opened it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openApp, importFolder, workbenchFixture, waitForTerminal, terminalText, eventually } from './helpers.mjs';

let browser;
let fixture;
let server;
let page;

before(async () => {
  fixture = workbenchFixture();
  server = await startServer({ shell: fixture.shell });
  browser = await launchBrowser();
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  page = await openApp(browser.context, server);
  await page.setViewportSize({ width: 1366, height: 768 });
  await importFolder(page, fixture.folder, 'docs');
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fixture?.remove();
});

const row = (name) => page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText(name, { exact: true }) });
const dock = () => page.getByTestId('terminal-dock');
const tabs = () => dock().getByTestId('terminal-tab');
const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
const setClipboard = (text) => page.evaluate((t) => navigator.clipboard.writeText(t), text);
/** The session whose terminal has the keyboard focus, or null. */
const focusedSession = () => page.evaluate(() => document.activeElement?.closest('[data-testid=terminal]')?.getAttribute('data-session') ?? null);
const selectionShown = (session) => page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-selection div`).count();

/** The middle of the first occurrence of `text` on the terminal's screen. */
async function textPoint(session, text) {
  return page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-rows`).evaluate((rows, wanted) => {
    for (const row of rows.children) {
      const at = row.textContent.indexOf(wanted);
      if (at < 0) continue;
      const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
      let offset = 0;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (at + 1 < offset + node.textContent.length) {
          const range = document.createRange();
          range.setStart(node, at + 1 - offset);
          range.setEnd(node, at + 2 - offset);
          const r = range.getBoundingClientRect();
          return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        }
        offset += node.textContent.length;
      }
    }
    return null;
  }, text);
}

async function selectWord(session, word) {
  const point = await textPoint(session, word);
  assert.ok(point, `${word} is on the screen`);
  await page.mouse.dblclick(point.x, point.y);
  await eventually(async () => (await selectionShown(session)) > 0, { what: `${word} selected` });
  return point;
}

test('terminal: Ctrl+Shift+C, Ctrl+C with a selection, the context menu copy; Ctrl+C without one interrupts; Ctrl+Shift+V and the menu paste', async () => {
  await row('accounts-service').getByRole('button', { name: 'Open terminal for accounts-service' }).click();
  const session = await tabs().filter({ hasText: 'accounts-service' }).getAttribute('data-tab-id');
  await page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-screen`).click();
  await page.keyboard.type('echo copy-$((6*7)) menu-$((3*3))\r');
  await waitForTerminal(page, session, /^copy-42 menu-9/m);

  // Ctrl+Shift+C copies and keeps the selection.
  await selectWord(session, 'copy-42');
  await page.keyboard.press('Control+Shift+C');
  await eventually(async () => (await clipboard()) === 'copy-42', { what: 'copy-42 on the clipboard' });
  assert.ok((await selectionShown(session)) > 0);

  // Ctrl+C with a selection copies it instead of interrupting, and clears it.
  await setClipboard('');
  await selectWord(session, 'menu-9');
  await page.keyboard.press('Control+c');
  await eventually(async () => (await clipboard()) === 'menu-9', { what: 'menu-9 on the clipboard' });
  await eventually(async () => (await selectionShown(session)) === 0, { what: 'the selection cleared' });
  assert.doesNotMatch(await terminalText(page, session), /\^C/);

  // Without a selection Ctrl+C reaches the shell.
  await page.keyboard.type('sleep 30\r');
  await page.keyboard.press('Control+c');
  // ^C shows after the command line (on the next line once sleep runs, on the same line before).
  await waitForTerminal(page, session, /sleep 30\s*\n?\^C/);

  // Ctrl+Shift+V pastes the clipboard into the shell.
  await setClipboard('echo pasted-$((5*5))');
  await page.keyboard.press('Control+Shift+V');
  await page.keyboard.press('Enter');
  await waitForTerminal(page, session, /^pasted-25$/m);

  // The context menu: Copy is greyed out without a selection, copies with one; Paste pastes; the
  // keys go back to the terminal after each.
  const menu = page.getByTestId('terminal-menu');
  const screen = page.locator(`[data-testid=terminal][data-session="${session}"] .xterm-screen`);
  // The grid fits the dock: its last row ends inside it (nothing for a focus to scroll into view).
  const [grid, dockBox] = [await screen.boundingBox(), await dock().boundingBox()];
  assert.ok(grid.y + grid.height <= dockBox.y + dockBox.height, `the terminal grid ends at ${grid.y + grid.height}, the dock at ${dockBox.y + dockBox.height}`);
  await screen.click({ button: 'right', position: { x: 600, y: 150 } });
  assert.equal(await menu.getByRole('menuitem', { name: 'Copy' }).getAttribute('aria-disabled'), 'true');
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });
  assert.equal(await focusedSession(), session);

  const point = await selectWord(session, 'pasted-25');
  await page.mouse.click(point.x, point.y, { button: 'right' });
  await menu.getByRole('menuitem', { name: 'Copy' }).click();
  await eventually(async () => (await clipboard()) === 'pasted-25', { what: 'pasted-25 on the clipboard' });
  assert.equal(await focusedSession(), session);

  await setClipboard('echo from-menu-$((2*4))');
  await screen.click({ button: 'right', position: { x: 600, y: 150 } });
  await menu.getByRole('menuitem', { name: 'Paste' }).click();
  assert.equal(await focusedSession(), session);
  await page.keyboard.press('Enter');
  await waitForTerminal(page, session, /^from-menu-8$/m);

  await dock().getByRole('button', { name: 'Close accounts-service' }).click();
  await dock().waitFor({ state: 'detached' });
});

test('terminal tabs: the newest tab is always in view, the list reaches every tab, arrows and Delete work', async () => {
  const strip = dock().locator('.tabs');
  for (const name of fixture.names) {
    await row(name).getByRole('button', { name: `Open terminal for ${name}` }).click();
    const tab = tabs().filter({ hasText: name });
    await eventually(async () => (await tab.getAttribute('aria-selected')) === 'true', { what: `${name} in front` });
    // The front tab and its close button lie wholly inside the strip's visible part.
    await eventually(async () => {
      const [s, t] = [await strip.boundingBox(), await tab.locator('..').boundingBox()];
      return t.x >= s.x - 1 && t.x + t.width <= s.x + s.width + 1;
    }, { what: `${name}'s tab in view`, timeout: 5000 });
  }
  assert.equal(await tabs().count(), 12);

  // The list of all terminals brings the first one to the front, in view.
  await dock().getByRole('button', { name: 'All terminals' }).click();
  const list = page.getByTestId('terminal-list');
  assert.equal(await list.getByRole('menuitem').count(), 12);
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'users-service');
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  await list.waitFor({ state: 'detached' });
  const first = tabs().filter({ hasText: 'accounts-service' });
  await eventually(async () => (await first.getAttribute('aria-selected')) === 'true', { what: 'accounts-service in front' });
  const [s, t] = [await strip.boundingBox(), await first.boundingBox()];
  assert.ok(t.x >= s.x - 1 && t.x + t.width <= s.x + s.width + 1, 'the chosen tab is in view');

  // Only the front tab is in the Tab order; arrows move among the tabs, Enter brings one to the
  // front (its terminal takes the keys), Delete closes the focused one.
  await first.focus();
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'billing-service');
  await page.keyboard.press('Enter');
  const billing = await tabs().filter({ hasText: 'billing-service' }).getAttribute('data-tab-id');
  await eventually(async () => (await focusedSession()) === billing, { what: 'billing-service has the keys' });
  assert.deepEqual(await tabs().evaluateAll((all) => all.map((t) => t.tabIndex).filter((i) => i === 0).length), 1);
  // Delete on a tab behind the front one closes it and leaves the focus on its neighbour.
  await tabs().filter({ hasText: 'catalog-service' }).focus();
  await page.keyboard.press('Delete');
  await eventually(async () => (await tabs().count()) === 11, { what: 'a tab closed' });
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'docs');
  assert.equal(await tabs().filter({ hasText: 'billing-service' }).getAttribute('aria-selected'), 'true');

  for (const name of fixture.names.filter((n) => n !== 'catalog-service')) {
    await dock().getByRole('button', { name: `Close ${name}` }).click();
  }
  await dock().waitFor({ state: 'detached' });
});

/**
 * Opens a dialog from `opener` with the keyboard, checks where the focus lands, that 25 Tabs,
 * 5 Shift+Tabs and Ctrl+F (the filter's shortcut) stay inside, and that closing (Escape by default)
 * gives the focus back to `opener`.
 */
async function walk(opener, id, { first, open = 'Enter', close = async () => page.keyboard.press('Escape'), ready } = {}) {
  await opener.focus();
  await page.keyboard.press(open);
  const dialog = page.getByTestId(id);
  await dialog.waitFor();
  if (ready) await ready(dialog);
  const where = () => page.evaluate(() => {
    const el = document.activeElement;
    const label = el?.getAttribute('aria-label') || el?.labels?.[0]?.textContent?.trim() || el?.textContent?.trim();
    return { dialog: el?.closest('[role=dialog]')?.getAttribute('data-testid') ?? null, label };
  });
  await eventually(async () => (await where()).dialog === id, { what: `the focus in ${id}`, timeout: 5000 });
  if (first) assert.equal((await where()).label, first, `${id} starts on ${first}`);
  for (const key of [...Array(25).fill('Tab'), ...Array(5).fill('Shift+Tab'), 'Control+f']) {
    await page.keyboard.press(key);
    assert.equal((await where()).dialog, id, `${key} stays inside ${id}`);
  }
  await close(dialog);
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await opener.evaluate((el) => el === document.activeElement), true, `the focus is back on the opener of ${id}`);
}

test('every dialog takes the focus, keeps Tab inside and gives the focus back to what opened it', async () => {
  await walk(page.getByRole('button', { name: 'Settings' }), 'settings', { first: 'Light theme' });
  await walk(page.getByRole('button', { name: 'Ports' }), 'ports-dialog', { first: 'Close' });
  await walk(page.getByRole('button', { name: 'Rescan folder' }), 'palette', { open: 'Control+k', first: 'Search actions and projects' });
  await walk(page.getByRole('button', { name: 'New workspace' }), 'workspace-editor', { first: 'Name' });
  await walk(page.getByRole('button', { name: 'Add project', exact: true }), 'add-project-dialog', { first: 'Folder' });
  await walk(page.getByRole('button', { name: 'Edit command for docs' }), 'command-dialog', { first: 'Command 1' });
  await walk(page.getByRole('button', { name: 'Remove docs' }), 'remove-dialog', { first: 'Cancel' });
  await walk(page.getByRole('button', { name: 'Environment for docs' }), 'environment-dialog', {
    ready: (d) => d.getByTestId('env-file').first().waitFor(),
  });
  await walk(page.getByRole('button', { name: 'Switch branch' }), 'branch-switch-dialog', {
    first: 'Branch',
    ready: (d) => d.getByTestId('branch-group').first().waitFor(),
  });

  // A confirmation inside the workspace editor takes the focus when it replaces the buttons, and
  // hands it back when it goes.
  await walk(page.getByRole('button', { name: 'Edit workbench' }), 'workspace-editor', {
    close: async (d) => {
      await d.getByRole('button', { name: 'Delete', exact: true }).focus();
      await page.keyboard.press('Enter');
      await d.getByRole('button', { name: 'Keep it' }).waitFor();
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Keep it');
      await page.keyboard.press('Escape');
      await d.getByRole('button', { name: 'Keep it' }).waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => !!document.activeElement?.closest('[data-testid=workspace-editor]')), true);
      await page.keyboard.press('Escape');
    },
  });

  // The page's folder picker, and the scan summary that follows an import.
  const importButton = page.getByRole('button', { name: 'Import folder', exact: true });
  await walk(importButton, 'folder-picker', { first: 'Folder path', ready: (d) => d.locator('.entries li').first().waitFor() });
  await importButton.focus();
  await page.keyboard.press('Enter');
  const picker = page.getByTestId('folder-picker');
  await picker.getByTestId('picker-path').fill(fixture.folder);
  await page.keyboard.press('Enter');
  await picker.getByRole('button', { name: 'docs', exact: true }).waitFor();
  await picker.getByTestId('picker-choose').click();
  const summary = page.getByTestId('scan-summary');
  await summary.waitFor();
  await eventually(() => page.evaluate(() => document.activeElement?.textContent === 'Done'), { what: 'the summary focused on Done' });
  await page.keyboard.press('Escape');
  await summary.waitFor({ state: 'detached' });
  assert.equal(await importButton.evaluate((el) => el === document.activeElement), true);
  assert.deepEqual(page.problems, []);
});

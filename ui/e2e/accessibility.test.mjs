// Every view and every dialog of the window, in both themes, checked by axe-core with the WCAG 2.x
// A and AA rules (2.2 included) against a real `orlesk serve`: no violation of impact serious or
// critical. On the way: the window at 1366×768 with the dock open shows at least eight whole
// project rows, only the list scrolls, and the screenshot is kept in ui/test-results.
//
// The page's content policy refuses a script tag; AxeBuilder hands axe to the page through the
// browser's debugging protocol (an evaluate), which the policy does not govern.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { AxeBuilder } from '@axe-core/playwright';
import { startServer, launchBrowser, workbenchFixture, eventually, RESULTS } from './helpers.mjs';

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];

let browser;
let fixture;

before(async () => {
  fixture = workbenchFixture();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  fixture?.remove();
});

/** Runs axe over the page as it is now; serious and critical findings go to `found`. */
async function check(page, where, found) {
  const { violations } = await new AxeBuilder({ page }).withTags(TAGS).analyze();
  for (const v of violations) {
    if (v.impact !== 'serious' && v.impact !== 'critical') continue;
    found.push(`${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}: ${v.nodes[0].failureSummary.replace(/\s+/g, ' ')}`);
  }
}

/** Opens the app in a fresh page of 1366×768 whose stored theme is `theme`. */
async function openThemed(server, theme) {
  const page = await browser.context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.addInitScript((t) => localStorage.setItem('orlesk-theme', t), theme);
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(server.startUrl);
  await page.waitForSelector('.topbar');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
  return page;
}

/** The project rows wholly inside the list's visible part, and whether anything but the list scrolls. */
function layout(page) {
  return page.evaluate(() => {
    const list = document.querySelector('[data-testid=project-section] .scroll');
    const box = list.getBoundingClientRect();
    // The sticky header's own cell: Chrome reports the thead where it would be unstuck.
    const head = list.querySelector('th').getBoundingClientRect();
    const rows = [...list.querySelectorAll('[data-testid=project-row]')].filter((row) => {
      const r = row.getBoundingClientRect();
      return r.top >= head.bottom - 1 && r.bottom <= box.bottom + 1;
    });
    const dock = document.querySelector('[data-testid=terminal-dock]').getBoundingClientRect();
    return {
      wholeRows: rows.length,
      listScrolls: list.scrollHeight > list.clientHeight,
      pageScrolls: document.documentElement.scrollHeight > innerHeight,
      dockHeight: Math.round(dock.height),
    };
  });
}

async function sweep(theme) {
  const found = [];
  let places = 0;
  const server = await startServer({ shell: fixture.shell });
  try {
    const page = await openThemed(server, theme);
    const look = async (where) => {
      places++;
      await check(page, where, found);
    };
    const dialog = (id) => page.getByTestId(id);
    const closeWithEscape = async (id) => {
      await page.keyboard.press('Escape');
      await dialog(id).waitFor({ state: 'detached' });
    };
    const row = (name) => page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText(name, { exact: true }) });

    await page.getByTestId('welcome').waitFor();
    assert.equal(await page.getByTestId('sample-data').count(), 0, 'the user\'s own data is no sample');
    await look('welcome view');

    await page.getByRole('button', { name: 'Import a folder of projects' }).click();
    await dialog('folder-picker').getByTestId('picker-path').fill(fixture.folder);
    await dialog('folder-picker').getByRole('button', { name: 'Go' }).click();
    await dialog('folder-picker').getByRole('button', { name: 'accounts-service', exact: true }).waitFor();
    await look('folder picker');
    await dialog('folder-picker').getByTestId('picker-choose').click();
    await dialog('scan-summary').getByText('Found 12 projects. Click a command later to change it.').waitFor();
    await look('scan summary');
    await dialog('scan-summary').getByRole('button', { name: 'Done' }).click();
    await dialog('scan-summary').waitFor({ state: 'detached' });

    // A running, a failed and ten stopped projects, and a terminal for every one of them.
    await row('gateway').getByRole('button', { name: 'Start gateway' }).click();
    await row('mailer').getByRole('button', { name: 'Start mailer' }).click();
    await row('mailer').getByTestId('status').getByText('Failed').waitFor({ timeout: 60_000 });
    await row('gateway').getByTestId('status').getByText('Running').waitFor();
    for (const name of fixture.names) {
      if (name !== 'gateway' && name !== 'mailer') await row(name).getByRole('button', { name: `Open terminal for ${name}` }).click();
    }
    const tabs = page.getByTestId('terminal-tab');
    await eventually(async () => (await tabs.count()) === 12, { what: 'twelve terminal tabs' });
    await page.getByTestId('terminal-list-button').waitFor();
    await look('project list with the terminal dock');

    // The window as a user first sees it with the dock open: eight whole rows at least, the list
    // scrolling inside its panel and nothing else scrolling.
    const shape = await layout(page);
    assert.ok(shape.wholeRows >= 8, `only ${shape.wholeRows} whole project rows show: ${JSON.stringify(shape)}`);
    assert.equal(shape.listScrolls, true);
    assert.equal(shape.pageScrolls, false);
    assert.equal(shape.dockHeight, 280);
    console.log(`1366×768, ${theme} theme, dock open: ${shape.wholeRows} whole project rows`);
    mkdirSync(RESULTS, { recursive: true });
    await page.screenshot({ path: join(RESULTS, `window-1366x768-${theme}.png`) });

    await page.locator('.pane.front [data-testid=terminal] .xterm-screen').click({ button: 'right' });
    await page.getByTestId('terminal-menu').waitFor();
    await look('terminal context menu');
    await page.keyboard.press('Escape');
    await page.getByTestId('terminal-menu').waitFor({ state: 'detached' });

    await page.getByTestId('terminal-list-button').click();
    await page.getByTestId('terminal-list').waitFor();
    await look('list of all terminals');
    await page.keyboard.press('Escape');
    await page.getByTestId('terminal-list').waitFor({ state: 'detached' });

    await page.locator('.pane.front [data-testid=terminal] .xterm-screen').click();
    await page.keyboard.press('Control+f');
    await page.getByTestId('find-bar').waitFor();
    await page.keyboard.type('workbench');
    await look('terminal find bar');
    await page.keyboard.press('Escape');
    await page.getByTestId('find-bar').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Settings' }).click();
    await dialog('settings').waitFor();
    await look('settings dialog');
    await closeWithEscape('settings');

    await page.getByRole('button', { name: 'Ports' }).click();
    await dialog('ports-dialog').getByTestId('port-row').first().waitFor();
    await look('ports dialog');
    await closeWithEscape('ports-dialog');

    await page.getByTestId('open-palette').click();
    await dialog('palette').getByTestId('palette-entry').first().waitFor();
    await look('command palette');
    await closeWithEscape('palette');

    await page.getByRole('button', { name: 'Edit workbench' }).click();
    await look('workspace editor, edit');
    await dialog('workspace-editor').getByRole('button', { name: 'Delete', exact: true }).click();
    await dialog('workspace-editor').getByRole('button', { name: 'Keep it' }).waitFor();
    await look('workspace editor, delete confirmation');
    await page.keyboard.press('Escape');
    await closeWithEscape('workspace-editor');

    await page.getByRole('button', { name: 'Add project', exact: true }).click();
    await page.keyboard.type(join(fixture.root, 'missing'));
    await page.keyboard.press('Enter');
    await eventually(async () => (await dialog('add-project-error').textContent()).trim() !== '', { what: 'the add-project error' });
    await look('add project dialog with an error');
    await closeWithEscape('add-project-dialog');

    await page.getByRole('button', { name: 'Edit command for accounts-service' }).click();
    await dialog('command-dialog').getByRole('button', { name: 'Add command' }).click();
    await look('start commands dialog');
    await closeWithEscape('command-dialog');

    await page.getByRole('button', { name: 'Remove accounts-service' }).click();
    await look('remove project confirmation');
    await closeWithEscape('remove-dialog');

    await page.getByRole('button', { name: 'Environment for docs' }).click();
    await dialog('environment-dialog').getByTestId('env-file').first().waitFor();
    await look('environment dialog');
    await closeWithEscape('environment-dialog');

    await page.getByRole('button', { name: 'Switch branch' }).click();
    await dialog('branch-switch-dialog').getByTestId('branch-group').first().waitFor();
    await dialog('branch-switch-dialog').getByRole('button', { name: 'All', exact: true }).click();
    await dialog('branch-switch-dialog').getByPlaceholder('feature/billing').fill('feature/a11y');
    await dialog('branch-switch-dialog').getByRole('button', { name: 'Preview', exact: true }).click();
    await dialog('branch-switch-dialog').getByTestId('plan-row').first().waitFor({ timeout: 60_000 });
    await look('branch switch dialog with its preview');
    await closeWithEscape('branch-switch-dialog');

    await page.getByRole('button', { name: 'Open docs for docs' }).click();
    await page.getByTestId('doc-content').waitFor();
    await look('document panel');
    await page.getByRole('button', { name: 'Close document' }).click();
    await page.getByRole('button', { name: 'Open Storybook for docs' }).click();
    await eventually(async () => /not found/.test((await page.getByTestId('doc-detail').textContent().catch(() => '')) ?? ''), { what: "Storybook's reason", timeout: 60_000 });
    assert.equal(await page.getByTestId('doc-status').textContent(), 'Storybook did not start');
    await look('Storybook failure in the document panel');
    await page.getByTestId('doc-panel').getByRole('button', { name: 'Close' }).click();

    await page.getByLabel('Filter projects').fill('no such project');
    await page.getByText('No projects match').waitFor();
    await look('project list with no match');
    await page.getByLabel('Filter projects').fill('');

    await page.getByRole('button', { name: 'New workspace' }).click();
    await page.keyboard.type('Empty');
    await page.keyboard.press('Enter');
    await page.getByText('No projects yet').waitFor();
    await look('empty workspace');

    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }
  console.log(`axe-core, WCAG 2.x A and AA, ${theme} theme: ${found.length} serious or critical violations in ${places} views and dialogs`);
  assert.deepEqual(found, []);
}

test('every view and dialog in the dark theme passes axe-core', () => sweep('dark'));
test('every view and dialog in the light theme passes axe-core', () => sweep('light'));

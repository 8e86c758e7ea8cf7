// A workspace of 240 projects against a real `orlesk serve`: the stored rows show at once and the
// git states follow, only the rows in view are drawn while the table announces every row, the
// keyboard walks past the drawn rows, the header stays put while the list scrolls, the palette
// draws a window of its entries yet Up from the first reaches the last, and Start all / Stop
// all run a workspace with progress.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { startServer, launchBrowser, openApp, importFolder, fixtureFolder, markingShell, eventually } from './helpers.mjs';

const COUNT = 240;
const pad = (n) => String(n).padStart(3, '0');
let browser;
let fixture;
let small;
let server;
let page;

before(async () => {
  const { root, folder, put } = fixtureFolder('big', 'big');
  // Idle projects: their dev script waits; one repository holds them all.
  for (let i = 0; i < COUNT; i++) {
    const name = `svc-${pad(i)}`;
    put(`${name}/package.json`, JSON.stringify({ name, scripts: { dev: 'node -e "setInterval(() => {}, 1000)"' } }));
  }
  const git = (...args) => spawnSync('git', ['-c', 'user.name=e2e', '-c', 'user.email=e2e@example.invalid', ...args], { cwd: folder });
  git('init', '-q', '-b', 'main');
  git('add', '.');
  git('commit', '-q', '-m', 'fixture');
  // A second, small workspace whose projects all run at once.
  small = fixtureFolder('few', 'few');
  for (let i = 0; i < 6; i++) {
    small.put(`w-${i}/package.json`, JSON.stringify({ name: `w-${i}`, scripts: { dev: 'node -e "setInterval(() => {}, 1000)"' } }));
  }
  fixture = { root, folder, git, remove: () => spawnSync('rm', ['-rf', root, small.root]) };
  server = await startServer({ shell: markingShell(root) });
  browser = await launchBrowser();
  page = await openApp(browser.context, server);
  await page.setViewportSize({ width: 1366, height: 768 });
  await importFolder(page, folder, 'svc-000');
});

after(async () => {
  await browser?.close();
  await server?.stop();
  fixture?.remove();
});

const rows = () => page.getByTestId('project-row');
const list = () => page.locator('[data-testid=project-section] .scroll');
const table = () => page.locator('[data-testid=project-section] table');

test('after a reload the stored branch shows first and the repository\'s branch once it is read', async () => {
  fixture.git('checkout', '-q', '-b', 'moved');
  await page.reload();
  await page.getByTestId('project-section').waitFor();
  await eventually(async () => (await page.getByTestId('project-section').getAttribute('data-git-pending')) === '0', { what: 'every git state read' });
  // The first and (once scrolled to) the last project show the branch read after the reload.
  assert.equal(await rows().first().locator('.branch-name').textContent(), 'moved');
  await list().evaluate((el) => (el.scrollTop = el.scrollHeight));
  await rows().filter({ hasText: `svc-${pad(COUNT - 1)}` }).locator('.branch-name').getByText('moved').waitFor();
  await list().evaluate((el) => (el.scrollTop = 0));
});

test('only the rows in view are drawn; the table announces all of them and the header stays in place', async () => {
  assert.equal(await table().getAttribute('aria-rowcount'), String(COUNT + 1));
  const drawn = await rows().count();
  assert.ok(drawn > 10 && drawn < 60, `${drawn} rows drawn of ${COUNT}`);
  const heading = await page.getByRole('heading', { level: 1 }).boundingBox();
  const header = await page.locator('[data-testid=project-section] thead th').nth(1).boundingBox();

  await list().evaluate((el) => (el.scrollTop = el.scrollHeight));
  const last = rows().filter({ hasText: `svc-${pad(COUNT - 1)}` });
  await last.waitFor();
  assert.equal(await last.getAttribute('aria-rowindex'), String(COUNT + 1));
  assert.ok((await rows().count()) < 60);
  // The list's height is kept by the space around the drawn rows: its end is the last row's end.
  const [lastBox, listBox] = [await last.boundingBox(), await list().boundingBox()];
  assert.ok(Math.abs(lastBox.y + lastBox.height - (listBox.y + listBox.height)) <= 2, JSON.stringify({ lastBox, listBox }));
  assert.deepEqual(await page.getByRole('heading', { level: 1 }).boundingBox(), heading);
  assert.deepEqual(await page.locator('[data-testid=project-section] thead th').nth(1).boundingBox(), header);

  // A filter is applied over all projects, not only the drawn ones.
  await page.getByLabel('Filter projects').fill('svc-00');
  await eventually(async () => (await rows().count()) === 10, { what: 'ten rows match svc-00' });
  assert.equal(await table().getAttribute('aria-rowcount'), '11');
  await page.getByLabel('Filter projects').fill('');
  await eventually(async () => (await table().getAttribute('aria-rowcount')) === String(COUNT + 1), { what: 'all rows back' });
  await list().evaluate((el) => (el.scrollTop = 0));
});

test('Tab walks past the rows drawn at first, and the focused row stays in view', async () => {
  await page.getByRole('button', { name: 'Reorder svc-000' }).focus();
  const drawnAtFirst = await rows().count();
  const beyond = `svc-${pad(drawnAtFirst + 3)}`;
  // Each row has several focusable controls; walk until a row that was not drawn at first.
  let name = '';
  for (let i = 0; i < (drawnAtFirst + 3) * 12 && name !== beyond; i++) {
    await page.keyboard.press('Tab');
    name = await page.evaluate(() => document.activeElement?.closest('[data-project-id]')?.getAttribute('data-project-id') ?? '');
  }
  assert.equal(name, beyond);
  const [focused, box] = await page.evaluate(() => {
    const r = document.activeElement.getBoundingClientRect();
    const l = document.querySelector('[data-testid=project-section] .scroll').getBoundingClientRect();
    return [{ top: r.top, bottom: r.bottom }, { top: l.top, bottom: l.bottom }];
  });
  assert.ok(focused.top >= box.top && focused.bottom <= box.bottom, JSON.stringify({ focused, box }));
  await list().evaluate((el) => (el.scrollTop = 0));
});

test('the palette draws a window of its entries; Up from the first entry reaches the last, which is drawn and announced', async () => {
  await page.getByTestId('open-palette').click();
  const palette = page.getByTestId('palette');
  const options = palette.getByRole('option');
  await options.first().waitFor();
  const status = await palette.getByRole('status').textContent();
  const total = Number(/\d+/.exec(status)[0]);
  assert.ok(total >= COUNT * 4, status);
  assert.ok((await options.count()) < 60, `${await options.count()} entries drawn of ${total}`);
  assert.equal(await options.first().getAttribute('aria-setsize'), String(total));

  await page.keyboard.press('ArrowUp');
  const search = palette.getByRole('combobox');
  const active = await search.getAttribute('aria-activedescendant');
  const option = palette.locator(`[id="${active}"]`);
  await option.waitFor();
  assert.equal(await option.getAttribute('aria-posinset'), String(total));
  assert.equal(await option.getAttribute('aria-selected'), 'true');
  assert.equal(await option.textContent().then((t) => t.trim()), 'Open settings');
  // Its group carries the group's name though the heading row itself is only drawn for the eye.
  assert.equal(await option.locator('xpath=..').getAttribute('aria-label'), 'General');

  // Down wraps to the first entry, back at the top.
  await page.keyboard.press('ArrowDown');
  const first = palette.locator(`[id="${await search.getAttribute('aria-activedescendant')}"]`);
  assert.equal(await first.getAttribute('aria-posinset'), '1');
  assert.ok(await first.isVisible());
  await page.keyboard.press('Escape');
  await palette.waitFor({ state: 'detached' });
});

test('Start all and Stop all run every project of the workspace, with progress', async () => {
  await importFolder(page, small.folder, 'w-0');
  await eventually(async () => (await rows().count()) === 6, { what: 'six rows' });
  // Every progress text shown, however briefly.
  await page.evaluate(() => {
    window.__progress = [];
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid=batch-progress]')?.textContent.trim();
      if (text && window.__progress.at(-1) !== text) window.__progress.push(text);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  await page.getByRole('button', { name: 'Start all' }).click();
  await eventually(async () => (await rows().getByTestId('status').allTextContents()).every((t) => t === 'Running'), { what: 'all six running', timeout: 60_000 });
  await page.getByTestId('batch-progress').waitFor({ state: 'detached' });
  assert.equal(await page.getByRole('button', { name: 'Start all' }).isDisabled(), true);

  await page.getByRole('button', { name: 'Stop all' }).click();
  await eventually(async () => (await rows().getByTestId('status').allTextContents()).every((t) => t === 'Stopped'), { what: 'all six stopped', timeout: 60_000 });
  await page.getByTestId('batch-progress').waitFor({ state: 'detached' });
  assert.equal(await page.getByRole('button', { name: 'Stop all' }).isDisabled(), true);
  const shown = await page.evaluate(() => window.__progress);
  // Counts only go up, from none to all; starts that end in one update show as one step (on a
  // loaded machine all six may: the steps between are the unit tests' to show).
  const starting = shown.filter((t) => t.startsWith('Starting')).map((t) => Number(/^Starting (\d) of 6$/.exec(t)?.[1]));
  assert.equal(starting[0], 0, JSON.stringify(shown));
  assert.equal(starting.at(-1), 6, JSON.stringify(shown));
  assert.ok(starting.every((n, i) => i === 0 || n > starting[i - 1]), JSON.stringify(shown));
  assert.ok(shown.some((t) => /^Stopping [0-6] of 6$/.test(t)), JSON.stringify(shown));
});

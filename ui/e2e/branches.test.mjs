// The branch-switch dialog against real repositories, each cloned from a bare origin made by the
// test, in the browser and in the desktop window: groups, the stored selection, the preview, the
// switch checked with git itself, and the project list's branch column afterwards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { startApp, importFolder, tempDir, eventually } from './helpers.mjs';

const GIT_ENV = {
  ...process.env,
  GIT_AUTHOR_NAME: 'e2e',
  GIT_AUTHOR_EMAIL: 'e2e@example.invalid',
  GIT_COMMITTER_NAME: 'e2e',
  GIT_COMMITTER_EMAIL: 'e2e@example.invalid',
  GIT_CONFIG_NOSYSTEM: '1',
};

function git(cwd, ...args) {
  const r = spawnSync('git', args, { cwd, env: GIT_ENV, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`git ${args.join(' ')} in ${cwd}: ${r.stderr}`);
  return r.stdout.trim();
}

function put(dir, files) {
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, rel)), { recursive: true });
    writeFileSync(join(dir, rel), text);
  }
}

/**
 * A bare origin at `root/origins/<name>.git` with `branches` (each with one commit of `files`),
 * cloned to `into`. Returns the seed clone, from which the test can push more.
 */
function repository(root, name, into, files, branches) {
  const origin = join(root, 'origins', `${name}.git`);
  const seed = join(root, 'seeds', name);
  mkdirSync(origin, { recursive: true });
  git(origin, 'init', '-q', '--bare', '-b', 'main');
  mkdirSync(seed, { recursive: true });
  git(seed, 'init', '-q', '-b', 'main');
  put(seed, files);
  git(seed, 'add', '.');
  git(seed, 'commit', '-q', '-m', 'start');
  git(seed, 'remote', 'add', 'origin', origin);
  for (const branch of branches) git(seed, 'push', '-q', 'origin', `main:${branch}`);
  git(dirname(into), 'clone', '-q', origin, into);
  return seed;
}

const pkg = (name) => JSON.stringify({ name, scripts: { dev: 'node server.js' } });

let root;
let lab;

before(async () => {
  root = tempDir('branches');
  lab = join(root, 'lab');
  mkdirSync(join(root, 'seeds'), { recursive: true });
  // "lab" is one repository holding the projects api and web; tools and legacy are repositories of
  // their own inside it, which lab ignores.
  const labSeed = repository(root, 'shop', lab, {
    'api/package.json': pkg('api'),
    'web/package.json': pkg('web'),
    '.gitignore': 'tools/\nlegacy/\n',
  }, ['main', 'develop']);
  repository(root, 'tools', join(lab, 'tools'), { 'package.json': pkg('tools') }, ['main', 'develop']);
  repository(root, 'legacy', join(lab, 'legacy'), { 'package.json': pkg('legacy') }, ['main']);
  // The new branch exists only on lab's origin, pushed after the clone: only a fetch sees it.
  git(labSeed, 'checkout', '-q', '-b', 'feature/pay');
  put(labSeed, { 'api/pay.js': 'module.exports = 1;\n' });
  git(labSeed, 'add', '.');
  git(labSeed, 'commit', '-q', '-m', 'pay');
  git(labSeed, 'push', '-q', 'origin', 'feature/pay');
  // tools checks out slowly, so the test sees the switch running.
  writeFileSync(join(lab, 'tools', '.git', 'hooks', 'post-checkout'), '#!/bin/sh\nsleep 3\n', { mode: 0o755 });
  // legacy has uncommitted changes.
  writeFileSync(join(lab, 'legacy', 'package.json'), pkg('legacy-changed'));
});

after(async () => {
  if (root) rmSync(root, { recursive: true, force: true });
});

const current = (dir) => git(dir, 'branch', '--show-current');

test('one click switches two repositories to a new branch; a dirty one is skipped; the selection is kept', async () => {
  const app = await startApp();
  try {
    const page = await app.open();
    await importFolder(page, lab, 'api');
    const dialog = page.getByTestId('branch-switch-dialog');
    const groups = dialog.getByTestId('branch-group');
    const groupTexts = async () => (await groups.allTextContents()).map((s) => s.replace(/\s+/g, ' ').trim());

    await page.getByRole('button', { name: 'Switch branch' }).click();
    await dialog.getByText('Check out one branch across the selected projects. Uncommitted changes are skipped.').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('placeholder')), 'feature/billing');
    await eventually(async () => (await groups.count()) === 3, { what: 'three groups' });
    assert.deepEqual(await groupTexts(), ['api, web One repository main', 'legacy main ●', 'tools main']);
    assert.equal(await dialog.getByLabel('Uncommitted changes').count(), 1);

    // Ticking the shared repository selects both of its projects; the selection is stored.
    const storedSelection = () => page.evaluate(() => {
      const key = Object.keys(localStorage).find((k) => k.startsWith('orlesk-branch-selection:'));
      return key ? { key, ids: JSON.parse(localStorage.getItem(key)) } : null;
    });
    await groups.filter({ hasText: 'api, web' }).getByRole('checkbox').check();
    assert.deepEqual((await storedSelection()).ids, ['api', 'web']);

    // A stored selection naming only one of them is widened when the dialog opens.
    const { key } = await storedSelection();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.evaluate((k) => localStorage.setItem(k, JSON.stringify(['web', 'gone'])), key);
    await page.getByRole('button', { name: 'Switch branch' }).click();
    await eventually(async () => (await storedSelection()).ids.join() === 'api,web', { what: 'the widened selection' });
    assert.equal(await groups.filter({ hasText: 'api, web' }).getByRole('checkbox').isChecked(), true);

    await groups.filter({ hasText: 'legacy' }).getByRole('checkbox').check();
    await groups.filter({ hasText: 'tools' }).getByRole('checkbox').check();
    // The branch field suggests the branches of the selected projects.
    const suggestions = await dialog.locator('datalist option').evaluateAll((os) => os.map((o) => o.value));
    assert.deepEqual(suggestions, ['develop', 'main']);
    await dialog.getByPlaceholder('feature/billing').fill('feature/pay');
    await dialog.getByRole('button', { name: 'Preview' }).click();

    const rows = dialog.getByTestId('plan-row');
    await eventually(async () => (await rows.count()) === 3, { what: 'three plan rows' });
    const status = (names) => rows.filter({ hasText: names }).getByTestId('row-status').textContent();
    assert.equal(await status('api, web'), 'Will track origin');
    assert.equal(await status('tools'), 'Will create from develop');
    assert.equal(await status('legacy'), 'Skipped: uncommitted changes');
    assert.equal(await dialog.getByLabel('Base branch for repositories that do not have it').inputValue(), 'develop');
    assert.equal(await rows.filter({ hasText: 'tools' }).getByLabel('Create from').inputValue(), 'develop');
    const switchButton = dialog.getByRole('button', { name: 'Switch 3 projects' });
    await switchButton.click();

    // While it runs, each row shows its own progress and nothing closes the dialog.
    await dialog.getByRole('button', { name: 'Switching…' }).waitFor();
    await eventually(async () => (await status('api, web')) === 'Created, tracking origin', { what: 'the first repository done' });
    assert.equal(await status('tools'), 'Switching…');
    await page.keyboard.press('Escape');
    await page.mouse.click(4, 4);
    await dialog.getByRole('button', { name: 'Close', exact: true }).first().click();
    assert.equal(await dialog.locator('footer').getByRole('button', { name: 'Cancel' }).isDisabled(), true);
    assert.equal(await dialog.count(), 1);

    const footerClose = dialog.locator('footer').getByRole('button', { name: 'Close' });
    await footerClose.waitFor();
    assert.equal(await status('api, web'), 'Created, tracking origin');
    assert.equal(await status('tools'), 'Created from base');
    assert.equal(await status('legacy'), 'Skipped: uncommitted changes');
    assert.equal(await dialog.getByRole('button', { name: /^Switch \d/ }).count(), 0);

    // git itself reads the new branches; legacy stayed where it was.
    assert.equal(current(lab), 'feature/pay');
    assert.equal(git(lab, 'rev-parse', '--abbrev-ref', 'feature/pay@{upstream}'), 'origin/feature/pay');
    assert.equal(current(join(lab, 'tools')), 'feature/pay');
    assert.equal(git(join(lab, 'tools'), 'rev-parse', 'HEAD'), git(join(lab, 'tools'), 'rev-parse', 'origin/develop'));
    assert.equal(current(join(lab, 'legacy')), 'main');

    await footerClose.click();
    await dialog.waitFor({ state: 'detached' });
    const branchOf = (name) => page.getByTestId('project-row').filter({ hasText: name }).locator('.branch-name').textContent();
    assert.deepEqual(
      [await branchOf('api'), await branchOf('web'), await branchOf('tools'), await branchOf('legacy')],
      ['feature/pay', 'feature/pay', 'feature/pay', 'main'],
    );

    // The selection outlives the page.
    await page.reload();
    await page.getByTestId('project-row').first().waitFor();
    await page.getByRole('button', { name: 'Switch branch' }).click();
    await eventually(async () => (await groups.count()) === 3, { what: 'three groups after reload' });
    for (const names of ['api, web', 'legacy', 'tools']) {
      assert.equal(await groups.filter({ hasText: names }).getByRole('checkbox').isChecked(), true, names);
    }
    assert.match((await groupTexts())[0], /feature\/pay$/);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await app.stop();
  }
});

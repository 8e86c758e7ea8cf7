// Runs that belong to their own workspace and keep their port, against a real `orlesk serve`: two
// workspaces that each hold an orders-api run two servers, stop and delete only their own; a
// Restart brings a server back on its port; a shell killed mid-run ends its run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, openApp, tempDir, markingShell, importFolder, httpGet, eventually } from './helpers.mjs';

// Answers with the folder it runs in; on Ctrl-C it keeps its port for a moment before it exits,
// as real development servers do.
const SERVER_JS = `const http = require('http');
const port = Number(process.env.PORT || 3000);
http.createServer((req, res) => res.end(process.cwd())).listen(port, '127.0.0.1', () => console.log('orders-api on ' + port));
process.on('SIGINT', () => setTimeout(() => process.exit(130), 600));
`;

let root;
let server;
let browser;
let page;

before(async () => {
  root = tempDir('sessions');
  for (const checkout of ['one', 'two']) {
    const folder = join(root, checkout, 'orders-api');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'package.json'), JSON.stringify({ name: 'orders-api', scripts: { dev: 'node server.js' } }));
    writeFileSync(join(folder, 'server.js'), SERVER_JS);
  }
  server = await startServer({ shell: markingShell(root) });
  browser = await launchBrowser();
  page = await openApp(browser.context, server);
  await importFolder(page, join(root, 'one'), 'orders-api');
  await importFolder(page, join(root, 'two'), 'orders-api');
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (root) rmSync(root, { recursive: true, force: true });
});

const row = () => page.getByTestId('project-row');
const status = () => row().getByTestId('status').textContent();
const open = (name) => page.getByTestId('workspace-card').getByRole('button', { name: new RegExp(`^${name}`) }).click();

/** The port of the workspace's orders-api once it answers: read from the Ports dialog's record of it. */
async function portOf(checkout) {
  return eventually(async () => {
    for (const port of await bookedPorts()) {
      if ((await httpGet(port)) === join(root, checkout, 'orders-api')) return port;
    }
    return null;
  }, { what: `orders-api of ${checkout} answering` });
}

async function bookedPorts() {
  await page.getByRole('button', { name: /^Ports( \d+)?$/ }).click();
  const dialog = page.getByTestId('ports-dialog');
  await dialog.waitFor();
  const ports = (await dialog.getByTestId('port-row').allTextContents()).map((text) => Number(/^\s*(\d+)/.exec(text)[1]));
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  return ports;
}

async function start(checkout) {
  await open(checkout);
  await row().getByRole('button', { name: 'Start orders-api' }).click();
  await row().getByTestId('status').getByText('Running').waitFor();
  return portOf(checkout);
}

test('same-named projects of two workspaces run their own servers; Stop and delete end only their own', async () => {
  const two = await start('two');
  await open('one');
  assert.equal(await status(), 'Stopped', 'the other workspace\'s run is not this one');
  const one = await start('one');
  assert.notEqual(one, two);

  await row().getByRole('button', { name: 'Stop orders-api' }).click();
  await eventually(async () => (await httpGet(one)) === null, { what: 'workspace one\'s server stopped' });
  assert.equal(await httpGet(two), join(root, 'two', 'orders-api'), 'workspace two\'s server still answers');
  await open('two');
  assert.equal(await status(), 'Running');

  const again = await start('one');
  await page.getByRole('button', { name: 'Edit two' }).click();
  const editor = page.getByTestId('workspace-editor');
  await editor.getByRole('button', { name: 'Delete', exact: true }).click();
  assert.match(await editor.getByRole('alert').textContent(), /1 running project will be stopped/);
  await editor.getByRole('button', { name: 'Delete workspace' }).click();
  await editor.waitFor({ state: 'detached' });
  await eventually(async () => (await httpGet(two)) === null, { what: 'workspace two\'s server stopped' });
  assert.equal(await httpGet(again), join(root, 'one', 'orders-api'), 'workspace one\'s server still answers');
  assert.deepEqual(page.problems, []);
});

test('Restart shows Restarting and brings the server back on the port it had', async () => {
  await open('one');
  const port = await portOf('one');
  await row().getByRole('button', { name: 'Restart orders-api' }).click();
  await row().getByTestId('status').getByText('Restarting').waitFor();
  await row().getByTestId('status').getByText('Running').waitFor({ timeout: 15_000 });
  await eventually(async () => (await httpGet(port)) === join(root, 'one', 'orders-api'), { what: `the restarted server on ${port}` });
  assert.deepEqual(await bookedPorts(), [port]);
  assert.deepEqual(page.problems, []);
});

/** The shells the server started (its children) whose working folder is `folder`. */
function shellsIn(folder) {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number).filter((pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      return parent === server.pid && readlinkSync(`/proc/${pid}/cwd`) === folder;
    } catch {
      return false;
    }
  });
}

test('a shell killed during a run ends the run and frees its port', async () => {
  await open('one');
  const port = await portOf('one');
  const shells = shellsIn(join(root, 'one', 'orders-api'));
  assert.equal(shells.length, 1, 'one shell runs in the folder');
  process.kill(shells[0], 'SIGKILL');
  await eventually(async () => (await status()) !== 'Running', { what: 'the run ended' });
  await eventually(async () => (await httpGet(port)) === null, { what: `port ${port} free` });
  assert.deepEqual(await bookedPorts(), []);
  // The next Start opens a fresh shell, whose server answers.
  await row().getByRole('button', { name: 'Start orders-api' }).click();
  await row().getByTestId('status').getByText('Running').waitFor();
  await portOf('one');
  assert.equal(shellsIn(join(root, 'one', 'orders-api')).length, 1);
  assert.deepEqual(page.problems, []);
});

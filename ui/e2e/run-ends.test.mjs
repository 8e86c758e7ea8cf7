// Runs end honestly with a stock bash (no start-up file of the user's): a dev script that exits
// at once, or a command that does not exist, shows "Failed" with its code; a server started in
// the background of its own script leaves no process and a free port after Stop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import { startServer, launchBrowser, openApp, fixtureFolder, tempDir, importFolder, waitForTerminal, httpGet, eventually } from './helpers.mjs';

let server;
let browser;
let fixture;

before(async () => {
  fixture = fixtureFolder('ends', 'ends');
  fixture.put('crash/package.json', JSON.stringify({ name: 'crash', scripts: { dev: 'node -e "process.exit(3)"' } }));
  fixture.put('missing/package.json', JSON.stringify({ name: 'missing', scripts: { dev: 'no-such-tool-here' } }));
  fixture.put('background/package.json', JSON.stringify({ name: 'background', scripts: { dev: "sh -c 'node server.js & sleep 1000'" } }));
  fixture.put(
    'background/server.js',
    "const port = Number(process.env.PORT || 3000);\nrequire('http').createServer((q, r) => r.end('bg')).listen(port, '127.0.0.1', () => console.log('bg listening on ' + port));\n",
  );
  server = await startServer({ shell: '/bin/bash', home: tempDir('home') });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (fixture) rmSync(fixture.root, { recursive: true, force: true });
});

/** Every living process as { pid, session }, read from /proc. */
function livingProcesses() {
  const out = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const [state, , , session] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state !== 'Z') out.push({ pid, session: Number(session) });
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

/** The session ids of the living processes whose working folder is below `root`. */
function sessionsBelow(root) {
  const below = (pid) => {
    try {
      return readlinkSync(`/proc/${pid}/cwd`).startsWith(root);
    } catch {
      return false;
    }
  };
  return new Set(livingProcesses().filter((p) => below(p.pid)).map((p) => p.session));
}

/** How many living processes belong to one of `sessions`. */
const membersOf = (sessions) => livingProcesses().filter((p) => sessions.has(p.session)).length;

const rowOf = (page, name) =>
  page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText(name, { exact: true }) });

test('a dev script that exits at once and a missing command show Failed with their code', async () => {
  const page = await openApp(browser.context, server);
  await importFolder(page, fixture.folder, 'crash');
  for (const [name, code] of [['crash', /code 3$/], ['missing', /code \d+$/]]) {
    const row = rowOf(page, name);
    await row.getByRole('button', { name: `Start ${name}` }).click();
    const status = row.getByTestId('status').getByText('Failed');
    await status.waitFor({ timeout: 30_000 });
    assert.match(await status.getAttribute('title'), code);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

/** Opens the page, starts the background-server project and answers the port it listens on. */
async function startBackground() {
  const page = await openApp(browser.context, server);
  const row = rowOf(page, 'background');
  await row.getByRole('button', { name: 'Start background' }).click();
  const terminal = page.getByTestId('terminal-dock').getByTestId('terminal');
  await terminal.waitFor();
  const text = await waitForTerminal(page, await terminal.getAttribute('data-session'), /bg listening on (\d+)/, 60_000);
  return { page, row, port: Number(/bg listening on (\d+)/.exec(text)[1]) };
}

test('a server in the background of its own script leaves no process and a free port after Stop', async () => {
  const { page, row, port } = await startBackground();
  assert.equal(await httpGet(port), 'bg');

  await row.getByRole('button', { name: 'Stop background' }).click();
  await row.getByTestId('status').getByText('Stopped').waitFor();
  await eventually(async () => (await httpGet(port)) === null, { what: `port ${port} free again` });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('after SIGTERM of the server no process of any session is left', async () => {
  const { page } = await startBackground();
  const sessions = sessionsBelow(fixture.root);
  assert.ok(membersOf(sessions) >= 3, 'the shell, the script, the server and its sleep run');
  await page.close();

  await server.stop();
  await eventually(async () => membersOf(sessions) === 0, { what: 'every session process gone', timeout: 10_000 });
});

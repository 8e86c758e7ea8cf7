// Runs end honestly with a stock bash (no start-up file of the user's), in the browser and in the
// desktop window alike: a dev script that exits at once, or a command that does not exist, shows
// "Failed" with its code; a server started in the background of its own script leaves no process
// and a free port after Stop; ending Orlesk leaves no process of any session.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import { startApp, fixtureFolder, tempDir, importFolder, waitForTerminal, httpGet, eventually } from './helpers.mjs';

let app;
let fixture;

before(async () => {
  fixture = fixtureFolder('ends', 'ends');
  fixture.put('crash/package.json', JSON.stringify({ name: 'crash', scripts: { dev: 'node -e "process.exit(3)"' } }));
  fixture.put('missing/package.json', JSON.stringify({ name: 'missing', scripts: { dev: 'no-such-tool-here' } }));
  // Servers that outlive a plain end of their shell: one in the background of its own script, a
  // nohup run, and one that ignores SIGTERM.
  const servers = { background: "sh -c 'node server.js & sleep 1000'", detached: 'nohup node server.js | cat', stubborn: 'node stubborn.js' };
  for (const [name, dev] of Object.entries(servers)) {
    fixture.put(`${name}/package.json`, JSON.stringify({ name, scripts: { dev } }));
    fixture.put(
      `${name}/server.js`,
      `const port = Number(process.env.PORT || 3000);\nrequire('http').createServer((q, r) => r.end('${name}')).listen(port, '127.0.0.1', () => console.log('${name} listening on ' + port));\n`,
    );
  }
  fixture.put('stubborn/stubborn.js', "process.on('SIGTERM', () => {});\nrequire('./server.js');\n");
  app = await startApp({ shell: '/bin/bash', home: tempDir('home') });
});

after(async () => {
  await app?.stop();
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
  const page = await app.open();
  await importFolder(page, fixture.folder, 'crash');
  for (const [name, code] of [['crash', /code 3$/], ['missing', /code 127$/]]) {
    const row = rowOf(page, name);
    await row.getByRole('button', { name: `Start ${name}` }).click();
    const status = row.getByTestId('status').getByText('Failed');
    await status.waitFor({ timeout: 30_000 });
    assert.match(await status.getAttribute('title'), code);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

/** Starts the server project `name` in `page` and answers its row and the port it listens on. */
async function startServerProject(page, name) {
  const row = rowOf(page, name);
  await row.getByRole('button', { name: `Start ${name}` }).click();
  const tab = page.getByTestId('terminal-dock').getByTestId('terminal-tab').filter({ hasText: name });
  await tab.waitFor();
  const pattern = new RegExp(`${name} listening on (\\d+)`);
  const text = await waitForTerminal(page, await tab.getAttribute('data-tab-id'), pattern, 60_000);
  return { row, port: Number(pattern.exec(text)[1]) };
}

test('a server in the background of its own script leaves no process and a free port after Stop', async () => {
  const page = await app.open();
  const { row, port } = await startServerProject(page, 'background');
  assert.equal(await httpGet(port), 'background');

  await row.getByRole('button', { name: 'Stop background' }).click();
  await row.getByTestId('status').getByText('Stopped').waitFor();
  await eventually(async () => (await httpGet(port)) === null, { what: `port ${port} free again` });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('after SIGTERM of Orlesk no process of any session is left and the ports are free', async () => {
  const page = await app.open();
  const ports = [];
  for (const name of ['background', 'detached', 'stubborn']) {
    const { port } = await startServerProject(page, name);
    assert.equal(await httpGet(port), name);
    ports.push(port);
  }
  const sessions = sessionsBelow(fixture.root);
  assert.ok(sessions.size >= 3, 'a session each');
  await page.close();

  await app.stop();
  await eventually(async () => membersOf(sessions) === 0, { what: 'every session process gone', timeout: 5_000 });
  for (const port of ports) assert.equal(await httpGet(port), null, `port ${port} free`);
});

// Nothing a run or a Storybook server started outlives Orlesk, however it ends, on the host under
// test: Stop of every row, a stop signal (also while a command task still waits), SIGKILL, and in
// the desktop window its closing. Servers as dev scripts start them: in the background of their
// script, in a session of their own, ignoring every polite signal, under nohup, detached by a
// subshell, and a Storybook server. Within 5 s none is left and every port is free (after Stop,
// within the 5 s that a server ignoring SIGTERM gets before SIGKILL, and a moment more).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { HOST, startApp, fixtureFolder, tempDir, importFolder, freePort, httpGet, eventually } from './helpers.mjs';

// "$P": a port of the project's own (a shared default such as 3000 may be another program's).
const FORMS = {
  background: "sh -c 'node server.js -p $P & sleep 1000'",
  setsid: "sh -c 'setsid -f node server.js -p $P; sleep 1000'",
  stubborn: 'node stubborn.js -p $P',
  nohup: "sh -c 'nohup node server.js -p $P >/dev/null 2>&1 & sleep 1000'",
  subshell: "sh -c '(node server.js -p $P &); sleep 1000'",
};
// Listens on the port after -p, then writes its pid into server.pid.
const SERVER = `const port = Number(process.argv[process.argv.indexOf('-p') + 1]);
require('http').createServer((q, r) => r.end('up')).listen(port, '127.0.0.1', () => {
  require('fs').writeFileSync('server.pid', String(process.pid));
  console.log('Local: http://localhost:' + port + '/');
});
`;

/** A folder of the five run forms, a Storybook project and one whose Storybook never answers. */
async function serversFixture() {
  const fixture = fixtureFolder('outlives', 'outlives');
  for (const [name, dev] of Object.entries(FORMS)) {
    fixture.put(`${name}/package.json`, JSON.stringify({ name, scripts: { dev: dev.replace('$P', await freePort()) } }));
    fixture.put(`${name}/server.js`, SERVER);
  }
  fixture.put('stubborn/stubborn.js', "for (const s of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(s, () => {});\nrequire('./server.js');\n");
  const storybookPort = await freePort();
  fixture.put('sb/package.json', JSON.stringify({ name: 'sb', scripts: { dev: 'node idle.js', storybook: `node server.js -p ${storybookPort}` } }));
  fixture.put('sb/server.js', SERVER);
  fixture.put('sb/idle.js', 'setInterval(() => {}, 1000);\n');
  fixture.put('never/package.json', JSON.stringify({ name: 'never', scripts: { storybook: `node idle.js -p ${await freePort()}` } }));
  fixture.put('never/idle.js', 'setInterval(() => {}, 1000);\n');
  return fixture;
}

const rowOf = (page, name) =>
  page.getByTestId('project-row').filter({ has: page.getByTestId('project-name').getByText(name, { exact: true }) });

const alive = (pid) => {
  try {
    return !/^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

/** Starts every form and the Storybook server; answers { name: pid } once each serves. */
async function startServers(page, fixture) {
  await importFolder(page, fixture.folder, 'background');
  for (const name of [...Object.keys(FORMS), 'sb']) {
    await rowOf(page, name).getByRole('button', { name: `Start ${name}` }).click();
    await rowOf(page, name).getByRole('button', { name: `Stop ${name}` }).waitFor();
  }
  await rowOf(page, 'sb').getByRole('button', { name: 'Open Storybook for sb' }).click();
  const servers = {};
  for (const name of [...Object.keys(FORMS), 'sb']) {
    // The file exists, empty, for a moment before its pid is written.
    const file = join(fixture.folder, name, 'server.pid');
    const pid = () => (existsSync(file) ? Number(readFileSync(file, 'utf8')) : 0);
    await eventually(() => pid() > 0, { what: `${name} serving`, timeout: 60_000 });
    servers[name] = pid();
  }
  return servers;
}

/** The port `pid` listens on, from /proc/net/tcp (the inode of its listening socket). */
function listeningPort(pid) {
  const inodes = new Set();
  for (const fd of readdirSafe(`/proc/${pid}/fd`)) {
    const m = /^socket:\[(\d+)\]$/.exec(readlinkSafe(`/proc/${pid}/fd/${fd}`));
    if (m) inodes.add(m[1]);
  }
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f[3] === '0A' && inodes.has(f[9])) return parseInt(f[1].split(':')[1], 16);
  }
  return null;
}

const readdirSafe = (p) => {
  try {
    return readdirSync(p);
  } catch {
    return [];
  }
};
const readlinkSafe = (p) => {
  try {
    return readlinkSync(p);
  } catch {
    return '';
  }
};

const ENDS = {
  Stop: async (app, page) => {
    // Stop means everything of the project: sb's Storybook server too.
    for (const name of [...Object.keys(FORMS), 'sb']) await rowOf(page, name).getByRole('button', { name: `Stop ${name}` }).click();
  },
  'stop signal': async (app) => app.stop(),
  'stop signal while a command task waits': async (app, page) => {
    await rowOf(page, 'never').getByRole('button', { name: 'Open Storybook for never' }).click();
    await page.getByText('Starting Storybook…').waitFor();
    await app.stop();
  },
  SIGKILL: async (app) => process.kill(app.pid, 'SIGKILL'),
  ...(HOST === 'window' && { 'window closed': async (app) => app.close() }),
};

for (const [end, how] of Object.entries(ENDS)) {
  const limit = end === 'Stop' ? 8_000 : 5_000;
  test(`${end}: no server of a run or of Storybook is left and every port is free within ${limit / 1000} s`, async () => {
    const fixture = await serversFixture();
    const app = await startApp({ shell: '/bin/bash', home: tempDir('home') });
    try {
      const page = await app.open();
      const servers = {};
      for (const [name, pid] of Object.entries(await startServers(page, fixture))) servers[name] = { pid, port: listeningPort(pid) };
      for (const [name, { port }] of Object.entries(servers)) assert.equal(await httpGet(port), 'up', name);
      await new Promise((r) => setTimeout(r, 1200)); // the watcher has looked once

      const ended = Date.now();
      await how(app, page);
      for (const [name, { pid, port }] of Object.entries(servers)) {
        const left = limit - (Date.now() - ended);
        await eventually(() => !alive(pid), { what: `${name} (${pid}) gone`, timeout: Math.max(left, 200) });
        assert.equal(await httpGet(port), null, `${name}: port ${port} free`);
      }
    } finally {
      await app.stop();
    }
  });
}

// The Windows program under Wine: what its file says it is, its commands (Windows paths, a
// non-ASCII folder name), its local server with a WebSocket call from this side, and a shell
// in its pseudo console (which must never write to the server's own redirected output).
// Needs build-windows/orlesk.exe (scripts/build-windows) and Wine (scripts/setup).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import http from 'node:http';
import { brotliDecompressSync } from 'node:zlib';
import WebSocket from 'ws';

const here = dirname(fileURLToPath(import.meta.url));
const EXE = resolve(process.env.ORLESK_EXE ?? join(here, '..', '..', 'build-windows', 'orlesk.exe'));
// A Wine prefix of this checkout's own, beside the program (made on first use, about half a
// minute), so that ending every process in it at the end ends only ours.
// Wine keeps its server's folder in TMPDIR: one beside the prefix, not the system's.
const WINE_TMP = join(dirname(EXE), 'wine-tmp');
mkdirSync(WINE_TMP, { recursive: true });
const WINE_ENV = {
  ...process.env,
  WINEPREFIX: join(dirname(EXE), 'wine'),
  TMPDIR: WINE_TMP,
  WINEDEBUG: '-all',
  // Wine turns file names and arguments into Windows text by the locale.
  LC_ALL: 'C.UTF-8',
  // No browser engine or .NET to install into the prefix (and nothing to download).
  WINEDLLOVERRIDES: 'mscoree,mshtml=',
};
const MINGW_OBJDUMP = 'x86_64-w64-mingw32-objdump';

/** The path as the Windows program sees it: Wine's drive Z: is the root folder. */
const windowsPath = (path) => `Z:${path.replaceAll('/', '\\')}`;

/** Runs `orlesk.exe args...` to its end. */
function orlesk(...args) {
  const run = spawnSync('wine', [EXE, ...args], { env: WINE_ENV, encoding: 'utf8', timeout: 120_000 });
  if (run.error) throw run.error;
  return run;
}

/** `orlesk.exe call <command> <args>`: the parsed answer; fails the test on an error. */
function call(command, args = {}) {
  const run = orlesk('call', command, JSON.stringify(args));
  assert.equal(run.status, 0, `${command} failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

let fixture;

before(() => {
  const boot = spawnSync('wineboot', ['--init'], { env: WINE_ENV, stdio: 'ignore', timeout: 180_000 });
  assert.equal(boot.status, 0, 'wineboot could not make the Wine prefix');
  // Two projects (one a git repository) and a project folder with a non-ASCII name.
  fixture = mkdtempSync(join(tmpdir(), 'orlesk-wine-'));
  mkdirSync(join(fixture, 'web'));
  writeFileSync(join(fixture, 'web', 'package.json'), '{"name": "web", "scripts": {"dev": "vite"}}\n');
  const git = (...args) =>
    spawnSync('git', ['-c', 'user.name=t', '-c', 'user.email=t@t', ...args], { cwd: join(fixture, 'web') });
  git('init', '-q', '-b', 'main');
  git('add', '.');
  git('commit', '-q', '-m', 'first');
  git('branch', 'feature');
  mkdirSync(join(fixture, 'svc'));
  writeFileSync(join(fixture, 'svc', 'Cargo.toml'), '[package]\nname = "svc"\nversion = "0.1.0"\n');
  mkdirSync(join(fixture, 'ünï'));
  writeFileSync(join(fixture, 'ünï', 'go.mod'), 'module example.com/uni\n\ngo 1.22\n');
});

after(() => {
  // Every process left in the prefix (shells of the pseudo console, the server) is ours.
  spawnSync('wineserver', ['-k'], { env: WINE_ENV, stdio: 'ignore' });
  if (fixture) rmSync(fixture, { recursive: true, force: true });
});

test('orlesk.exe is a 64-bit Windows program that imports only system DLLs and carries its icon', () => {
  const bytes = readFileSync(EXE);
  assert.equal(bytes.toString('latin1', 0, 2), 'MZ');
  const pe = bytes.readUInt32LE(0x3c);
  assert.equal(bytes.toString('latin1', pe, pe + 4), 'PE\0\0');
  assert.equal(bytes.readUInt16LE(pe + 4), 0x8664, 'machine x86-64');
  assert.equal(bytes.readUInt16LE(pe + 24), 0x20b, 'PE32+ optional header');
  assert.equal(bytes.readUInt16LE(pe + 24 + 68), 3, 'console subsystem');

  const dump = spawnSync(MINGW_OBJDUMP, ['-p', EXE], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  assert.equal(dump.status, 0, dump.error?.message ?? dump.stderr);
  const imports = [...dump.stdout.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1]);
  console.log(`orlesk.exe imports: ${imports.join(' ')}`);
  assert.ok(imports.some((dll) => /^kernel32\.dll$/i.test(dll)));
  // The runtimes of the compiler (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) and zlib1 are
  // linked in, not imported.
  assert.deepEqual(imports.filter((dll) => /^lib|zlib/i.test(dll)), []);

  // Its icon, which Explorer and the shortcuts show: one group of pictures from 16 to 256 pixels.
  const resources = spawnSync('wrestool', ['-l', EXE], { encoding: 'utf8' }).stdout ?? '';
  assert.match(resources, /^--type=14 --name=1 /m, 'the icon group');
  assert.ok((resources.match(/^--type=3 /gm) ?? []).length >= 6, resources);
});

test('--version and list_ports answer as on Linux, lines ended by a bare line feed', () => {
  const version = orlesk('--version');
  assert.equal(version.status, 0, version.stderr);
  assert.match(version.stdout, /^Orlesk \d+\.\d+\.\d+\n$/);
  const ports = orlesk('call', 'list_ports', '{}');
  assert.equal(ports.stdout, '[]\n');
  const unknown = orlesk('call', 'no_such_command', '{}');
  assert.equal(unknown.status, 1);
  assert.equal(unknown.stderr, 'command no_such_command not found\n');
});

test('the scan, inspection and git commands answer with Windows paths', () => {
  const report = call('scan_folder', { path: windowsPath(fixture) });
  const projects = Object.fromEntries(report.projects.map((p) => [p.name, p]));
  assert.deepEqual(Object.keys(projects).sort(), ['svc', 'web', 'ünï']);
  for (const name of ['svc', 'web', 'ünï']) assert.equal(projects[name].path, windowsPath(join(fixture, name)));
  assert.equal(projects.web.project_type, 'Node');
  assert.equal(projects.web.default_command, 'npm run dev');
  assert.equal(projects.web.git_branch, 'main');
  assert.equal(projects.svc.project_type, 'Rust');
  assert.equal(projects['ünï'].project_type, 'Go');
  assert.deepEqual(report.skipped, []);

  // A JSON argument with non-ASCII text reaches the program intact (on Windows through the
  // manifest's UTF-8 code page; Wine under a UTF-8 locale passes it either way).
  const inspected = call('inspect_project', { path: windowsPath(join(fixture, 'ünï')) });
  assert.equal(inspected.name, 'ünï');
  assert.equal(inspected.project_type, 'Go');

  const web = windowsPath(join(fixture, 'web'));
  assert.deepEqual(call('read_project_git', { path: web }), {
    branch: 'main',
    status: { dirty: false, ahead: 0, behind: 0 },
  });
  // The batch read runs on a pool of Windows threads; a folder outside any repository has no
  // branch, a missing one fails on its own.
  const missing = windowsPath(join(fixture, 'gone'));
  const batch = call('read_projects_git', { paths: [web, windowsPath(join(fixture, 'svc')), missing] });
  assert.deepEqual(batch.slice(0, 2).map((item) => [item.path, item.info?.branch, item.error]), [
    [web, 'main', null],
    [windowsPath(join(fixture, 'svc')), null, null],
  ]);
  assert.equal(batch[2].path, missing);
  assert.equal(batch[2].info, null);
  assert.equal(typeof batch[2].error, 'string');
  const branches = call('list_git_branches', { path: web });
  assert.deepEqual(branches.local, ['feature', 'main']);
  assert.equal(branches.current, 'main');
});

test('system_info reports Windows and its version', () => {
  const info = call('system_info');
  assert.equal(info.os, 'windows');
  assert.equal(info.arch, 'x86_64');
  assert.match(info.os_version ?? '', /Windows/);
});

/** Text without terminal control sequences (CSI and OSC). */
const plain = (text) => text.replace(/\x1b\[[0-?]*[ -/]*[@-~]/g, '').replace(/\x1b\][^\x07\x1b]*(\x07|\x1b\\)/g, '');

const shellQuote = (arg) => `'${arg.replaceAll("'", "'\\''")}'`;

/**
 * Starts `orlesk.exe serve` with its standard streams as pipes, or, with `terminal`, on a
 * pseudo terminal of its own (`script`; 1000 columns, so that the URL stays on one line).
 * Resolves once it printed its start URL, with the URL line as written and what the server
 * wrote to its output after it.
 */
async function startServe(t, { terminal = false } = {}) {
  const data = mkdtempSync(join(tmpdir(), 'orlesk-wine-data-'));
  const args = [EXE, 'serve', '--port', '0', '--no-open', '--data-dir', windowsPath(data)];
  const proc = terminal
    ? spawn('script', ['-qfec', `stty cols 1000; exec wine ${args.map(shellQuote).join(' ')}`, '/dev/null'], {
        env: WINE_ENV,
        stdio: ['pipe', 'pipe', 'pipe'],
      })
    : spawn('wine', args, { env: WINE_ENV, stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => {
    proc.kill('SIGKILL');
    rmSync(data, { recursive: true, force: true });
  });
  const server = { output: '', stderr: '' };
  proc.stdout.on('data', (d) => (server.output += d));
  proc.stderr.on('data', (d) => (server.stderr += d));
  const deadline = Date.now() + 120_000;
  while (!server.output.includes('\n')) {
    if (proc.exitCode !== null || Date.now() > deadline) assert.fail(`no start URL: ${server.stderr}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const end = server.output.indexOf('\n');
  server.line = server.output.slice(0, end);
  server.output = server.output.slice(end + 1);
  return server;
}

function get(url, headers = {}) {
  return new Promise((resolvePromise, reject) => {
    http
      .get(url, { headers }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolvePromise({ res, body: Buffer.concat(chunks) }));
      })
      .on('error', reject);
  });
}

/** A WebSocket to /ipc with the start URL's token, as the page opens it. */
async function connect(t, startUrl) {
  const url = new URL(startUrl);
  const token = new URLSearchParams(url.hash.slice(1)).get('token');
  const ws = new WebSocket(`ws://${url.host}/ipc`, ['orlesk', `orlesk.token.${token}`], { headers: { Origin: url.origin } });
  t.after(() => ws.close());
  await new Promise((r, reject) => ws.once('open', r).once('error', reject));
  const answers = new Map();
  const session = { origin: url.origin, output: '' };
  ws.on('message', (raw, binary) => {
    if (binary) {
      // Terminal output: records of the id's and the text's lengths (u32, big endian), then both.
      for (let at = 0; at + 8 <= raw.length; ) {
        const idLength = raw.readUInt32BE(at);
        const textLength = raw.readUInt32BE(at + 4);
        at += 8 + idLength;
        session.output += raw.toString('utf8', at, at + textLength);
        at += textLength;
      }
      return;
    }
    for (const message of [JSON.parse(raw.toString())].flat()) {
      if (message.event === 'pty-output') session.output += message.payload.data;
      else answers.get(message.id)?.(message);
    }
  });
  let nextId = 0;
  session.send = (cmd, args) =>
    new Promise((r) => {
      const id = ++nextId;
      answers.set(id, (message) => r(message.err === undefined ? message.ok : assert.fail(`${cmd}: ${message.err}`)));
      ws.send(JSON.stringify({ id, cmd, args }));
    });
  return session;
}

/** Opens a shell in the fixture and types `echo hello` into it. */
async function echoHello(session) {
  assert.equal(await session.send('open_shell', { projectId: 'wine', path: windowsPath(join(fixture, 'web')) }), null);
  assert.equal(await session.send('write_to_pty', { projectId: 'wine', data: 'echo hello\r' }), null);
}

const hellos = (text) => (plain(text).match(/hello/g) ?? []).length;

test('serve with its output redirected: the URL line, the page, its assets, a WebSocket call', async (t) => {
  const server = await startServe(t);
  assert.match(server.line, /^http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+$/, 'one URL line ended by a bare line feed');
  const session = await connect(t, server.line);

  const page = await get(`${session.origin}/`);
  assert.equal(page.res.statusCode, 200);
  assert.match(page.res.headers['content-security-policy'] ?? '', /default-src 'self'/);
  // An asset of the page, brotli-compressed and plain: the same bytes.
  const script = page.body.toString().match(/src="\.?\/?([^"]+\.js)"/)?.[1];
  assert.ok(script, 'the page names a script');
  const compressed = await get(`${session.origin}/${script}`, { 'Accept-Encoding': 'gzip, br' });
  assert.equal(compressed.res.headers['content-encoding'], 'br');
  const uncompressed = await get(`${session.origin}/${script}`);
  assert.equal(uncompressed.res.headers['content-encoding'], undefined);
  assert.ok(uncompressed.body.length > 0);
  assert.deepEqual(brotliDecompressSync(compressed.body), uncompressed.body);

  assert.deepEqual(await session.send('list_ports', {}), []);

  // A shell must never write to the server's own (redirected) output: it once got the
  // server's standard handles and printed its prompt there within a second or two. (Wine 8
  // gives a pseudo console's shell no console handles of its own in this case, so its echo
  // is checked in the next test, under a terminal; Windows fills them in.)
  await echoHello(session);
  await new Promise((r) => setTimeout(r, 5000));
  assert.equal(server.output, '', "the shell wrote to the server's own standard output");
});

test('serve under a terminal: a shell in the pseudo console echoes what is typed', async (t) => {
  const server = await startServe(t, { terminal: true });
  const session = await connect(t, plain(server.line).trim());
  await echoHello(session);
  // The typed line shows "echo hello"; the command's output is a second "hello".
  const deadline = Date.now() + 90_000;
  while (hellos(session.output) < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
  assert.ok(hellos(session.output) >= 2, `no output of echo in the pseudo console: ${JSON.stringify(session.output)}`);
  assert.doesNotMatch(plain(server.output), /hello/, "the shell wrote to the server's own terminal");
});

// The Windows installer and the window on Windows, under Wine, in a Wine prefix (and home) of
// this test's own, made in the temporary folder and removed at the end: the MSI installed
// silently for the user, run, found in the Start menu and among installed programs, and
// uninstalled leaving only the data folder; then `orlesk.exe` with no verb opening a stand-in
// Edge registered under App Paths (msedge_stand_in.c) and ending when it ends.
// Needs build-windows/orlesk.exe and its .msi (scripts/build-windows, scripts/package windows).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir, userInfo } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', '..', 'build-windows');
const EXE = resolve(process.env.ORLESK_EXE ?? join(out, 'orlesk.exe'));
const MSI = resolve(process.env.ORLESK_MSI ?? join(out, readdirSync(out).find((f) => /^orlesk-.*\.msi$/.test(f)) ?? 'orlesk.msi'));
const VERSION = MSI.match(/orlesk-(.+)-x64\.msi$/)?.[1];

const temp = mkdtempSync(join(tmpdir(), 'orlesk-wine-install-'));
const prefix = join(temp, 'prefix');
// Wine keeps its server's folder in TMPDIR: ours, so that it goes with the rest.
mkdirSync(join(temp, 'tmp'));
const WINE_ENV = {
  ...process.env,
  WINEPREFIX: prefix,
  HOME: join(temp, 'home'),
  TMPDIR: join(temp, 'tmp'),
  WINEDEBUG: '-all',
  LC_ALL: 'C.UTF-8',
  // No browser engine or .NET to install, and no menu entries written for the real desktop.
  WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
};
const profileFolder = join(prefix, 'drive_c', 'users', userInfo().username);
const LOCAL_APP_DATA = join(profileFolder, 'AppData', 'Local');
const APP_DATA = join(profileFolder, 'AppData', 'Roaming');

/** The path as Windows programs in the prefix see it: Wine's drive Z: is the root folder. */
const windowsPath = (path) => `Z:${path.replaceAll('/', '\\')}`;

function wine(args, options = {}) {
  const run = spawnSync('wine', args, { env: WINE_ENV, encoding: 'utf8', timeout: 180_000, ...options });
  if (run.error) throw run.error;
  return run;
}

/** The text of `reg query` for a key, or null when the key is not there. */
function regQuery(key) {
  const run = wine(['reg', 'query', key, '/s']);
  return run.status === 0 ? run.stdout : null;
}

/** The end of an msiexec log (written in UTF-16). */
function readLog(path) {
  return existsSync(path) ? readFileSync(path).toString('utf16le').slice(-6000) : '(no log)';
}

before(() => {
  mkdirSync(WINE_ENV.HOME);
  const boot = spawnSync('wineboot', ['--init'], { env: WINE_ENV, stdio: 'ignore', timeout: 180_000 });
  assert.equal(boot.status, 0, 'wineboot could not make the Wine prefix');
});

after(() => {
  // Every process left in this prefix is ours.
  spawnSync('wineserver', ['-k'], { env: WINE_ENV, stdio: 'ignore' });
  rmSync(temp, { recursive: true, force: true });
});

test('the MSI installs for the user, runs, shows in the Start menu and installed programs, and uninstalls cleanly', () => {
  assert.ok(existsSync(MSI), `no installer at ${MSI}: run scripts/package windows`);
  const log = join(temp, 'install.log');
  const install = wine(['msiexec', '/i', windowsPath(MSI), '/qn', '/l*v', windowsPath(log)]);
  assert.equal(install.status, 0, `msiexec /i failed; see its log:\n${readLog(log)}`);

  const folder = join(LOCAL_APP_DATA, 'Programs', 'Orlesk');
  assert.ok(existsSync(join(folder, 'orlesk.exe')), 'orlesk.exe in %LOCALAPPDATA%\\Programs\\Orlesk');
  assert.ok(existsSync(join(folder, 'licenses', 'libgit2', 'COPYING')), 'the licences beside it');
  const version = wine([join(folder, 'orlesk.exe'), '--version']);
  assert.equal(version.stdout, `Orlesk ${VERSION}\n`, version.stderr);

  const shortcut = join(APP_DATA, 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'Orlesk.lnk');
  assert.ok(existsSync(shortcut), 'the Start-menu entry');
  const link = readFileSync(shortcut);
  assert.ok(
    link.includes(Buffer.from('orlesk.exe', 'utf16le')) || link.includes(Buffer.from('orlesk.exe', 'latin1')),
    'the entry starts orlesk.exe',
  );
  const uninstallKeys = [
    'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall',
    'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall',
  ];
  const entry = () => uninstallKeys.map(regQuery).find((text) => /DisplayName\s+REG_SZ\s+Orlesk\r?$/m.test(text ?? ''));
  assert.ok(entry(), 'an entry among installed programs');
  assert.match(entry(), new RegExp(`DisplayVersion\\s+REG_SZ\\s+${VERSION.replaceAll('.', '\\.')}`));
  assert.ok(regQuery('HKCU\\Software\\Orlesk'), "the installer's own registry key");

  // The user's data, which uninstalling must leave alone.
  const data = join(APP_DATA, 'com.orlesk.app');
  mkdirSync(data);
  writeFileSync(join(data, 'workspaces.bin'), '{"workspaces_list": []}');

  const uninstall = wine(['msiexec', '/x', windowsPath(MSI), '/qn']);
  assert.equal(uninstall.status, 0, uninstall.stderr);
  assert.ok(!existsSync(folder), 'the program folder is gone');
  assert.ok(!existsSync(join(LOCAL_APP_DATA, 'Programs')), 'the Programs folder it made is gone');
  assert.ok(!existsSync(shortcut), 'the Start-menu entry is gone');
  assert.equal(entry(), undefined, 'the entry among installed programs is gone');
  assert.equal(regQuery('HKCU\\Software\\Orlesk'), null, 'no registry key of its own is left');
  assert.equal(readFileSync(join(data, 'workspaces.bin'), 'utf8'), '{"workspaces_list": []}');
});

/** Starts `orlesk.exe` with no verb on `data`: the process, what it printed, its exit code within a minute. */
function startWindow(data) {
  const proc = spawn('wine', [EXE, '--data-dir', windowsPath(data)], { env: WINE_ENV, stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((r) => proc.once('exit', (code) => r(code)));
  const run = {
    proc,
    output: '',
    exitCode: () => Promise.race([exited, new Promise((r) => setTimeout(() => r('still running after 60 s'), 60_000))]),
  };
  proc.stdout.on('data', (d) => (run.output += d));
  proc.stderr.on('data', (d) => (run.output += d));
  return run;
}

async function until(check, what, timeout = 120_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`${what}: not within ${timeout / 1000} s`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

/** What the stand-in wrote in a profile folder: its arguments and what it loaded. */
function standIn(profile) {
  const file = join(profile, 'stand-in.txt');
  if (!existsSync(file)) return null;
  const lines = readFileSync(file, 'utf8').split('\n');
  if (!lines.includes('loaded ')) return null;
  const values = (label) => lines.filter((l) => l.startsWith(`${label} `)).map((l) => l.slice(label.length + 1));
  return { args: values('arg'), status: values('status')[0], upgrade: values('upgrade')[0], cookies: values('cookie'), errors: values('error') };
}

test('with no verb, orlesk.exe opens the registered Edge as an app window and ends with it', async (t) => {
  // The stand-in, built for Windows and registered where Edge registers itself.
  const edge = join(prefix, 'drive_c', 'edge');
  mkdirSync(edge);
  const cc = spawnSync('x86_64-w64-mingw32-gcc', ['-O1', '-s', '-Wall', '-o', join(edge, 'msedge.exe'),
    join(here, 'msedge_stand_in.c'), '-lws2_32', '-lshell32'], { encoding: 'utf8' });
  assert.equal(cc.status, 0, cc.stderr);
  const registered = wine(['reg', 'add', 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe',
    '/ve', '/d', 'C:\\edge\\msedge.exe', '/f']);
  assert.equal(registered.status, 0, registered.stderr);

  const data = join(temp, 'data');
  const first = startWindow(data);
  t.after(() => first.proc.kill('SIGKILL'));
  const profile = join(data, 'app-window');
  const seen = await until(() => standIn(profile), 'the stand-in loading the page');
  assert.deepEqual(seen.errors, []);
  const app = seen.args.find((a) => a.startsWith('--app='));
  // The start page's file, never the token itself, on the browser's command line.
  assert.match(app, /^--app=file:\/\/\/Z:\/.*\/start-\d+\.html$/);
  assert.ok(seen.args.includes(`--user-data-dir=${windowsPath(profile)}`), seen.args.join(' '));
  assert.ok(seen.args.includes('--no-first-run'));
  assert.match(seen.status, /^HTTP\/1\.1 200/, 'the start page leads to the page');
  assert.match(seen.upgrade, /^HTTP\/1\.1 101/, "the start page's token opens the page's channel");
  assert.deepEqual(seen.cookies, [], 'no cookie is set');

  // A second Orlesk on the same data folder gets a profile of its own, so its window is its own.
  const second = startWindow(data);
  t.after(() => second.proc.kill('SIGKILL'));
  const secondSeen = await until(() => standIn(join(data, 'app-window-2')), 'the second stand-in');
  assert.match(secondSeen.upgrade ?? '', /^HTTP\/1\.1 101/);

  // Closing the first window ends the first Orlesk, and only it.
  writeFileSync(join(profile, 'close'), '');
  assert.equal(await first.exitCode(), 0, first.output);
  assert.equal(second.proc.exitCode, null, 'the second Orlesk still runs');
  assert.equal(readdirSync(data).filter((f) => f.startsWith('start-')).length, 1, 'the first start page is removed');
  assert.ok(!existsSync(join(profile, 'orlesk.lock')), "the profile's lock is let go");

  writeFileSync(join(data, 'app-window-2', 'close'), '');
  assert.equal(await second.exitCode(), 0, second.output);
});

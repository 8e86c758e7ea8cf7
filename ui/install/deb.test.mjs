// The Debian package (as root, under xvfb-run, after scripts/package deb): lintian's verdict,
// then installed with apt on this machine, checked and started from its installed paths (the
// window suite included), and purged, leaving nothing of it behind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually } from '../e2e/helpers.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = join(here, '..', '..', 'build');
const DEB = resolve(
  process.env.ORLESK_DEB ?? join(build, readdirSync(build).find((f) => /^orlesk_.*\.deb$/.test(f)) ?? 'orlesk.deb'),
);
const VERSION = DEB.match(/orlesk_([^_]+)_/)?.[1];
const APT_ENV = { ...process.env, DEBIAN_FRONTEND: 'noninteractive' };

function run(program, args, options = {}) {
  const result = spawnSync(program, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  if (result.error) throw result.error;
  return result;
}
const installed = () => run('dpkg-query', ['-W', '-f', '${Status}', 'orlesk']).stdout.includes('ok installed');

let files = [];
let ours = false;
const temp = mkdtempSync(join(tmpdir(), 'orlesk-e2e-deb-'));

before(() => {
  assert.equal(process.getuid(), 0, 'installing the package needs root');
  assert.ok(existsSync(DEB), `no package at ${DEB}: run scripts/package deb`);
  assert.ok(!installed(), 'an orlesk package is installed on this machine already; this test would replace it');
});

after(() => {
  if (ours && installed()) run('apt-get', ['purge', '-y', '-qq', 'orlesk'], { env: APT_ENV });
  rmSync(temp, { recursive: true, force: true });
});

test('lintian reports no error', () => {
  // lintian leaves its scratch files in TMPDIR: ours, removed after the tests.
  const lint = run('lintian', ['--fail-on', 'error', DEB], { env: { ...process.env, TMPDIR: temp } });
  if (lint.stdout) console.log(lint.stdout.trimEnd());  // its warnings, for the log
  assert.equal(lint.status, 0, lint.stdout + lint.stderr);
  assert.doesNotMatch(lint.stdout, /^E: /m);
});

test('its dependencies name the package of every library the program links', () => {
  const depends = run('dpkg-deb', ['-f', DEB, 'Depends']).stdout;
  const named = new Set(depends.split(',').map((d) => d.trim().split(/[ (|]/)[0]));
  // The libraries as this machine resolves them, and the packages they come from.
  const unpacked = join(temp, 'unpacked');
  assert.equal(run('dpkg-deb', ['-x', DEB, unpacked]).status, 0);
  // The program, and the window program it hands over to (which alone loads WebKitGTK).
  const programs = ['usr/bin/orlesk', 'usr/lib/orlesk/orlesk-window'].map((p) => join(unpacked, p));
  const neededBy = (program) =>
    [...run('objdump', ['-p', program]).stdout.matchAll(/NEEDED\s+(\S+)/g)].map((m) => m[1]);
  const window = neededBy(programs[1]);
  assert.ok(window.some((lib) => lib.startsWith('libwebkit2gtk-4.1')), `the window's library: ${window}`);
  assert.ok(!neededBy(programs[0]).some((lib) => lib.startsWith('libwebkit2gtk')), 'orlesk itself loads no WebKitGTK');
  const needed = [...new Set(programs.flatMap(neededBy))];
  const ldd = programs.map((program) => run('ldd', [program]).stdout).join('\n');
  for (const lib of needed) {
    const resolved = ldd.split('\n').some((line) => line.trim().startsWith(`${lib} => /`));
    assert.ok(resolved, `${lib} is not found on this machine`);
    // (By name: with /usr merged, dpkg records /usr/lib where the loader says /lib.)
    const owners = run('dpkg-query', ['-S', `*/${lib}`]).stdout.split('\n').map((l) => l.split(':')[0]);
    assert.ok(owners.some((o) => named.has(o)), `${lib} comes from ${owners}, which Depends does not name: ${depends}`);
  }
});

test('apt installs it: the program, a valid desktop entry and metainfo, the icons', () => {
  const install = run('apt-get', ['install', '-y', '-qq', DEB], { env: APT_ENV });
  ours = true;
  assert.equal(install.status, 0, install.stderr);
  files = run('dpkg-query', ['-L', 'orlesk']).stdout.split('\n').filter(Boolean);
  assert.ok(files.includes('/usr/bin/orlesk'));
  assert.ok(files.includes('/usr/lib/orlesk/orlesk-window'));

  const desktop = '/usr/share/applications/com.orlesk.app.desktop';
  const validated = run('desktop-file-validate', [desktop]);
  assert.equal(validated.status, 0, validated.stdout + validated.stderr);
  assert.equal(validated.stdout, '', 'desktop-file-validate has nothing to say');
  assert.match(readFileSync(desktop, 'utf8'), /^Icon=com\.orlesk\.app$/m);

  const metainfo = run('appstreamcli', ['validate', '--no-net', '--pedantic', '/usr/share/metainfo/com.orlesk.app.metainfo.xml']);
  assert.equal(metainfo.status, 0, metainfo.stdout + metainfo.stderr);
  assert.match(readFileSync('/usr/share/metainfo/com.orlesk.app.metainfo.xml', 'utf8'), new RegExp(`version="${VERSION}"`));

  const hicolor = '/usr/share/icons/hicolor';
  assert.ok(existsSync(`${hicolor}/scalable/apps/com.orlesk.app.svg`));
  for (const size of [48, 128, 256]) {
    const png = readFileSync(`${hicolor}/${size}x${size}/apps/com.orlesk.app.png`);
    assert.equal(png.toString('latin1', 1, 4), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `the ${size}px icon's size`);
  }
  assert.ok(existsSync('/usr/share/doc/orlesk/copyright'));
  assert.ok(existsSync('/usr/share/man/man1/orlesk.1.gz'));
});

test('the installed program answers --version and a command', () => {
  const version = run('/usr/bin/orlesk', ['--version']);
  assert.equal(version.stdout, `Orlesk ${VERSION}\n`);
  const home = mkdtempSync(join(temp, 'home-'));
  const info = run('/usr/bin/orlesk', ['call', 'system_info', '{}'], { env: { ...process.env, HOME: home } });
  assert.equal(info.status, 0, info.stderr);
  assert.equal(JSON.parse(info.stdout).app_version, VERSION);
});

test('the installed window carries the icon and its desktop identity, and passes the window suite', async (t) => {
  assert.ok(process.env.DISPLAY, 'run under xvfb-run');
  const home = mkdtempSync(join(temp, 'home-'));
  const window = spawn('/usr/bin/orlesk', ['--data-dir', join(home, 'data')], {
    env: { ...process.env, HOME: home },
    stdio: 'ignore',
  });
  t.after(() => window.kill('SIGKILL'));
  // The main window, found by its title among the top-level windows.
  const id = await eventually(
    () => run('xwininfo', ['-root', '-tree']).stdout.match(/^\s+(0x[0-9a-f]+) "Orlesk":/m)?.[1],
    { timeout: 30_000, what: 'the window' },
  );
  const props = await eventually(
    () => {
      const out = run('xprop', ['-id', id, 'WM_CLASS', '_NET_WM_ICON']).stdout;
      return /_NET_WM_ICON\(CARDINAL\) =/.test(out) && out;
    },
    { timeout: 10_000, what: 'the window icon' },
  );
  assert.match(props, /WM_CLASS\(STRING\) = "com\.orlesk\.app"/);
  window.kill('SIGKILL');

  // A test run of its own (NODE_TEST_CONTEXT would make it report to this one instead).
  const { NODE_TEST_CONTEXT, ...env } = process.env;
  const suite = run('node', ['--test', '--test-reporter=tap', '--test-concurrency=1', 'window/'], {
    cwd: join(here, '..'),
    env: { ...env, ORLESK_BINARY: '/usr/bin/orlesk' },
  });
  const summary = suite.stdout.split('\n').filter((l) => /^# (tests|pass|fail) /.test(l)).map((l) => l.slice(2));
  console.log(`the window suite against /usr/bin/orlesk: ${summary.join(', ')}`);
  assert.equal(suite.status, 0, suite.stdout.slice(-4000) + suite.stderr);
  assert.match(summary.join(' '), /pass [1-9]/);
});

test('purged, nothing of it is left', () => {
  assert.ok(files.length > 0, 'the package was installed');
  const purge = run('apt-get', ['purge', '-y', '-qq', 'orlesk'], { env: APT_ENV });
  assert.equal(purge.status, 0, purge.stderr);
  assert.ok(!installed());
  // What still exists may only be a folder that other packages share (/usr/share/icons/hicolor/48x48/apps).
  const left = files.filter((path) => path !== '/.' && existsSync(path) && run('dpkg-query', ['-S', path]).status !== 0);
  assert.deepEqual(left, []);
});

// The page against a real `orlesk serve`: it loads in host mode, calls reach the core through the
// bridge, and the WebSocket refuses callers without the cookie, from a foreign origin or host.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { randomBytes } from 'node:crypto';
import { startServer, launchBrowser, openApp } from './helpers.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** The session cookie the server hands out for its start URL. */
function sessionCookie() {
  return new Promise((resolve, reject) => {
    http.get(server.startUrl, (res) => {
      res.resume();
      const set = res.headers['set-cookie'] ?? [];
      if (!set.length) reject(new Error(`no cookie (status ${res.statusCode})`));
      else resolve(set.map((c) => c.split(';')[0]).join('; '));
    }).on('error', reject);
  });
}

/** A raw WebSocket upgrade to /ipc; resolves with the status code the server answers. */
function upgrade(headers) {
  return new Promise((resolve, reject) => {
    const req = http.request({
      host: '127.0.0.1',
      port: server.port,
      path: '/ipc',
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
        ...headers,
      },
    });
    req.on('upgrade', (res, socket) => {
      socket.destroy();
      resolve(res.statusCode);
    });
    req.on('response', (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on('error', reject);
    req.end();
  });
}

test('the page loads in host mode and list_ports answers [] through the bridge', async () => {
  const page = await openApp(browser.context, server);
  assert.equal(await page.title(), 'Orlesk - Workspace manager');
  assert.equal(await page.locator('meta[name="orlesk-host"]').getAttribute('content'), 'serve');
  // The Ports button refreshes the list through the bridge before it opens the dialog.
  await page.getByRole('button', { name: 'Ports' }).click();
  await page.getByText('No services are using a port.').waitFor();
  // And the same call by hand on the page's own socket.
  const answer = await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const ws = new WebSocket(`ws://${location.host}/ipc`);
        ws.onopen = () => ws.send(JSON.stringify({ id: 1, cmd: 'list_ports', args: {} }));
        ws.onmessage = (ev) => {
          resolve(JSON.parse(ev.data));
          ws.close();
        };
        ws.onerror = () => reject(new Error('socket refused'));
      }),
  );
  assert.deepEqual(answer, { id: 1, ok: [] });
  assert.deepEqual(page.problems, []);
});

test('the WebSocket upgrade needs the cookie, the own origin and the own host', async () => {
  const cookie = await sessionCookie();
  const host = `127.0.0.1:${server.port}`;
  const origin = server.origin;
  assert.equal(await upgrade({ Host: host, Origin: origin, Cookie: cookie }), 101, 'a proper upgrade is accepted');
  assert.equal(await upgrade({ Host: host, Origin: origin }), 403, 'no cookie');
  assert.equal(await upgrade({ Host: host, Origin: origin, Cookie: 'orlesk_session=forged' }), 403, 'a forged cookie');
  assert.equal(await upgrade({ Host: host, Origin: 'http://evil.example', Cookie: cookie }), 403, 'a foreign origin');
  assert.equal(await upgrade({ Host: host, Cookie: cookie }), 403, 'no origin');
  assert.equal(await upgrade({ Host: `evil.example:${server.port}`, Origin: origin, Cookie: cookie }), 403, 'a foreign host');
});

test('the browser cannot open the socket from another origin', async () => {
  const page = await browser.context.newPage();
  // A second server port on the same machine is another origin; a data: page has an opaque one.
  await page.goto('data:text/html,<title>elsewhere</title>');
  const result = await page.evaluate(
    (url) =>
      new Promise((resolve) => {
        const ws = new WebSocket(url);
        ws.onopen = () => resolve('open');
        ws.onerror = () => resolve('refused');
      }),
    `ws://127.0.0.1:${server.port}/ipc`,
  );
  assert.equal(result, 'refused');
  await page.close();
});

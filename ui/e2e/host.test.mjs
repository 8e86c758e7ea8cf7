// The page against a real `orlesk serve`: it loads in host mode, calls reach the core through the
// bridge, no credential ever leaves for another port, and the WebSocket refuses callers without
// the token, from a foreign origin or host.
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

/** A raw WebSocket upgrade to /ipc; resolves with the status code and the selected protocol. */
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
      resolve({ status: res.statusCode, protocol: res.headers['sec-websocket-protocol'] });
    });
    req.on('response', (res) => {
      res.resume();
      resolve({ status: res.statusCode, protocol: res.headers['sec-websocket-protocol'] });
    });
    req.on('error', reject);
    req.end();
  });
}

/** An HTTP server on another port of 127.0.0.1 that keeps every request it gets. */
async function recordingServer() {
  const requests = [];
  const other = http.createServer((req, res) => {
    requests.push({ url: req.url, headers: req.headers });
    res.setHeader('content-type', 'text/html');
    res.end('<title>elsewhere</title><p>another service</p>');
  });
  await new Promise((r) => other.listen(0, '127.0.0.1', r));
  return { requests, origin: `http://127.0.0.1:${other.address().port}`, close: () => new Promise((r) => other.close(r)) };
}

test('the page loads in host mode, keeps the token out of the address bar and calls through the bridge', async () => {
  const page = await openApp(browser.context, server);
  assert.equal(await page.title(), 'Orlesk - Workspace manager');
  assert.equal(await page.locator('meta[name="orlesk-host"]').getAttribute('content'), 'serve');
  assert.equal(page.url(), `${server.origin}/`, 'the token left the address bar');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('orlesk-token')), server.token);
  assert.deepEqual(await browser.context.cookies(), [], 'no cookie anywhere');
  // The Ports button refreshes the list through the bridge before it opens the dialog.
  await page.getByRole('button', { name: 'Ports' }).click();
  await page.getByText('No services are using a port.').waitFor();

  // A reload keeps the tab's token: the page still reaches the core.
  await page.reload();
  await page.waitForSelector('.topbar');
  await page.getByRole('button', { name: 'Ports' }).click();
  await page.getByText('No services are using a port.').waitFor();

  // The same call by hand, once with the page's token and once without any.
  const call = (withToken) =>
    page.evaluate(
      (withToken) =>
        new Promise((resolve) => {
          const token = sessionStorage.getItem('orlesk-token');
          const ws = withToken
            ? new WebSocket(`ws://${location.host}/ipc`, ['orlesk', `orlesk.token.${token}`])
            : new WebSocket(`ws://${location.host}/ipc`);
          ws.onopen = () => ws.send(JSON.stringify({ id: 1, cmd: 'list_ports', args: {} }));
          ws.onmessage = (ev) => {
            resolve({ answer: JSON.parse(ev.data), protocol: ws.protocol });
            ws.close();
          };
          ws.onerror = () => resolve('refused');
        }),
      withToken,
    );
  assert.deepEqual(await call(true), { answer: { id: 1, ok: [] }, protocol: 'orlesk' });
  assert.deepEqual(page.problems, []);
  assert.equal(await call(false), 'refused');
});

test('a page on another port of 127.0.0.1 receives no Orlesk credential', async () => {
  const other = await recordingServer();
  try {
    // The other service in a tab of its own, asking its own server for more with every
    // credential the browser would send; then the Orlesk page itself going there (its Referer).
    const page = await openApp(browser.context, server);
    const tab = await browser.context.newPage();
    await tab.goto(`${other.origin}/tab`);
    await tab.evaluate(async () => {
      await fetch('/fetch', { credentials: 'include' });
      await new Promise((resolve) => {
        const img = new Image();
        img.onload = img.onerror = resolve;
        img.src = '/image.png';
      });
    });
    await tab.close();
    await page.evaluate((target) => (location.href = `${target}/left`), other.origin);
    await page.waitForURL(`${other.origin}/left`);

    const seen = other.requests.map((r) => r.url);
    for (const path of ['/tab', '/fetch', '/image.png', '/left']) assert.ok(seen.includes(path), `${path} in ${seen}`);
    for (const request of other.requests) {
      assert.equal(request.headers.cookie, undefined, `no cookie with ${request.url}`);
      const text = JSON.stringify(request);
      assert.ok(!text.includes(server.token), `the token in ${request.url}: ${text}`);
    }
  } finally {
    await other.close();
  }
});

test('the WebSocket upgrade needs the token, the own origin and the own host', async () => {
  const host = `127.0.0.1:${server.port}`;
  const origin = server.origin;
  const protocols = `orlesk, orlesk.token.${server.token}`;
  const accepted = await upgrade({ Host: host, Origin: origin, 'Sec-WebSocket-Protocol': protocols });
  assert.deepEqual(accepted, { status: 101, protocol: 'orlesk' }, 'a proper upgrade selects orlesk, never the token');
  const cases = [
    ['no token', { Host: host, Origin: origin }, 401],
    ['our protocol alone', { Host: host, Origin: origin, 'Sec-WebSocket-Protocol': 'orlesk' }, 401],
    ['a forged token', { Host: host, Origin: origin, 'Sec-WebSocket-Protocol': `orlesk, orlesk.token.${'0'.repeat(64)}` }, 401],
    ['a foreign origin', { Host: host, Origin: 'http://evil.example', 'Sec-WebSocket-Protocol': protocols }, 403],
    ['no origin', { Host: host, 'Sec-WebSocket-Protocol': protocols }, 403],
    ['a foreign host', { Host: `evil.example:${server.port}`, Origin: origin, 'Sec-WebSocket-Protocol': protocols }, 403],
  ];
  for (const [what, headers, status] of cases) assert.equal((await upgrade(headers)).status, status, what);
});

test('the browser cannot open the socket from another origin, even with the token', async () => {
  const page = await browser.context.newPage();
  // A second server port on the same machine is another origin; a data: page has an opaque one.
  await page.goto('data:text/html,<title>elsewhere</title>');
  const result = await page.evaluate(
    ([url, token]) =>
      new Promise((resolve) => {
        const ws = new WebSocket(url, ['orlesk', `orlesk.token.${token}`]);
        ws.onopen = () => resolve('open');
        ws.onerror = () => resolve('refused');
      }),
    [`ws://127.0.0.1:${server.port}/ipc`, server.token],
  );
  assert.equal(result, 'refused');
  await page.close();
});

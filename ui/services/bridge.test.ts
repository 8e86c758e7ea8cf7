// The socket bridge against a real WebSocket server on 127.0.0.1.
import { afterEach, describe, expect, it } from 'vitest';
import { WebSocketServer, WebSocket } from 'ws';
import { JSDOM } from 'jsdom';
import {
  CONNECTION_LOST,
  SocketBridge,
  TOKEN_KEY,
  isHostMode,
  messageHandlerChannel,
  takeStartToken,
  type SocketLike,
} from './bridge';

let server: WebSocketServer | null = null;
let bridges: SocketBridge[] = [];

afterEach(async () => {
  for (const b of bridges) b.close();
  bridges = [];
  if (server) await new Promise((r) => server!.close(r));
  server = null;
});

async function startServer(onMessage: (ws: WebSocket, msg: any) => void, port = 0): Promise<number> {
  server = new WebSocketServer({ host: '127.0.0.1', port });
  server.on('connection', (ws) => ws.on('message', (data) => onMessage(ws, JSON.parse(String(data)))));
  await new Promise((r) => server!.on('listening', r));
  return (server.address() as { port: number }).port;
}

function makeBridge(port: number): SocketBridge {
  const b = new SocketBridge({
    url: `ws://127.0.0.1:${port}/ipc`,
    createSocket: (url) => new WebSocket(url) as unknown as SocketLike,
    retryDelay: 20,
    maxDelay: 50,
  });
  bridges.push(b);
  return b;
}

describe('SocketBridge', () => {
  it('matches answers to calls by id, also out of order, and rejects with the error text', async () => {
    const port = await startServer((ws, msg) => {
      const delay = msg.cmd === 'slow' ? 30 : 0;
      setTimeout(() => {
        if (msg.cmd === 'fail') ws.send(JSON.stringify({ id: msg.id, err: 'Choose a project folder' }));
        else ws.send(JSON.stringify({ id: msg.id, ok: { cmd: msg.cmd, args: msg.args } }));
      }, delay);
    });
    const b = makeBridge(port);
    const slow = b.invoke('slow', { a: 1 });
    const fast = b.invoke('fast');
    await expect(fast).resolves.toEqual({ cmd: 'fast', args: {} });
    await expect(slow).resolves.toEqual({ cmd: 'slow', args: { a: 1 } });
    await expect(b.invoke('fail')).rejects.toBe('Choose a project folder');
  });

  it('delivers events to every listener until it unlistens', async () => {
    let client: WebSocket | null = null;
    const port = await startServer((ws, msg) => {
      client = ws;
      ws.send(JSON.stringify({ id: msg.id, ok: null }));
    });
    const b = makeBridge(port);
    const seen: string[] = [];
    const off = b.listen('pty-output', (p) => seen.push('a:' + p.data));
    b.listen('pty-output', (p) => seen.push('b:' + p.data));
    await b.invoke('hello');
    client!.send(JSON.stringify({ event: 'pty-output', payload: { project_id: 'x', data: '1' } }));
    await new Promise((r) => setTimeout(r, 30));
    off();
    client!.send(JSON.stringify({ event: 'pty-output', payload: { project_id: 'x', data: '2' } }));
    client!.send(JSON.stringify({ event: 'other', payload: {} }));
    await new Promise((r) => setTimeout(r, 30));
    expect(seen).toEqual(['a:1', 'b:1', 'b:2']);
  });

  it('reads a batch as its messages in array order: events to listeners, answers to their calls', async () => {
    let client: WebSocket | null = null;
    const port = await startServer((ws, msg) => {
      client = ws;
      if (msg.cmd === 'hello') ws.send(JSON.stringify({ id: msg.id, ok: null }));
    });
    const b = makeBridge(port);
    const seen: string[] = [];
    b.listen('pty-output', (p) => seen.push(p.data));
    b.listen('project-exited', (p) => seen.push(`exit ${p.exit_code}`));
    await b.invoke('hello');
    const pending = b.invoke('later');
    const pendingId = 2;
    const output = (data: string) => ({ event: 'pty-output', payload: { project_id: 'web', data } });
    client!.send(
      JSON.stringify([
        output('one\r\n'),
        { id: pendingId, ok: { port: 4200 } },
        null,
        [output('nested arrays are not batches')],
        output('two\r\n'),
        { event: 'project-exited', payload: { project_id: 'web', exit_code: 3 } },
      ]),
    );
    client!.send(JSON.stringify(output('three')));
    await expect(pending).resolves.toEqual({ port: 4200 });
    await new Promise((r) => setTimeout(r, 30));
    expect(seen).toEqual(['one\r\n', 'two\r\n', 'exit 3', 'three']);
  });

  it('hands binary output frames on as pty-output events, in order with the JSON messages', async () => {
    let client: WebSocket | null = null;
    const port = await startServer((ws, msg) => {
      client = ws;
      ws.send(JSON.stringify({ id: msg.id, ok: null }));
    });
    const b = makeBridge(port);
    const seen: string[] = [];
    b.listen('pty-output', (p) => seen.push(`${p.project_id}:${p.data}`));
    b.listen('project-exited', (p) => seen.push(`exit ${p.project_id}`));
    await b.invoke('hello');
    const record = (id: string, text: string) => {
      const i = Buffer.from(id);
      const t = Buffer.from(text);
      const head = Buffer.alloc(8);
      head.writeUInt32BE(i.length, 0);
      head.writeUInt32BE(t.length, 4);
      return Buffer.concat([head, i, t]);
    };
    client!.send(Buffer.concat([record('web', 'one\r\n'), record('api', 'é')]));
    client!.send(JSON.stringify({ event: 'project-exited', payload: { project_id: 'web', exit_code: 0 } }));
    client!.send(record('web', 'two'));
    client!.send(record('web', 'cut').subarray(0, 9)); // not whole records: nothing of it
    client!.send(record('web', 'three'));
    await new Promise((r) => setTimeout(r, 50));
    expect(seen).toEqual(['web:one\r\n', 'api:é', 'exit web', 'web:two', 'web:three']);
  });

  it('rejects calls in flight when the socket drops, then reconnects for the next call', async () => {
    let drop = true;
    const port = await startServer((ws, msg) => {
      if (drop) {
        drop = false;
        ws.terminate();
        return;
      }
      ws.send(JSON.stringify({ id: msg.id, ok: 'again' }));
    });
    const b = makeBridge(port);
    await expect(b.invoke('first')).rejects.toBe(CONNECTION_LOST);
    await expect(b.invoke('second')).resolves.toBe('again');
  });

  it('queues calls until a server comes up', async () => {
    // Reserve a port, free it, and start the server there a little later.
    const probe = new WebSocketServer({ host: '127.0.0.1', port: 0 });
    await new Promise((r) => probe.on('listening', r));
    const port = (probe.address() as { port: number }).port;
    await new Promise((r) => probe.close(r));
    const b = makeBridge(port);
    b.listen('x', () => {});
    const answer = b.invoke('late');
    await new Promise((r) => setTimeout(r, 60));
    await startServer((ws, msg) => ws.send(JSON.stringify({ id: msg.id, ok: msg.cmd })), port);
    // A call queued before the first socket failed is rejected with it; a new one goes through.
    const settled = await answer.then((v) => v, (e) => e);
    expect([CONNECTION_LOST, 'late']).toContain(settled);
    await expect(b.invoke('later')).resolves.toBe('later');
  });
});

describe('isHostMode', () => {
  it.each([
    ['<meta name="orlesk-host" content="serve">', true],
    ['<meta name="orlesk-host" content="">', false],
    ['', false],
  ])('%s -> %s', (head, expected) => {
    const dom = new JSDOM(`<!doctype html><html><head>${head}</head><body></body></html>`);
    expect(isHostMode(dom.window.document)).toBe(expected);
  });
});

describe('messageHandlerChannel', () => {
  it('sends calls through the handler and takes answers and events alone or in a batch', async () => {
    const sent: any[] = [];
    const host: any = { webkit: { messageHandlers: { orlesk: { postMessage: (t: string) => sent.push(JSON.parse(t)) } } } };
    const b = new SocketBridge({ url: 'orlesk:channel', createSocket: messageHandlerChannel(host)! });
    const events: unknown[] = [];
    b.listen('pty-output', (p) => events.push(p));
    const first = b.invoke('system_info');
    const second = b.invoke('list_ports', { a: 1 });
    expect(sent).toEqual([
      { id: 1, cmd: 'system_info', args: {} },
      { id: 2, cmd: 'list_ports', args: { a: 1 } },
    ]);
    host.__orleskDeliver(JSON.stringify({ id: 1, ok: { os: 'linux' } }));
    host.__orleskDeliver(JSON.stringify([{ event: 'pty-output', payload: 'x' }, { id: 2, err: 'no' }]));
    await expect(first).resolves.toEqual({ os: 'linux' });
    await expect(second).rejects.toBe('no');
    expect(events).toEqual(['x']);
  });

  it('fails the calls in flight when the window dropped messages, and carries on for later calls', async () => {
    const sent: any[] = [];
    const host: any = { webkit: { messageHandlers: { orlesk: { postMessage: (t: string) => sent.push(JSON.parse(t)) } } } };
    const b = new SocketBridge({ url: 'orlesk:channel', createSocket: messageHandlerChannel(host)!, retryDelay: 1 });
    const events: unknown[] = [];
    b.listen('pty-output', (p) => events.push(p));
    const lost = b.invoke('list_ports');
    host.__orleskDropped();
    await expect(lost).rejects.toBe(CONNECTION_LOST);
    // A call made before the bridge has reconnected waits for it, then goes out once.
    const later = b.invoke('system_info');
    await new Promise((r) => setTimeout(r, 20));
    expect(sent.map((m) => m.cmd)).toEqual(['list_ports', 'system_info']);
    host.__orleskDeliver(JSON.stringify([{ event: 'pty-output', payload: 'after' }, { id: sent[1].id, ok: 7 }]));
    await expect(later).resolves.toBe(7);
    expect(events).toEqual(['after']);
  });

  it('is absent where the page has no handler', () => {
    expect(messageHandlerChannel({})).toBeNull();
  });
});

describe('takeStartToken', () => {
  function page(hash: string, stored: string | null = null) {
    const items = new Map<string, string>(stored === null ? [] : [[TOKEN_KEY, stored]]);
    const loc = { hash, pathname: '/', search: '' };
    const replaced: string[] = [];
    const storage = {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => void items.set(k, v),
    };
    const pageHistory = {
      state: null,
      replaceState: (_s: unknown, _t: string, url?: string | URL | null) => void replaced.push(String(url)),
    };
    return { token: () => takeStartToken(loc, storage, pageHistory), replaced, items };
  }

  it('moves the fragment token into session storage and out of the address bar', () => {
    const p = page('#token=0a1b2c', 'old');
    expect(p.token()).toBe('0a1b2c');
    expect(p.items.get(TOKEN_KEY)).toBe('0a1b2c');
    expect(p.replaced).toEqual(['/']);
  });

  it.each([
    ['no fragment, a token kept by this tab', '', 'abc', 'abc'],
    ['no fragment and nothing kept', '', null, null],
    ['another fragment', '#section', 'abc', 'abc'],
    ['a token that is no hex', '#token=<script>', null, null],
    ['a token with more after it', '#token=abc&x=1', null, null],
  ])('%s', (_what, hash, stored, expected) => {
    const p = page(hash, stored);
    expect(p.token()).toBe(expected);
    expect(p.replaced).toEqual([]);
  });
});

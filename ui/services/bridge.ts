// The command channel to the core: calls with request ids and answers, events pushed by the
// core, over one WebSocket at /ipc that reconnects when it drops. Only services use it.
//
// Messages from the core: an answer {"id", "ok"} or {"id", "err"}, an event {"event",
// "payload"}, or a batch: a JSON array of such messages that waited together in the core,
// handled one after the other in array order. Terminal output may instead come as a binary
// message (see outputFrames.ts): each of its pieces is handed on as the "pty-output" event
// {project_id, data} it stands for, so listeners see one message model either way.
import { readOutputFrame } from './outputFrames';

export type Unlisten = () => void;
export type EventHandler = (payload: any) => void;

/** What every service is given to reach the core; main.ts chooses it (the host's, or the preview's). */
export interface Bridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: EventHandler): Unlisten;
  /** True where the answers are made-up sample data rather than the user's own (preview mode). */
  readonly sampleData?: boolean;
}

/** The smallest WebSocket surface the bridge needs (the browser's, or `ws` in tests). */
export interface SocketLike {
  readyState: number;
  /** Set to 'arraybuffer' where binary messages can come (a browser's or `ws`'s socket). */
  binaryType?: string;
  send(data: string): void;
  close(): void;
  onopen: ((ev: any) => void) | null;
  onclose: ((ev: any) => void) | null;
  onerror: ((ev: any) => void) | null;
  onmessage: ((ev: { data: any }) => void) | null;
}

export interface SocketBridgeOptions {
  url: string;
  createSocket?: (url: string) => SocketLike;
  /** First reconnect delay in ms; doubles up to maxDelay. */
  retryDelay?: number;
  maxDelay?: number;
}

const OPEN = 1;
export const CONNECTION_LOST = 'The connection to Orlesk was lost';

interface Pending {
  resolve: (value: any) => void;
  reject: (reason: string) => void;
}

/**
 * WebSocket transport. Calls made while the socket is down wait in a queue and go out once it
 * opens. A call already sent when the socket drops is rejected, never resent: the core may have
 * run it, and commands such as start_project must not run twice.
 */
export class SocketBridge implements Bridge {
  #url: string;
  #createSocket: (url: string) => SocketLike;
  #socket: SocketLike | null = null;
  #nextId = 1;
  #pending = new Map<number, Pending>();
  #queue: string[] = [];
  #listeners = new Map<string, Set<EventHandler>>();
  #retryDelay: number;
  #maxDelay: number;
  #delay: number;
  #retryTimer: ReturnType<typeof setTimeout> | null = null;
  #closed = false;

  constructor(options: SocketBridgeOptions) {
    this.#url = options.url;
    this.#createSocket = options.createSocket ?? ((url) => new WebSocket(url) as unknown as SocketLike);
    this.#retryDelay = options.retryDelay ?? 250;
    this.#maxDelay = options.maxDelay ?? 5000;
    this.#delay = this.#retryDelay;
  }

  get connected(): boolean {
    return this.#socket?.readyState === OPEN;
  }

  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    if (this.#closed) return Promise.reject(CONNECTION_LOST);
    const id = this.#nextId++;
    const text = JSON.stringify({ id, cmd, args });
    return new Promise<T>((resolve, reject) => {
      this.#pending.set(id, { resolve, reject });
      this.#ensureSocket();
      if (this.connected) this.#socket!.send(text);
      else this.#queue.push(text);
    });
  }

  listen(event: string, handler: EventHandler): Unlisten {
    let set = this.#listeners.get(event);
    if (!set) this.#listeners.set(event, (set = new Set()));
    set.add(handler);
    this.#ensureSocket();
    return () => {
      set!.delete(handler);
    };
  }

  /** Closes the socket for good; pending calls are rejected. */
  close(): void {
    this.#closed = true;
    if (this.#retryTimer) clearTimeout(this.#retryTimer);
    this.#socket?.close();
    this.#socket = null;
    this.#failPending();
  }

  #ensureSocket(): void {
    if (this.#socket || this.#closed || this.#retryTimer) return;
    let socket: SocketLike;
    try {
      socket = this.#createSocket(this.#url);
    } catch {
      this.#scheduleReconnect();
      return;
    }
    this.#socket = socket;
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      this.#delay = this.#retryDelay;
      const queued = this.#queue;
      this.#queue = [];
      for (const text of queued) socket.send(text);
    };
    socket.onmessage = (ev) => this.#receive(ev.data);
    socket.onerror = () => {};
    socket.onclose = () => {
      if (this.#socket !== socket) return;
      this.#socket = null;
      // Sent calls are lost with the socket; queued ones stay queued for the next one.
      const queued = new Set(this.#queue.map((t) => JSON.parse(t).id as number));
      for (const [id, p] of [...this.#pending]) {
        if (!queued.has(id)) {
          this.#pending.delete(id);
          p.reject(CONNECTION_LOST);
        }
      }
      if (!this.#closed) this.#scheduleReconnect();
    };
  }

  #scheduleReconnect(): void {
    const hasWork = this.#pending.size > 0 || this.#listeners.size > 0;
    if (!hasWork) return;
    this.#retryTimer = setTimeout(() => {
      this.#retryTimer = null;
      this.#ensureSocket();
    }, this.#delay);
    this.#delay = Math.min(this.#delay * 2, this.#maxDelay);
  }

  #receive(data: unknown): void {
    if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) {
      for (const piece of readOutputFrame(data) ?? []) {
        this.#emit('pty-output', { project_id: piece.sessionId, data: piece.text });
      }
      return;
    }
    let message: any;
    try {
      message = JSON.parse(String(data));
    } catch {
      return;
    }
    if (Array.isArray(message)) {
      for (const one of message) this.#handle(one);
    } else {
      this.#handle(message);
    }
  }

  #handle(message: any): void {
    if (message === null || typeof message !== 'object' || Array.isArray(message)) return;
    if (typeof message.event === 'string') {
      this.#emit(message.event, message.payload);
      return;
    }
    const pending = this.#pending.get(message.id);
    if (!pending) return;
    this.#pending.delete(message.id);
    if ('err' in message) pending.reject(typeof message.err === 'string' ? message.err : JSON.stringify(message.err));
    else pending.resolve(message.ok ?? null);
  }

  #emit(event: string, payload: unknown): void {
    const handlers = this.#listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler(payload);
      } catch (error) {
        reportError(error);
      }
    }
  }

  #failPending(): void {
    for (const p of this.#pending.values()) p.reject(CONNECTION_LOST);
    this.#pending.clear();
    this.#queue = [];
  }
}

/** Host mode: the server marks the page it serves with <meta name="orlesk-host">. */
export function isHostMode(doc: Document | undefined = globalThis.document): boolean {
  const content = doc?.querySelector('meta[name="orlesk-host"]')?.getAttribute('content');
  return content === 'serve';
}

function reportError(error: unknown): void {
  // Listener faults must not stop the other listeners; the window's error handler records them.
  queueMicrotask(() => {
    throw error;
  });
}

/** The desktop window's channel: the web view's message handler named "orlesk". */
interface MessageHandlerHost {
  webkit?: { messageHandlers?: { orlesk?: { postMessage(text: string): void } } };
  __orleskDeliver?: (text: string) => void;
  __orleskDropped?: () => void;
}

const CLOSED = 3;

/**
 * The desktop window's message channel, shaped as sockets that open at once: calls go out
 * through the message handler, and the window hands each message (or batch) to
 * `__orleskDeliver`, exactly as a WebSocket message would bring it. When the window had to let
 * messages for the page go (the page stopped taking them), it calls `__orleskDropped` once the
 * page answers again: the socket closes, as a dropped WebSocket does, so that calls in flight
 * fail instead of waiting forever, and the bridge opens a new one. Null where the page has no
 * such handler.
 */
export function messageHandlerChannel(host: MessageHandlerHost = globalThis as MessageHandlerHost): (() => SocketLike) | null {
  const handler = host.webkit?.messageHandlers?.orlesk;
  if (!handler) return null;
  let current: SocketLike | null = null;
  const close = (socket: SocketLike) => {
    if (current === socket) current = null;
    socket.readyState = CLOSED;
  };
  host.__orleskDeliver = (text) => current?.onmessage?.({ data: text });
  host.__orleskDropped = () => {
    const dropped = current;
    if (!dropped) return;
    close(dropped);
    dropped.onclose?.({});
  };
  return () => {
    const socket: SocketLike = {
      readyState: OPEN,
      send: (text) => handler.postMessage(text),
      close: () => close(socket),
      onopen: null,
      onclose: null,
      onerror: null,
      onmessage: null,
    };
    current = socket;
    queueMicrotask(() => socket.onopen?.({}));
    return socket;
  };
}

/** Where the page keeps the local server's start token: its tab's own session storage. */
export const TOKEN_KEY = 'orlesk-token';
export const NO_TOKEN = 'This page has no key to Orlesk: open the address that orlesk serve printed';

/**
 * The local server's start token. The start URL carries it in its fragment (#token=…), which
 * no request, log or Referer ever carries; the page moves it into session storage (private to
 * this origin, port included, and to this tab) and takes it out of the address bar. Null
 * where the page was opened without it.
 */
export function takeStartToken(
  loc: Pick<Location, 'hash' | 'pathname' | 'search'> = location,
  storage: Pick<Storage, 'getItem' | 'setItem'> = sessionStorage,
  pageHistory: Pick<History, 'replaceState' | 'state'> = history,
): string | null {
  const match = /^#token=([0-9a-f]+)$/.exec(loc.hash);
  if (match) {
    storage.setItem(TOKEN_KEY, match[1]);
    pageHistory.replaceState(pageHistory.state, '', loc.pathname + loc.search);
  }
  return storage.getItem(TOKEN_KEY);
}

/** The subprotocols the page offers at /ipc: ours, and the one that carries the token. */
export function socketProtocols(token: string): string[] {
  return ['orlesk', `orlesk.token.${token}`];
}

/** A page without the token cannot reach the core: every call says so, nothing is retried. */
class TokenlessBridge implements Bridge {
  invoke<T>(): Promise<T> {
    return Promise.reject(NO_TOKEN);
  }
  listen(): Unlisten {
    return () => {};
  }
}

/** The local server's bridge: a socket to /ipc of the page's own origin, opened with the start token. */
export function serveBridge(): Bridge {
  const token = takeStartToken();
  if (!token) return new TokenlessBridge();
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  return new SocketBridge({
    url: `${scheme}//${location.host}/ipc`,
    createSocket: (url) => new WebSocket(url, socketProtocols(token)) as unknown as SocketLike,
  });
}

/**
 * The bridge to the core that holds this page: the desktop window's message channel, else the
 * local server's socket in host mode. Null where the page finds no core (preview mode).
 */
export function hostBridge(): Bridge | null {
  const channel = messageHandlerChannel();
  if (channel) return new SocketBridge({ url: 'orlesk:channel', createSocket: channel });
  if (!isHostMode()) return null;
  return serveBridge();
}

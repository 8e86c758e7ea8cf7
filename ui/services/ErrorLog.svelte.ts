// The window-wide log of errors nobody handled: at most 50 entries, oldest first, each cut to
// 300 characters. installErrorHandler feeds it from the window's error and rejection events.

export interface ErrorEntry {
  at: string;
  message: string;
}

export const MAX_ENTRIES = 50;
export const MAX_MESSAGE = 300;

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error && typeof (error as any).message === 'string') {
    return (error as any).message;
  }
  return String(error);
}

export class ErrorLog {
  #entries = $state<ErrorEntry[]>([]);
  #now: () => Date;

  constructor(now: () => Date = () => new Date()) {
    this.#now = now;
  }

  get entries(): ErrorEntry[] {
    return this.#entries;
  }

  record(error: unknown): void {
    const entry = { at: this.#now().toISOString(), message: errorMessage(error).slice(0, MAX_MESSAGE) };
    const next = [...this.#entries, entry];
    this.#entries = next.length > MAX_ENTRIES ? next.slice(next.length - MAX_ENTRIES) : next;
  }
}

/** Records every uncaught error and unhandled rejection of the window and logs it to the console. */
export function installErrorHandler(log: ErrorLog, target: Window = window): () => void {
  const onError = (ev: ErrorEvent) => {
    const error = ev.error ?? ev.message;
    log.record(error);
    console.error(error);
  };
  const onRejection = (ev: PromiseRejectionEvent) => {
    log.record(ev.reason);
    console.error(ev.reason);
  };
  target.addEventListener('error', onError);
  target.addEventListener('unhandledrejection', onRejection);
  return () => {
    target.removeEventListener('error', onError);
    target.removeEventListener('unhandledrejection', onRejection);
  };
}

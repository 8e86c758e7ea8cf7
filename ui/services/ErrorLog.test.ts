// The error log's limits and the window handler that feeds it.
import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { ErrorLog, installErrorHandler } from './ErrorLog.svelte';

describe('ErrorLog', () => {
  it('keeps the last 50 entries, cut to 300 characters, with ISO timestamps', () => {
    const log = new ErrorLog(() => new Date('2024-03-18T12:00:00.000Z'));
    for (let i = 1; i <= 51; i++) log.record(new Error(`e${i}`));
    expect(log.entries).toHaveLength(50);
    expect(log.entries[0].message).toBe('e2');
    log.record('x'.repeat(500));
    expect(log.entries.at(-1)).toEqual({ at: '2024-03-18T12:00:00.000Z', message: 'x'.repeat(300) });
    log.record({ message: 'object message' });
    log.record(42);
    expect(log.entries.slice(-2).map((e) => e.message)).toEqual(['object message', '42']);
  });

  it('records uncaught errors and unhandled rejections of the window', () => {
    const { window } = new JSDOM('<!doctype html><html></html>');
    const log = new ErrorLog();
    const quiet = console.error;
    console.error = () => {};
    try {
      const remove = installErrorHandler(log, window as unknown as Window);
      window.dispatchEvent(new window.ErrorEvent('error', { error: new Error('boom'), message: 'boom' }));
      const rejection = new window.Event('unhandledrejection') as any;
      rejection.reason = 'scan_folder failed';
      window.dispatchEvent(rejection);
      remove();
      window.dispatchEvent(new window.ErrorEvent('error', { message: 'after removal' }));
    } finally {
      console.error = quiet;
    }
    expect(log.entries.map((e) => e.message)).toEqual(['boom', 'scan_folder failed']);
  });
});

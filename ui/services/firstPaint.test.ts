// The first paint report: only where the window offers its channel, once, after the view's frame.
import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { reportFirstPaint } from './firstPaint';

/** A document whose animation frames run only when the test steps them. */
function page(body = '') {
  const dom = new JSDOM(`<!doctype html><body>${body}</body>`);
  let frame: FrameRequestCallback[] = [];
  dom.window.requestAnimationFrame = (fn: FrameRequestCallback) => frame.push(fn);
  const nextFrame = () => {
    const due = frame;
    frame = [];
    for (const fn of due) fn(0);
  };
  const posted: number[] = [];
  const host = { webkit: { messageHandlers: { orleskFirstPaint: { postMessage: (t: number) => posted.push(t) } } } };
  const doc = dom.window.document;
  const settle = () => new Promise((r) => setTimeout(r, 0)); // mutation records are delivered as microtasks
  return { doc, host, posted, nextFrame, settle, pendingFrames: () => frame.length };
}

const WELCOME = '<section data-testid="welcome">Welcome</section>';

describe('reportFirstPaint', () => {
  it('posts the wall clock once, in the second frame after the view appears', async () => {
    const { doc, host, posted, nextFrame, settle } = page('<div id="app"></div>');
    reportFirstPaint('[data-testid="welcome"]', doc, host);
    doc.getElementById('app')!.innerHTML = '<p>loading</p>';
    await settle();
    nextFrame();
    expect(posted).toEqual([]);

    doc.getElementById('app')!.innerHTML = WELCOME;
    await settle();
    nextFrame();
    expect(posted).toEqual([]);
    const before = Date.now();
    nextFrame();
    expect(posted).toHaveLength(1);
    expect(posted[0]).toBeGreaterThanOrEqual(before - 5);
    expect(posted[0]).toBeLessThanOrEqual(Date.now() + 5);

    doc.getElementById('app')!.innerHTML = WELCOME + WELCOME;
    await settle();
    nextFrame();
    nextFrame();
    expect(posted).toHaveLength(1);
  });

  it('reports a view that is already there', () => {
    const { doc, host, posted, nextFrame } = page(WELCOME);
    reportFirstPaint('[data-testid="welcome"]', doc, host);
    nextFrame();
    nextFrame();
    expect(posted).toHaveLength(1);
  });

  it('neither watches nor posts where the window offers no channel', async () => {
    const { doc, posted, settle, pendingFrames } = page('<div id="app"></div>');
    const calls: string[] = [];
    const onlyTheCallChannel = { webkit: { messageHandlers: { orlesk: { postMessage: (t: string) => calls.push(t) } } } };
    reportFirstPaint('[data-testid="welcome"]', doc, onlyTheCallChannel as never);
    reportFirstPaint('[data-testid="welcome"]', doc, {});
    doc.getElementById('app')!.innerHTML = WELCOME;
    await settle();
    expect(pendingFrames()).toBe(0);
    expect([...calls, ...posted]).toEqual([]);
  });
});

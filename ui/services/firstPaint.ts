// The start-up benchmark's report: where the window offers the channel for it (only when the
// benchmark started it so), the page tells the window when its first view has been painted.

interface FirstPaintHost {
  webkit?: { messageHandlers?: { orleskFirstPaint?: { postMessage(time: number): void } } };
}

/**
 * Once an element matching `selector` is in the document, waits for the frame that draws it to
 * be painted (the second animation frame after it appeared runs after that paint) and posts the
 * page's wall clock then, in ms since 1970. Does nothing where the window offers no channel.
 */
export function reportFirstPaint(
  selector: string,
  doc: Document = document,
  host: FirstPaintHost = globalThis as FirstPaintHost,
): void {
  const channel = host.webkit?.messageHandlers?.orleskFirstPaint;
  const view = doc.defaultView;
  if (!channel || !view) return;
  const painted = () =>
    view.requestAnimationFrame(() =>
      view.requestAnimationFrame(() => channel.postMessage(performance.timeOrigin + performance.now())),
    );
  if (doc.querySelector(selector)) {
    painted();
    return;
  }
  const observer = new view.MutationObserver(() => {
    if (!doc.querySelector(selector)) return;
    observer.disconnect();
    painted();
  });
  observer.observe(doc, { childList: true, subtree: true });
}

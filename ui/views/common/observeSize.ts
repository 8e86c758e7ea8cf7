// An element's height as a ResizeObserver reports it, after layout. `bind:clientHeight` and
// `bind:offsetHeight` also read the element when it is mounted, which forces a layout of the
// page in the middle of drawing it; a long list mounts fine with a guess until the first report.
import type { Attachment } from 'svelte/attachments';

/** Calls `set` with the element's height (content box: clientHeight without padding; border box: offsetHeight). */
export function observeHeight(set: (px: number) => void, box: 'content-box' | 'border-box' = 'content-box'): Attachment<HTMLElement> {
  return (element) => {
    const observer = new ResizeObserver(([entry]) => {
      const sizes = box === 'border-box' ? entry.borderBoxSize : entry.contentBoxSize;
      set(sizes?.[0]?.blockSize ?? entry.contentRect.height);
    });
    observer.observe(element, { box });
    return () => observer.disconnect();
  };
}

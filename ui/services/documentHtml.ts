// A document as the panel shows it: Markdown (README, changelog) turned into HTML, an OpenAPI file
// shown literally, both sanitised. Its libraries (marked, DOMPurify: a third of the first view's
// script) are loaded the first time a document is opened, not with the page.
import { Marked } from 'marked';
import DOMPurify from 'dompurify';
import type { DocKind } from './docs';

export type Sanitize = (html: string) => string;

type PurifyWindow = Parameters<typeof DOMPurify>[0];

/** DOMPurify with its default allow-list, bound to the given window (the page's by default). */
export function createSanitizer(win: PurifyWindow = globalThis.window as unknown as PurifyWindow): Sanitize {
  const purify = DOMPurify(win);
  return (html) => purify.sanitize(html);
}

// Default options: GitHub-style extensions on, single line breaks kept as they are.
const markdown = new Marked();

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** The shown HTML of a document: Markdown for README and changelog, the OpenAPI text verbatim. */
export function renderDocument(kind: DocKind, text: string, sanitize: Sanitize): string {
  const html = kind === 'openapi' ? `<pre><code>${escapeHtml(text)}</code></pre>` : (markdown.parse(text, { async: false }) as string);
  return sanitize(html);
}

// The core's side of the document panel: reading documents, starting Storybook, working out the
// Swagger address and opening document windows.
import type { Bridge } from './bridge';
import { swaggerUrl, type DocKind } from './docs';
import type { Sanitize } from './documentHtml';
import type { Project } from './types';

export const DEFAULT_STORYBOOK_PORT = 6006;

/** A failure found by the page itself; its message is shown as it is. */
export class DocsError extends Error {}

export interface DocsServiceOptions {
  bridge: Bridge;
  /** Everything a session printed so far (the run state's output buffer). */
  output: (sessionId: string) => string;
  sanitize?: Sanitize;
}

export class DocsService {
  #bridge: Bridge;
  #output: (sessionId: string) => string;
  #sanitize: Sanitize | undefined;

  constructor(options: DocsServiceOptions) {
    this.#bridge = options.bridge;
    this.#output = options.output;
    this.#sanitize = options.sanitize;
  }

  read(project: Project, kind: DocKind): Promise<string> {
    return this.#bridge.invoke<string>('read_project_doc', { path: project.path, kind });
  }

  /**
   * The document as sanitised HTML. The renderer (documentHtml.ts) is loaded on first use, and
   * the sanitizer made then (it needs the page).
   */
  async render(kind: DocKind, text: string): Promise<string> {
    const { createSanitizer, renderDocument } = await import('./documentHtml');
    this.#sanitize ??= createSanitizer();
    return renderDocument(kind, text, this.#sanitize);
  }

  /** The Swagger address from the project's own session's output (`sessionId`). */
  swaggerUrl(project: Project, sessionId: string): string | null {
    return swaggerUrl(project, this.#output(sessionId));
  }

  /** Starts (or finds) the Storybook of the project's session and resolves with the address it serves on. */
  async openStorybook(project: Project, sessionId: string): Promise<string> {
    const command = project.docs?.storybook_command;
    if (!project.docs?.storybook || !command?.trim()) throw new DocsError('Storybook was not detected');
    return this.#bridge.invoke<string>('open_storybook', {
      projectId: sessionId,
      path: project.path,
      command,
      port: project.docs.storybook_port ?? DEFAULT_STORYBOOK_PORT,
    });
  }

  /** Ends the session's Storybook server with everything it started; nothing when none runs. */
  async stopStorybook(sessionId: string): Promise<void> {
    await this.#bridge.invoke('stop_storybook', { projectId: sessionId });
  }

  async openInWindow(sessionId: string, title: string, url: string, kind: 'storybook' | 'swagger'): Promise<void> {
    await this.#bridge.invoke('open_doc_window', { projectId: sessionId, title, url, kind });
  }
}

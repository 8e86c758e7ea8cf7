// What one project view's document panel shows: a document (README, changelog, OpenAPI) with its
// rendered HTML, or the status line of a Storybook or Swagger window being opened.
import { DocsError, type DocsService } from './DocsService';
import { documentTabs, tabLabel, type DocKind } from './docs';
import type { Project } from './types';

export interface ShownDocument {
  project: Project;
  kind: DocKind;
  error: string | null;
}

export interface BrowserStatus {
  title: string;
  status: string;
  /** The core's own text of a failure (what a stopped Storybook printed), shown under the status. */
  detail?: string;
}

export interface DocSessionOptions {
  docs: DocsService;
  isRunning: (projectId: string) => boolean;
  /** The session id of a project of the view's workspace (its Storybook, windows and output go by it). */
  sessionOf: (projectId: string) => string;
  /** Opens a link outside the page (the opener service); a failure is recorded. */
  openUrl: (url: string) => Promise<void>;
  errors: { record(error: unknown): void };
}

export const READ_FAILED = 'Could not read the document';

export class DocSession {
  #document = $state<ShownDocument | null>(null);
  #html = $state<string | null>(null);
  #browser = $state<BrowserStatus | null>(null);
  /** The session whose Storybook server the status shows starting: the panel offers its Stop. */
  #starting = $state<string | null>(null);
  /** The session whose Storybook the user stopped while it started: its failure is no error. */
  #stopped: string | null = null;
  /** Bumped by every open and close: an answer to an older read is dropped. */
  #read = 0;
  #options: DocSessionOptions;

  constructor(options: DocSessionOptions) {
    this.#options = options;
  }

  get document(): ShownDocument | null {
    return this.#document;
  }
  get html(): string | null {
    return this.#html;
  }
  get browser(): BrowserStatus | null {
    return this.#browser;
  }
  get storybookStarting(): boolean {
    return this.#starting !== null;
  }
  get viewing(): boolean {
    return this.#document !== null || this.#browser !== null;
  }

  tabs(project: Project): DocKind[] {
    return documentTabs(project);
  }

  label(kind: DocKind): string {
    return tabLabel(kind);
  }

  async open(project: Project, kind: DocKind): Promise<void> {
    this.#browser = null;
    const read = ++this.#read;
    this.#document = { project, kind, error: null };
    this.#html = null;
    try {
      const text = await this.#options.docs.read(project, kind);
      if (read !== this.#read) return;
      const html = await this.#options.docs.render(kind, text);
      if (read !== this.#read) return;
      this.#html = html;
    } catch {
      if (read === this.#read) this.#document = { project, kind, error: READ_FAILED };
    }
  }

  close(): void {
    this.closeDocument();
    this.#browser = null;
    this.#starting = null;
  }

  /** Stops the Storybook server being started (and what it started) and closes its status. */
  async stopStorybook(): Promise<void> {
    const sessionId = this.#starting;
    if (!sessionId) return;
    this.#stopped = sessionId;
    this.close();
    try {
      await this.#options.docs.stopStorybook(sessionId);
    } catch (e) {
      this.#options.errors.record(e);
    }
  }

  closeDocument(): void {
    this.#read++;
    this.#document = null;
    this.#html = null;
  }

  /** Closes the panel when it shows the project's document or a status titled after it. */
  closeIfShowing(project: Project): void {
    if (this.#document?.project.id === project.id || this.#browser?.title.startsWith(`${project.name} `)) this.close();
  }

  async storybook(project: Project): Promise<void> {
    const title = `${project.name} Storybook`;
    await this.#openWindow(title, 'Starting Storybook…', 'Storybook did not start', async () => {
      const session = this.#options.sessionOf(project.id);
      this.#starting = session;
      let url: string;
      try {
        url = await this.#options.docs.openStorybook(project, session);
      } catch (e) {
        if (this.#stopped !== session) throw e;
        throw new DocsError('Storybook was stopped');
      } finally {
        if (this.#stopped === session) this.#stopped = null;
        if (this.#starting === session) this.#starting = null;
      }
      // Another Storybook or Swagger took the panel meanwhile: its window wins, this one is dropped.
      if (this.#browser?.title !== title) return;
      await this.#options.docs.openInWindow(session, title, url, 'storybook');
    });
  }

  async swagger(project: Project): Promise<void> {
    const title = `${project.name} API`;
    await this.#openWindow(title, 'Opening Swagger…', 'Could not open Swagger', async () => {
      const session = this.#options.sessionOf(project.id);
      const url = this.#options.docs.swaggerUrl(project, session);
      if (!url) throw new DocsError('Swagger was not detected');
      if (!this.#options.isRunning(project.id)) throw new DocsError('Start the project to open Swagger');
      await this.#options.docs.openInWindow(session, title, url, 'swagger');
    });
  }

  /**
   * A click inside a shown document: links to other places leave the panel through the opener;
   * a link without a target or to an anchor of the page behaves as the page's own link.
   */
  openLink(ev: MouseEvent): void {
    const target = ev.target as Element | null;
    const link = typeof target?.closest === 'function' ? target.closest('a') : null;
    const href = link?.getAttribute('href');
    if (!href || href.startsWith('#')) return;
    ev.preventDefault();
    this.#options.openUrl(href).catch((e) => this.#options.errors.record(e));
  }

  /**
   * Shows `title` with the starting status while `work` runs; clears it afterwards, or shows the
   * failure: the page's own message, else `coreFailure` with the core's text beneath it (also
   * recorded in the error log). A status the user closed or another one replaced meanwhile is left
   * alone.
   */
  async #openWindow(title: string, starting: string, coreFailure: string, work: () => Promise<void>): Promise<void> {
    this.closeDocument();
    this.#starting = null;
    this.#browser = { title, status: starting };
    try {
      await work();
      if (this.#browser?.title === title) this.#browser = null;
    } catch (e) {
      if (e instanceof DocsError) {
        if (this.#browser?.title === title) this.#browser = { title, status: e.message };
        return;
      }
      this.#options.errors.record(e);
      const detail = typeof e === 'string' && e.trim() ? e : undefined;
      if (this.#browser?.title === title) this.#browser = { title, status: coreFailure, detail };
    }
  }
}

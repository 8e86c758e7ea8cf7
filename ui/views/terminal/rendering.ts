// The terminal's renderer: xterm's WebGL renderer where the browser gives a WebGL2 context, the
// DOM renderer built into xterm where it does not and once the context is lost for good. The
// WebGL code is loaded on first use, so a page that never opens a terminal does not fetch it.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';

export class RendererAddon implements ITerminalAddon {
  #terminal: Terminal | null = null;
  #webgl: ITerminalAddon | null = null;

  activate(terminal: Terminal): void {
    this.#terminal = terminal;
  }

  /** Moves the open terminal to the WebGL renderer when the browser allows; the DOM one stays otherwise. */
  async useWebgl(): Promise<void> {
    let WebglAddon: typeof import('@xterm/addon-webgl').WebglAddon;
    try {
      ({ WebglAddon } = await import('@xterm/addon-webgl'));
    } catch {
      return; // the code could not be loaded: drawing stays with the DOM renderer
    }
    const terminal = this.#terminal;
    if (!terminal || this.#webgl) return; // disposed meanwhile, or already switched
    const webgl = new WebglAddon();
    try {
      // The renderer waits a moment for a lost context to come back before reporting the loss.
      webgl.onContextLoss(() => this.#useDom());
      terminal.loadAddon(webgl);
      this.#webgl = webgl;
    } catch {
      webgl.dispose(); // no WebGL2 context: xterm keeps its DOM renderer
    }
  }

  dispose(): void {
    this.#useDom();
    this.#terminal = null;
  }

  /** Disposing the WebGL add-on gives the terminal its DOM renderer back, content included. */
  #useDom(): void {
    this.#webgl?.dispose();
    this.#webgl = null;
  }
}

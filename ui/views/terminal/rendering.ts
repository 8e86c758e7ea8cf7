// The terminal's renderer. xterm's WebGL renderer is fast where a GPU draws, and slower than its
// DOM renderer where WebGL is emulated on the processor (SwiftShader, llvmpipe and the like), so
// "automatic" takes WebGL only when the browser's WebGL renderer is a real GPU. The setting can
// force either. A lost WebGL context hands the terminal back to the DOM renderer, and automatic
// choices of this page then stay with the DOM. The WebGL code is loaded on first use, so a page
// that never draws with it does not fetch it.
import type { ITerminalAddon, Terminal } from '@xterm/xterm';
import type { TerminalRenderer } from '../../services/TerminalRendererSetting.svelte';

/** Renderer strings of WebGL done in software, as browsers and Mesa name it. */
const SOFTWARE = /swiftshader|llvmpipe|softpipe|lavapipe|software|basic render|mesa offscreen|\bgdi generic\b/i;

/** What a browser answers when it keeps the renderer to itself: nothing to tell a GPU by. */
const MASKED = /^(webkit webgl|mozilla|webgl|)$/i;

/** Whether a WebGL renderer string names a GPU (not masked and not a software rasteriser). */
export function isHardwareRenderer(renderer: string | null | undefined): boolean {
  const name = (renderer ?? '').trim();
  return !MASKED.test(name) && !SOFTWARE.test(name);
}

/** What a terminal draws with for a setting, given whether WebGL draws on a GPU here. */
export function rendererFor(choice: TerminalRenderer, gpu: () => boolean): 'webgl' | 'dom' {
  if (choice !== 'auto') return choice;
  return gpu() ? 'webgl' : 'dom';
}

let probed: boolean | null = null;

/**
 * Whether this page's WebGL draws on a GPU, asked once of a throw-away WebGL2 context: the
 * unmasked renderer string where the browser tells it, its plain renderer string otherwise. A
 * context lost since then counts as no GPU.
 */
export function webglOnGpu(): boolean {
  if (probed !== null) return probed;
  probed = false;
  try {
    const canvas = document.createElement('canvas');
    const gl = canvas.getContext('webgl2');
    if (gl) {
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
      probed = isHardwareRenderer(typeof name === 'string' ? name : null);
      gl.getExtension('WEBGL_lose_context')?.loseContext();
    }
  } catch {
    probed = false; // no WebGL at all: the DOM draws
  }
  return probed;
}

function contextLost(): void {
  probed = false;
}

export class RendererAddon implements ITerminalAddon {
  #terminal: Terminal | null = null;
  #webgl: ITerminalAddon | null = null;
  #loading = false;
  #wanted: 'webgl' | 'dom' = 'dom';
  #gpu: () => boolean;

  /** `gpu`: whether WebGL draws on a GPU here (asked only for the automatic choice). */
  constructor(gpu: () => boolean = webglOnGpu) {
    this.#gpu = gpu;
  }

  activate(terminal: Terminal): void {
    this.#terminal = terminal;
  }

  /** Which renderer draws now. */
  get drawing(): 'webgl' | 'dom' {
    return this.#webgl ? 'webgl' : 'dom';
  }

  /** Draws with the renderer the setting asks for; the DOM renderer stays where WebGL cannot be had. */
  async use(choice: TerminalRenderer): Promise<void> {
    this.#wanted = rendererFor(choice, this.#gpu);
    if (this.#wanted === 'dom') {
      this.#useDom();
      return;
    }
    if (this.#webgl || this.#loading) return;
    this.#loading = true;
    let WebglAddon: typeof import('@xterm/addon-webgl').WebglAddon;
    try {
      ({ WebglAddon } = await import('@xterm/addon-webgl'));
    } catch {
      return; // the code could not be loaded: drawing stays with the DOM renderer
    } finally {
      this.#loading = false;
    }
    const terminal = this.#terminal;
    // Disposed meanwhile, switched already, or the setting changed back while loading.
    if (!terminal || this.#webgl || this.#wanted !== 'webgl') return;
    const webgl = new WebglAddon();
    try {
      // The renderer waits a moment for a lost context to come back before reporting the loss.
      webgl.onContextLoss(() => {
        contextLost();
        this.#useDom();
      });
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

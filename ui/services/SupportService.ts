// Support requests: the diagnostics text built from the core's system information, the workspaces,
// the run state and the error log; copied to the clipboard or sent through the mail handler.
import type { Bridge } from './bridge';
import { diagnosticsText, supportMailto, type DiagnosticsState, type SystemInfo } from './diagnostics';

/** Where the system information comes from: the core's system_info (sample values in preview mode). */
export interface SystemInfoSource {
  info(): Promise<SystemInfo>;
}

export class HostSystemInfo implements SystemInfoSource {
  #bridge: Bridge;

  constructor(bridge: Bridge) {
    this.#bridge = bridge;
  }

  info(): Promise<SystemInfo> {
    return this.#bridge.invoke<SystemInfo>('system_info');
  }
}

export interface SupportServiceOptions {
  source: SystemInfoSource;
  /** The window's current workspaces, error log and run state, read when the text is built. */
  state: () => DiagnosticsState;
  clipboard: { writeText(text: string): Promise<void> };
  openUrl: (url: string) => Promise<void>;
}

export class SupportService {
  #options: SupportServiceOptions;

  constructor(options: SupportServiceOptions) {
    this.#options = options;
  }

  async diagnostics(): Promise<string> {
    const info = await this.#options.source.info();
    return diagnosticsText(info, this.#options.state());
  }

  /** Fails when the system information or the clipboard fails. */
  async copyDiagnostics(): Promise<void> {
    await this.#options.clipboard.writeText(await this.diagnostics());
  }

  /** Opens a new message to the support address; nothing opens when the diagnostics fail. */
  async emailSupport(): Promise<void> {
    await this.#options.openUrl(supportMailto(await this.diagnostics()));
  }
}

// Creates the window's single service instances and shares them with the views through context.
import { getContext, setContext } from 'svelte';
import type { Bridge } from './bridge';
import { ErrorLog, installErrorHandler } from './ErrorLog.svelte';
import { ThemeService } from './ThemeService.svelte';
import { EditorService } from './EditorService.svelte';
import { PortLeaseService } from './PortLeaseService.svelte';
import { DialogService } from './DialogService.svelte';
import { WorkspaceStoreService } from './WorkspaceStoreService';
import { WorkspaceService } from './WorkspaceService.svelte';
import { PtyService } from './PtyService.svelte';
import { TerminalRendererSetting } from './TerminalRendererSetting.svelte';
import { WorkspaceRuns } from './WorkspaceRuns.svelte';
import { installWindowOpener } from './windowOpener';
import { OpenerService } from './OpenerService';
import { EnvironmentService } from './EnvironmentService';
import { BranchSwitchService } from './BranchSwitchService';
import { ProjectDialogs } from './ProjectDialogs.svelte';
import { DocsService } from './DocsService';
import { HostSystemInfo, SupportService } from './SupportService';
import { PaletteHistory } from './palette';

export interface Services {
  bridge: Bridge;
  errors: ErrorLog;
  theme: ThemeService;
  editor: EditorService;
  ports: PortLeaseService;
  dialogs: DialogService;
  workspaces: WorkspaceService;
  pty: PtyService;
  terminalRenderer: TerminalRendererSetting;
  /** Start all and Stop all of a workspace. */
  runs: WorkspaceRuns;
  opener: OpenerService;
  environment: EnvironmentService;
  branches: BranchSwitchService;
  projectDialogs: ProjectDialogs;
  docs: DocsService;
  support: SupportService;
  paletteHistory: PaletteHistory;
  clipboard: TextClipboard;
  /** Whether the window shows sample data (preview mode), which the top bar says. */
  sampleData: boolean;
}

export interface TextClipboard {
  writeText(text: string): Promise<void>;
  readText(): Promise<string>;
}

/** The page's clipboard; a page without one fails every write and read. */
const pageClipboard: TextClipboard = {
  async writeText(text) {
    if (!globalThis.navigator?.clipboard) throw new Error('The clipboard is not available');
    await navigator.clipboard.writeText(text);
  },
  async readText() {
    if (!globalThis.navigator?.clipboard) throw new Error('The clipboard is not available');
    return navigator.clipboard.readText();
  },
};

/** Every service reaches the core through `b`: the host's channel, or the preview's sample core. */
export function createServices(b: Bridge): Services {
  const errors = new ErrorLog();
  installErrorHandler(errors);
  const ports = new PortLeaseService(b);
  const dialogs = new DialogService(b);
  installWindowOpener(b);
  const workspaces = new WorkspaceService({ bridge: b, store: new WorkspaceStoreService(b), dialogs });
  const pty = new PtyService({ bridge: b, ports, errors });
  const opener = new OpenerService(b);
  return {
    bridge: b,
    errors,
    theme: new ThemeService(),
    editor: new EditorService(undefined, b),
    ports,
    dialogs,
    workspaces,
    pty,
    terminalRenderer: new TerminalRendererSetting(),
    runs: new WorkspaceRuns({ pty, errors }),
    opener,
    environment: new EnvironmentService(b),
    branches: new BranchSwitchService({ bridge: b, workspaces, errors }),
    projectDialogs: new ProjectDialogs(() => workspaces.activeWorkspace),
    docs: new DocsService({ bridge: b, output: (id) => pty.logText(id) }),
    support: new SupportService({
      source: new HostSystemInfo(b),
      state: () => ({ workspaces: workspaces.workspaces, errors: errors.entries, isRunning: (w, p) => pty.isProjectRunning(w, p) }),
      clipboard: pageClipboard,
      openUrl: (url) => opener.openUrl(url),
    }),
    paletteHistory: new PaletteHistory(),
    clipboard: pageClipboard,
    sampleData: b.sampleData === true,
  };
}

const KEY = Symbol('services');

export function provideServices(services: Services): void {
  setContext(KEY, services);
}

export function useServices(): Services {
  return getContext<Services>(KEY);
}

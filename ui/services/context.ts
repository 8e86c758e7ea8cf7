// Creates the window's single service instances and shares them with the views through context.
import { getContext, setContext } from 'svelte';
import { createBridge, isHostMode, type Bridge } from './bridge';
import { ErrorLog, installErrorHandler } from './ErrorLog.svelte';
import { ThemeService } from './ThemeService.svelte';
import { EditorService } from './EditorService.svelte';
import { PortLeaseService } from './PortLeaseService.svelte';
import { DialogService } from './DialogService.svelte';
import { WorkspaceStoreService } from './WorkspaceStoreService';
import { WorkspaceService } from './WorkspaceService.svelte';
import { PtyService } from './PtyService.svelte';
import { installWindowOpener } from './windowOpener';
import { OpenerService } from './OpenerService';

export interface Services {
  host: boolean;
  bridge: Bridge;
  errors: ErrorLog;
  theme: ThemeService;
  editor: EditorService;
  ports: PortLeaseService;
  dialogs: DialogService;
  workspaces: WorkspaceService;
  pty: PtyService;
  opener: OpenerService;
}

export function createServices(): Services {
  const errors = new ErrorLog();
  installErrorHandler(errors);
  const host = isHostMode();
  const b = createBridge();
  const ports = new PortLeaseService(b, host);
  const dialogs = new DialogService(b, host);
  if (host) installWindowOpener(b);
  return {
    host,
    bridge: b,
    errors,
    theme: new ThemeService(),
    editor: new EditorService(),
    ports,
    dialogs,
    workspaces: new WorkspaceService({ bridge: b, host, store: new WorkspaceStoreService(b), dialogs, search: location.search }),
    pty: new PtyService({ bridge: b, host, ports, errors }),
    opener: new OpenerService(b, host),
  };
}

const KEY = Symbol('services');

export function provideServices(services: Services): void {
  setContext(KEY, services);
}

export function useServices(): Services {
  return getContext<Services>(KEY);
}

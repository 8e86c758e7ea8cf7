// Creates the window's single service instances and shares them with the views through context.
import { getContext, setContext } from 'svelte';
import { bridge, isHostMode, type Bridge } from './bridge';
import { ErrorLog, installErrorHandler } from './ErrorLog.svelte';
import { ThemeService } from './ThemeService.svelte';
import { EditorService } from './EditorService.svelte';

export interface Services {
  host: boolean;
  bridge: Bridge;
  errors: ErrorLog;
  theme: ThemeService;
  editor: EditorService;
}

export function createServices(): Services {
  const errors = new ErrorLog();
  installErrorHandler(errors);
  const b = bridge();
  return {
    host: isHostMode(),
    bridge: b,
    errors,
    theme: new ThemeService(),
    editor: new EditorService(),
  };
}

const KEY = Symbol('services');

export function provideServices(services: Services): void {
  setContext(KEY, services);
}

export function useServices(): Services {
  return getContext<Services>(KEY);
}

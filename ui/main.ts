// Entry point: the typeface, the colour tokens, the bridge (the core's, else the preview's sample
// core), then the services and the app.
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import './styles/theme.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { createServices } from './services/context';
import { hostBridge, type Bridge } from './services/bridge';
import { reportFirstPaint } from './services/firstPaint';

// The preview's sample core is loaded only where no core answers (a plain browser): the window
// and the local server's page do not parse it before their first view.
const host = hostBridge();
const bridge: Promise<Bridge> = host
  ? Promise.resolve(host)
  : import('./preview/PreviewBridge').then(({ PreviewBridge }) => new PreviewBridge());

// The stored workspaces are read before the app is drawn, so that the first frame shows the
// welcome view or the workspace rather than an empty shell that one more frame fills (a frame
// costs most while the web view starts). A read that takes long does not hold the page back.
const FIRST_VIEW_WAIT_MS = 300;
void bridge.then((bridge) => {
  const services = createServices(bridge);
  void Promise.race([
    services.workspaces.loadInitialWorkspaces(),
    new Promise((resolve) => setTimeout(resolve, FIRST_VIEW_WAIT_MS)),
  ]).finally(() => {
    mount(App, { target: document.getElementById('app')!, props: { services } });
    reportFirstPaint('[data-testid="welcome"]');
  });
});

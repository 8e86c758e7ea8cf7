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
import { hostBridge } from './services/bridge';
import { PreviewBridge } from './preview/PreviewBridge';
import { reportFirstPaint } from './services/firstPaint';

const services = createServices(hostBridge() ?? new PreviewBridge());
// The stored workspaces are read before the app is drawn, so that the first frame shows the
// welcome view or the workspace rather than an empty shell that one more frame fills (a frame
// costs most while the web view starts). A read that takes long does not hold the page back.
const FIRST_VIEW_WAIT_MS = 300;
void Promise.race([
  services.workspaces.loadInitialWorkspaces(),
  new Promise((resolve) => setTimeout(resolve, FIRST_VIEW_WAIT_MS)),
]).finally(() => {
  mount(App, { target: document.getElementById('app')!, props: { services } });
  reportFirstPaint('[data-testid="welcome"]');
});

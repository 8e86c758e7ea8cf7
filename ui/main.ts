// Entry point: the typeface, the colour tokens, the window's error handler, then the app.
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import './styles/theme.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { createServices } from './services/context';

const services = createServices();
mount(App, { target: document.getElementById('app')!, props: { services } });

import './app.css';
import { mount } from 'svelte';
import App from './App.svelte';

// Outside the program's web view (npm run dev in a browser, the page tests) a stand-in answers the
// native commands. It is left out of the embedded build.
if ((import.meta.env.DEV || import.meta.env.MODE === 'e2e') && !window.webkit?.messageHandlers?.tarvik) {
  const { installStandIn } = await import('./dev/standin');
  await installStandIn();
}

const app = mount(App, { target: document.getElementById('app')! });

export default app;

// Makes the page cross-origin isolated where the host does not: registers
// the service worker that adds the headers and reloads once under it.
// Resolves to null when isolated, else to the reason the engine cannot start.
const RELOADED = 'tessaryn-isolation-reload';

export async function ensureIsolation() {
  if (globalThis.crossOriginIsolated) {
    sessionStorage.removeItem(RELOADED);
    return null;
  }
  if (!window.isSecureContext) {
    return 'It must be served over HTTPS (or from localhost).';
  }
  if (!('serviceWorker' in navigator)) {
    return 'The host does not send the Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy headers, and this browser has no service workers to add them.';
  }
  if (sessionStorage.getItem(RELOADED)) {
    sessionStorage.removeItem(RELOADED);
    return 'Its service worker started, but did not make it so (a private window or a browser setting may block service workers): serve the page with the headers Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.';
  }
  try {
    await navigator.serviceWorker.register('coi-serviceworker.js');
    await navigator.serviceWorker.ready;
  } catch (error) {
    return `The service worker that would add the isolation headers could not start (${error.message}).`;
  }
  sessionStorage.setItem(RELOADED, '1');
  window.location.reload();
  return new Promise(() => {});  // the reload takes over
}

// Starts Tessaryn in a dedicated worker of a browser page (node takes
// node.mjs instead, through the package's exports). The page must be
// cross-origin isolated (the engine's threads share memory).
//
//   import { startTessaryn } from './tessaryn/index.mjs';
//   const engine = startTessaryn((line) => console.log(line));
//   engine.send('uci');
//   engine.send('position startpos moves e2e4');
//   engine.send('go depth 12');
export function startTessaryn(onLine, onError = (message) => console.error(message)) {
  if (!globalThis.crossOriginIsolated) {
    throw new Error('Tessaryn needs a cross-origin isolated page: serve it with the headers '
      + 'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp');
  }
  const worker = new Worker(new URL('tessaryn-worker.js', import.meta.url));
  worker.onmessage = (event) => onLine(event.data);
  worker.onerror = (event) => onError(event.message || 'the engine worker failed');
  return {
    send: (line) => worker.postMessage(line),
    terminate: () => worker.terminate(),
  };
}

// Tessaryn in a dedicated worker: post it UCI commands (strings, one or more
// lines), receive each line the engine prints as a message. Start it with
// new Worker('tessaryn-worker.js') from a cross-origin isolated page; the
// engine's files (tessaryn.js, tessaryn.wasm, tessaryn.worker.js) sit beside it.
var encoder = new TextEncoder();
var waiting = [];  // commands posted before the engine has started

var Module = {
  // The engine's own threads load the engine from here, not from this script.
  mainScriptUrlOrBlob: new URL('tessaryn.js', self.location.href).href,
  print: function (line) { postMessage(line); },
  printErr: function (line) { console.warn(line); },
  onRuntimeInitialized: function () {
    waiting.forEach(send);
    waiting = null;
  },
};

function send(text) {
  Module.sendInput(encoder.encode(text.endsWith('\n') ? text : text + '\n'));
}

onmessage = function (event) {
  if (waiting) waiting.push(String(event.data));
  else send(String(event.data));
};

importScripts('tessaryn.js');

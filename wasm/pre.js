// Linked in front of the engine's glue code. The engine reads its input from
// tessarynInput(); Module.sendInput hands it bytes, Module.endInput ends it.
// Under node the engine is a program (tessaryn-node, node tessaryn.js, or the
// package's node entry, which starts it as a child process): it reads node's
// standard input.
Module['sendInput'] = function (bytes) {
  if (!bytes.length) return;
  var at = _malloc(bytes.length);
  // The heap may have grown on another thread: view the memory as it is now.
  new Uint8Array(wasmMemory.buffer, at, bytes.length).set(bytes);
  _tessarynInput(at, bytes.length);
  _free(at);
};
Module['endInput'] = function () {
  _tessarynInput(0, -1);
};

// The glue's own environment flags are set only below this code.
if (typeof process == 'object' && process.versions && process.versions.node && !Module['ENVIRONMENT_IS_PTHREAD']) {
  // The glue would fetch() the file, which node refuses for a path.
  Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'tessaryn.wasm'));
  Module['onRuntimeInitialized'] = function () {
    process.stdin.on('data', function (chunk) { Module['sendInput'](chunk); });
    process.stdin.on('end', function () { Module['endInput'](); });
  };
}

// Lays out the page as a static folder: its own files, the board and rules
// libraries from node_modules, and the engine from the WebAssembly build.
//   node web/build.mjs [engine folder, default build-wasm] [output, default build-wasm/web]
import { cpSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const engineDir = resolve(process.argv[2] || join(here, '..', 'build-wasm'));
const out = resolve(process.argv[3] || join(engineDir, 'web'));
const modules = join(here, 'node_modules');

const libraries = [
  ['chessground/dist/chessground.min.js', 'chessground.min.js'],
  ['chessground/assets/chessground.base.css', 'chessground.base.css'],
  ['chessground/assets/chessground.brown.css', 'chessground.brown.css'],
  ['chessground/assets/chessground.cburnett.css', 'chessground.cburnett.css'],
  ['chessground/LICENSE', 'chessground.LICENSE'],
  ['chess.js/dist/esm/chess.js', 'chess.js'],
  ['chess.js/LICENSE', 'chess.js.LICENSE'],
];
const engineFiles = ['index.mjs', 'tessaryn-worker.js', 'tessaryn.js', 'tessaryn.wasm', 'tessaryn.worker.js'];

function need(path, hint) {
  if (!existsSync(path)) {
    console.error(`missing ${path}: ${hint}`);
    process.exit(1);
  }
}

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'lib'), { recursive: true });
mkdirSync(join(out, 'engine'), { recursive: true });
cpSync(join(here, 'src'), out, { recursive: true });
for (const [from, to] of libraries) {
  need(join(modules, from), 'run npm ci in web/');
  cpSync(join(modules, from), join(out, 'lib', to));
}
for (const file of engineFiles) {
  need(join(engineDir, file), 'run make wasm');
  cpSync(join(engineDir, file), join(out, 'engine', file));
}
console.log(`page written to ${out}`);

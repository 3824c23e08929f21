// Under node, from a project that has installed the package:
//   node node_modules/tessaryn/example.mjs
// prints the engine's name and its best move in the start position at depth 12.
import { startTessaryn } from 'tessaryn';

const engine = startTessaryn((line) => {
  if (line.startsWith('id name')) console.log(line.slice(3));
  if (line.startsWith('bestmove')) {
    console.log(line);
    engine.send('quit');
  }
});
engine.send('uci');
engine.send('position startpos');
engine.send('go depth 12');

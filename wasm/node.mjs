// Starts Tessaryn under node: the engine runs in a child process of its own,
// reading UCI on standard input as a native engine does, so a search never
// blocks the caller's event loop.
//
//   import { startTessaryn } from 'tessaryn';
//   const engine = startTessaryn((line) => console.log(line));
//   engine.send('uci');
//   engine.send('go depth 12');
//   // ... engine.send('quit') or engine.terminate() lets node exit.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

export function startTessaryn(onLine, onError = (message) => console.error(message)) {
  const program = fileURLToPath(new URL('tessaryn.js', import.meta.url));
  const child = spawn(process.execPath, [program], { stdio: ['pipe', 'pipe', 'inherit'] });
  let terminated = false;
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const lines = (partial + chunk).split('\n');
    partial = lines.pop();
    for (const line of lines) onLine(line.endsWith('\r') ? line.slice(0, -1) : line);
  });
  child.on('error', (error) => onError(`the engine could not start: ${error.message}`));
  child.on('exit', (code, signal) => {
    if (!terminated && (code || signal)) onError(`the engine stopped (${signal || `exit code ${code}`})`);
  });
  child.stdin.on('error', () => {});  // a line sent after the engine quit goes nowhere
  return {
    send: (text) => {
      if (child.stdin.writable) child.stdin.write(text.endsWith('\n') ? text : text + '\n');
    },
    terminate: () => {
      terminated = true;
      child.kill();
    },
  };
}

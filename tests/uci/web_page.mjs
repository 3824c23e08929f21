// The page in a real browser: serves build-wasm/web over HTTP, drives
// headless Chromium through its DevTools protocol (on a pipe), plays a move
// against the engine and waits for its reply on the board, then waits for
// an analysis line; any console error or page exception fails the run.
// Once with the cross-origin-isolation headers sent by the server, once
// without them, where the page's service worker adds them; and without
// either, where the page must say why the engine cannot start.
//   node tests/uci/web_page.mjs build-wasm/web [--screenshots DIR]
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';

const root = resolve(process.argv[2] || 'build-wasm/web');
const shotsAt = process.argv.indexOf('--screenshots');
const shots = shotsAt > 0 ? resolve(process.argv[shotsAt + 1]) : null;
const WAIT = 90000;  // ms: far beyond any answer these steps wait for
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };

// isolation: 'headers' sends them, 'service-worker' leaves them to the
// page's service worker, 'none' withholds the service worker too.
function serve(isolation) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
    let body;
    try {
      if (isolation === 'none' && path.endsWith('coi-serviceworker.js')) throw new Error('withheld');
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (isolation === 'headers') {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers).end(body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH');
}

// A DevTools protocol connection over --remote-debugging-pipe: JSON messages
// ended by a NUL byte, on file descriptors 3 (to the browser) and 4 (from it).
class Browser {
  constructor() {
    this.profile = mkdtempSync(join(tmpdir(), 'tessaryn-chromium-'));
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--remote-debugging-pipe', `--user-data-dir=${this.profile}`,
      '--window-size=1280,800'];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    this.process = spawn(findChromium(), [...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.process.stderr.on('data', () => {});
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = [];
    let pending = '';
    this.process.stdio[4].on('data', (chunk) => {
      pending += chunk.toString();
      let end;
      while ((end = pending.indexOf('\0')) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        if (message.id && this.calls.has(message.id)) {
          const { resolve: done, reject } = this.calls.get(message.id);
          this.calls.delete(message.id);
          if (message.error) reject(new Error(`${message.error.message}`));
          else done(message.result);
        } else {
          for (const listener of this.listeners) listener(message);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.process.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((done, reject) => this.calls.set(id, { resolve: done, reject }));
  }

  // The profile goes once the browser has ended and stopped writing to it.
  async close() {
    const ended = new Promise((done) => this.process.once('exit', done));
    this.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.process.kill('SIGKILL'), 10000);
    await ended;
    clearTimeout(timer);
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 });
  }
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function runPage(browser, url, label) {
  const errors = [];
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const page = (method, params) => browser.send(method, params, sessionId);
  browser.listeners.push((message) => {
    if (message.sessionId !== sessionId) return;
    if (message.method === 'Runtime.consoleAPICalled' && message.params.type === 'error') {
      errors.push(`console error: ${message.params.args.map((arg) => arg.value ?? arg.description).join(' ')}`);
    } else if (message.method === 'Runtime.exceptionThrown') {
      errors.push(`exception: ${message.params.exceptionDetails.exception?.description || message.params.exceptionDetails.text}`);
    } else if (message.method === 'Log.entryAdded' && message.params.entry.level === 'error') {
      errors.push(`log error: ${message.params.entry.text} ${message.params.entry.url || ''}`);
    }
  });
  await page('Runtime.enable');
  await page('Log.enable');
  await page('Page.enable');
  await page('Emulation.setDeviceMetricsOverride', { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
  await page('Page.navigate', { url });

  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await page('Runtime.evaluate', { expression, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
    return result.value;
  };
  const waitFor = async (what, expression) => {
    const deadline = Date.now() + WAIT;
    for (;;) {
      let value;
      try {
        value = await evaluate(expression);
      } catch { /* the page may be reloading */ }
      if (value) return value;
      if (errors.length) throw new Error(`${label}: ${errors.join('; ')}`);
      if (Date.now() > deadline) {
        const status = await evaluate("document.getElementById('engine-status')?.textContent + ' / ' + document.getElementById('not-isolated')?.textContent").catch(() => '?');
        throw new Error(`${label}: timed out waiting for ${what} (page says: ${status})`);
      }
      await sleep(200);
    }
  };
  const click = async (x, y) => {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await page('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }
  };
  const clickSquare = async (square) => {
    const box = await evaluate("(() => { const r = document.querySelector('cg-board').getBoundingClientRect(); return [r.left, r.top, r.width]; })()");
    const white = await evaluate("document.querySelector('.cg-wrap').classList.contains('orientation-white')");
    const file = square.charCodeAt(0) - 97, rank = Number(square[1]) - 1;
    const size = box[2] / 8;
    const column = white ? file : 7 - file, row = white ? 7 - rank : rank;
    await click(box[0] + (column + 0.5) * size, box[1] + (row + 0.5) * size);
  };
  const screenshot = async (name) => {
    if (!shots) return;
    mkdirSync(shots, { recursive: true });
    const { data } = await page('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(shots, name), Buffer.from(data, 'base64'));
  };

  await waitFor('the engine', "document.body.dataset.engine === 'ready' && crossOriginIsolated");
  // Play: a new game as White, 1. e4 by clicks, then the engine's reply on the board.
  await evaluate("document.getElementById('mode-play').click()");
  await waitFor('a new game', "document.getElementById('moves').dataset.plies === '0'");
  await clickSquare('e2');
  await clickSquare('e4');
  await waitFor('1. e4 on the board', "document.querySelector('cg-board piece.pawn.white') && document.getElementById('moves').dataset.plies !== '0'");
  const reply = await waitFor("the engine's reply", "document.getElementById('moves').dataset.plies === '2' && document.getElementById('moves').textContent");
  const blackMoved = await evaluate("document.querySelectorAll('cg-board square.last-move').length === 2");
  if (!/^1\. e4 \S+/.test(reply.trim()) || !blackMoved) throw new Error(`${label}: after 1. e4 the page shows ${reply}`);
  await sleep(1500);
  await screenshot(`play-${label}.png`);
  // Analysis of the position reached: a line with a depth, score and SAN moves.
  await evaluate("document.getElementById('show-wdl').checked = true; document.getElementById('mode-analysis').click()");
  const line = await waitFor('an analysis line', "(() => { const l = document.querySelector('#lines li.line'); return l && Number(l.dataset.depth) >= 8 && l.textContent; })()");
  if (!/[+-]\d+\.\d\d|#-?\d+/.test(line) || !/\d+\/\d+\/\d+ %/.test(line)) throw new Error(`${label}: analysis line ${line}`);
  await sleep(1500);
  await screenshot(`analysis-${label}.png`);
  if (errors.length) throw new Error(`${label}: ${errors.join('; ')}`);
  await browser.send('Target.closeTarget', { targetId });
  return { reply: reply.trim(), line };
}

// Without isolation the page must say why the engine cannot start.
async function refusal(browser, url) {
  const { targetId } = await browser.send('Target.createTarget', { url });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const deadline = Date.now() + WAIT;
  for (;;) {
    const { result } = await browser.send('Runtime.evaluate', { returnByValue: true,
      expression: "(() => { const box = document.getElementById('not-isolated'); return box && !box.hidden && box.textContent; })()" }, sessionId);
    if (result.value) {
      if (shots) {
        mkdirSync(shots, { recursive: true });
        const { data } = await browser.send('Page.captureScreenshot', { format: 'png' }, sessionId);
        writeFileSync(join(shots, 'not-isolated.png'), Buffer.from(data, 'base64'));
      }
      await browser.send('Target.closeTarget', { targetId });
      if (!/cannot start: this page is not cross-origin isolated/.test(result.value)) throw new Error(`none: the page says ${result.value}`);
      return result.value;
    }
    if (Date.now() > deadline) throw new Error('none: no message saying why the engine cannot start');
    await sleep(200);
  }
}

async function main() {
  const browser = new Browser();
  const failures = [];
  try {
    await browser.send('Target.getTargets');
    for (const label of ['headers', 'service-worker', 'none']) {
      const server = await serve(label);
      try {
        const url = `http://127.0.0.1:${server.address().port}/`;
        if (label === 'none') console.log(`${label}: ${await refusal(browser, url)}`);
        else {
          const { reply, line } = await runPage(browser, url, label);
          console.log(`${label}: game ${reply}; analysis ${line}`);
        }
      } catch (error) {
        failures.push(error.message);
        console.log(`FAIL: ${error.message}`);
      } finally {
        server.close();
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`${failures.length} failures`);
  process.exit(failures.length ? 1 : 0);
}

main();

// The page in a real browser: serves build-wasm/web over HTTP, drives
// headless Chromium through its DevTools protocol (on a pipe) with real
// mouse clicks, taps and keys, and waits for conditions on the page, never
// for a fixed time; any console error or page exception fails the run.
// With the cross-origin-isolation headers sent by the server: a game (the
// clicks land on their squares after the clocks have moved the board, no
// hint or search on the user's turn, take back), the analysis (lines of
// fixed height, positions the engine refuses, stepping through a game,
// promotion, the switches), a game from a set-up position to its result,
// and the page at phone size. Without the headers, where the page's service
// worker adds them, the game and analysis again; and without either, the
// page must say why the engine cannot start.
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
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const KEY_CODES = { ArrowLeft: 37, ArrowRight: 39, Home: 36, End: 35 };
const DESKTOP = { width: 1280, height: 800, mobile: false };
const PHONE = { width: 390, height: 844, mobile: true };

// The square under the centre of the element a selector finds, as the board
// is shown; null when there is no such element.
const SQUARE_OF = `(selector) => {
  const element = document.querySelector(selector);
  if (!element) return null;
  const board = document.querySelector('cg-board').getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const size = board.width / 8;
  const column = Math.floor((box.left + box.width / 2 - board.left) / size);
  const row = Math.floor((box.top + box.height / 2 - board.top) / size);
  const white = document.querySelector('.cg-wrap').classList.contains('orientation-white');
  return 'abcdefgh'[white ? column : 7 - column] + (white ? 8 - row : row + 1);
}`;

// A tab of the browser at the given size, with the means to drive it.
async function openPage(browser, url, label, { width, height, mobile }) {
  const errors = [];
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const send = (method, params) => browser.send(method, params, sessionId);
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
  await send('Runtime.enable');
  await send('Log.enable');
  await send('Page.enable');
  // What the page tells the engine's worker, for the checks of its options.
  await send('Page.addScriptToEvaluateOnNewDocument', { source: `window.sentToEngine = [];
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) { sentToEngine.push(String(message)); return post.call(this, message, ...rest); };` });
  await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile });
  if (mobile) await send('Emulation.setTouchEmulationEnabled', { enabled: true });
  await send('Page.navigate', { url });

  const page = {
    label,
    fail: (what) => { throw new Error(`${label}: ${what}`); },
    evaluate: async (expression) => {
      const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, returnByValue: true });
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
      return result.value;
    },
    // Resolves once the page has drawn two frames: the board draws its arrows
    // in a frame after they change, so a check of what is drawn waits for it.
    rendered: async () => {
      await send('Runtime.evaluate', { expression: 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))', awaitPromise: true });
    },
    // Polls until the expression is true (returns its value), failing on a
    // page error or after WAIT.
    waitFor: async (what, expression) => {
      const deadline = Date.now() + WAIT;
      for (;;) {
        let value;
        try {
          value = await page.evaluate(expression);
        } catch { /* the page may be reloading */ }
        if (value) return value;
        if (errors.length) page.fail(errors.join('; '));
        if (Date.now() > deadline) {
          const status = await page.evaluate("document.getElementById('engine-status')?.textContent + ' / ' + document.getElementById('not-isolated')?.textContent").catch(() => '?');
          page.fail(`timed out waiting for ${what} (page says: ${status})`);
        }
        await sleep(100);
      }
    },
    click: async (x, y) => {
      for (const type of ['mousePressed', 'mouseReleased']) {
        await send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
      }
    },
    tap: async (x, y) => {
      await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    },
    // A real click (a tap on a phone) at the centre of the element.
    clickElement: async (selector) => {
      const box = await page.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect(); return r && [r.left + r.width / 2, r.top + r.height / 2]; })()`);
      if (!box) page.fail(`no ${selector} to click`);
      await (mobile ? page.tap : page.click)(box[0], box[1]);
    },
    clickSquare: async (square) => {
      const [left, top, side, white] = await page.evaluate("(() => { const r = document.querySelector('cg-board').getBoundingClientRect(); return [r.left, r.top, r.width, document.querySelector('.cg-wrap').classList.contains('orientation-white')]; })()");
      const file = square.charCodeAt(0) - 97, rank = Number(square[1]) - 1;
      const size = side / 8;
      const column = white ? file : 7 - file, row = white ? 7 - rank : rank;
      await (mobile ? page.tap : page.click)(left + (column + 0.5) * size, top + (row + 0.5) * size);
    },
    // Clicks a square and checks that this very square became selected.
    select: async (square) => {
      await page.clickSquare(square);
      const selected = await page.waitFor(`a square selected by clicking ${square}`,
        `(${SQUARE_OF})('cg-board square.selected')`);
      if (selected !== square) page.fail(`clicking the centre of ${square} selected ${selected}`);
    },
    move: async (from, to) => {
      await page.select(from);
      await page.clickSquare(to);
    },
    key: async (key) => {
      for (const type of ['keyDown', 'keyUp']) {
        await send('Input.dispatchKeyEvent', { type, key, code: key, windowsVirtualKeyCode: KEY_CODES[key] });
      }
    },
    screenshot: async (name) => {
      if (!shots) return;
      mkdirSync(shots, { recursive: true });
      const { data } = await send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(join(shots, name), Buffer.from(data, 'base64'));
    },
    close: async () => {
      if (errors.length) page.fail(errors.join('; '));
      await browser.send('Target.closeTarget', { targetId });
    },
  };
  await page.waitFor('the engine', "document.body.dataset.engine === 'ready' && crossOriginIsolated");
  return page;
}

const text = (id) => `document.getElementById('${id}').textContent`;
const plies = "document.getElementById('moves').dataset.plies";
const shownPly = "Number(document.getElementById('moves').dataset.ply)";
const idle = "document.body.dataset.searching === 'false'";
const arrows = "document.querySelectorAll('.cg-wrap svg line').length";
const lineOf = (fen, depth) => `(() => { const lines = document.getElementById('lines');
  const line = lines.querySelector('li.line'); return lines.dataset.fen === ${JSON.stringify(fen)} && line
  && Number(line.dataset.depth) >= ${depth} && line.textContent; })()`;

async function loadFen(page, fen) {
  await page.evaluate(`document.getElementById('fen').value = ${JSON.stringify(fen)}; document.getElementById('load-fen').click()`);
}

async function setChecked(page, id, checked) {
  await page.evaluate(`(() => { const box = document.getElementById('${id}'); box.checked = ${checked}; box.dispatchEvent(new Event('change')); })()`);
}

// Play: a new game as White, 1. e4 by clicks, the engine's reply on the
// board, take back; then the analysis of the start position.
async function playAndAnalyse(page) {
  // A click in Analysis first, so the board has been measured before Play's
  // clock moves it down.
  await page.select('e2');
  await page.clickSquare('e2');
  await page.waitFor('e2 deselected', "!document.querySelector('cg-board square.selected')");
  await page.evaluate("document.getElementById('mode-play').click()");
  await page.waitFor('a new game with its clocks', `${plies} === '0' && ${text('clock-top')} !== ''`);
  await page.select('e2');
  await page.waitFor('no search on the user\'s turn', idle);
  await page.rendered();
  if (await page.evaluate(arrows)) page.fail('Play shows the engine\'s arrow');
  const clock = await page.evaluate(`[${text('clock-bottom')}, document.getElementById('clock-bottom').classList.contains('running')]`);
  if (clock[0] !== '5:00' || clock[1]) page.fail(`the user's clock runs before the first move: ${clock}`);
  await page.clickSquare('e4');
  await page.waitFor('1. e4 on the board', `document.querySelector('cg-board piece.pawn.white') && ${plies} !== '0'`);
  const reply = await page.waitFor("the engine's reply", `${plies} === '2' && ${text('moves')}`);
  const blackMoved = await page.evaluate("document.querySelectorAll('cg-board square.last-move').length === 2");
  if (!/^1\. e4 \S+/.test(reply.trim()) || !blackMoved) page.fail(`after 1. e4 the page shows ${reply}`);
  await page.screenshot(`play-${page.label}.png`);
  await page.clickElement('#undo');
  await page.waitFor('the game taken back to its start', `${plies} === '0' && document.getElementById('fen').value === '${START}'`);
  await page.select('d2');  // the user's turn again
  await page.clickSquare('d2');
  // Analysis of the position reached: a line with a depth, score, win/draw/loss and SAN moves.
  await page.evaluate("document.getElementById('show-wdl').checked = true; document.getElementById('mode-analysis').click()");
  const line = await page.waitFor('an analysis line', lineOf(START, 8));
  if (!/[+-]\d+\.\d\d|#-?\d+/.test(line) || !/\d+\/\d+\/\d+ %/.test(line)) page.fail(`analysis line ${line}`);
  await page.screenshot(`analysis-${page.label}.png`);
  return { reply: reply.trim(), line };
}

// Positions chess.js takes but the engine refuses (the side not to move is
// in check): the page must drop the previous lines and say why.
const REFUSED = ['4k3/8/8/8/8/8/4R3/4K3 w - - 0 1', 'QQQQkQQQ/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1'];
// Finished positions: no search, and the reason on the page.
const FINISHED = [['7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', /draw by stalemate/],
  ['8/8/4k3/8/8/4K3/8/8 w - - 0 1', /draw by insufficient material/],
  ['R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1', /white wins by checkmate/]];
const WITH_VARIATION = '1. e4 e5 2. Nf3 Nc6 3. Bb5 (3. Bc4 Bc5 {Italian}) a6 *';
const AFTER_NF3 = 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2';

async function analysisChecks(page) {
  // The controls below the lines stay where they are as the lines fill.
  await loadFen(page, START);
  const before = await page.evaluate("document.getElementById('moves').getBoundingClientRect().top");
  await page.waitFor('three deep lines', `${lineOf(START, 10)} && document.querySelectorAll('#lines li.line').length === 3`);
  const after = await page.evaluate("document.getElementById('moves').getBoundingClientRect().top");
  if (before !== after) page.fail(`the moves moved from ${before} to ${after} px as the lines came`);

  for (const fen of REFUSED) {
    await loadFen(page, START);
    await page.waitFor('lines of the start position', lineOf(START, 1));
    await loadFen(page, fen);
    await page.waitFor(`the refusal of ${fen}`, `/will not analyse this position/.test(${text('search-stats')})`);
    await page.waitFor('the engine stopped', idle);
    await page.rendered();
    const shown = await page.evaluate(`[document.querySelectorAll('#lines li').length, ${arrows}, ${text('eval-text')}]`);
    if (shown[0] || shown[1] || shown[2] !== '–') page.fail(`${fen} shows lines, arrows, evaluation ${shown}`);
    await page.screenshot(`refused-${page.label}.png`);
  }
  for (const [fen, reason] of FINISHED) {
    await loadFen(page, fen);
    const said = await page.waitFor(`the end of ${fen}`, `/Game over/.test(${text('search-stats')}) && ${text('search-stats')}`);
    if (!reason.test(said)) page.fail(`${fen}: ${said}`);
  }

  // Stepping through a game, which keeps its moves; the variation is reported.
  await page.evaluate(`document.getElementById('pgn').value = ${JSON.stringify(WITH_VARIATION)}; document.getElementById('load-pgn').click()`);
  await page.waitFor('the game loaded', `${plies} === '6' && ${shownPly} === 6`);
  const note = await page.evaluate(text('message'));
  if (!/1 variation was left out/.test(note)) page.fail(`a PGN with a variation loads with the message "${note}"`);
  await page.clickElement('#moves .move[data-ply="3"]');
  await page.waitFor('the position after 2. Nf3', `document.getElementById('fen').value === '${AFTER_NF3}'`);
  const line = await page.waitFor('the analysis of 2. Nf3', lineOf(AFTER_NF3, 6));
  if (!/d\d+ 2… /.test(line)) page.fail(`after 2. Nf3 the line is ${line}`);
  for (const [key, ply] of [['ArrowLeft', 2], ['ArrowRight', 3], ['Home', 0], ['End', 6], ['ArrowLeft', 5]]) {
    await page.key(key);
    await page.waitFor(`${key} to ply ${ply}`, `${shownPly} === ${ply} && ${plies} === '6'`);
  }
  await page.clickElement('#undo');
  await page.waitFor('take back to ply 4, the moves kept', `${shownPly} === 4 && ${plies} === '6'`);
  await page.clickElement('#last');
  await page.waitFor('the last position', `${shownPly} === 6`);

  // Promotion to the piece chosen.
  await loadFen(page, 'k7/4P3/8/8/8/8/8/K7 w - - 0 1');
  await page.move('e7', 'e8');
  await page.waitFor('the choice of piece', "!document.getElementById('promotion').hidden");
  await page.clickElement('#promotion button[data-piece="n"]');
  await page.waitFor('a knight on e8', "document.getElementById('fen').value.startsWith('k3N3/')");

  // The evaluation bar keeps White's part on White's side of the board.
  await loadFen(page, 'k7/8/8/8/8/8/8/KQ6 w - - 0 1');
  await page.waitFor('an evaluation', lineOf('k7/8/8/8/8/8/8/KQ6 w - - 0 1', 4));
  const bar = (edge) => `(() => { const bar = document.getElementById('eval-bar').getBoundingClientRect();
    const fill = document.getElementById('eval-fill').getBoundingClientRect();
    return fill.height > 0.6 * bar.height && Math.abs(fill.${edge} - bar.${edge}) < 2; })()`;
  await page.waitFor("White's winning part of the bar at the bottom", bar('bottom'));
  await page.clickElement('#flip');
  await page.waitFor("White's winning part of the bar at the top with the board flipped", bar('top'));
  await page.clickElement('#flip');

  // Hash goes to the engine once when chosen, not again with every search.
  await page.evaluate("(() => { const hash = document.getElementById('hash'); hash.value = '64'; hash.dispatchEvent(new Event('change')); })()");
  await page.waitFor('a line with the new Hash', lineOf('k7/8/8/8/8/8/8/KQ6 w - - 0 1', 1));
  await loadFen(page, START);
  await page.waitFor('a line after the Hash', lineOf(START, 1));
  const hashes = await page.evaluate("sentToEngine.filter((line) => line.startsWith('setoption name Hash')).join(', ')");
  if (!/setoption name Hash value 64$/.test(hashes) || hashes.split(', ').filter((line) => /64$/.test(line)).length !== 1) {
    page.fail(`Hash 64 chosen, the engine was sent: ${hashes}`);
  }
  await loadFen(page, 'k7/8/8/8/8/8/8/KQ6 w - - 0 1');

  // Analysis switched off stops the engine and clears the lines.
  await setChecked(page, 'analyse', false);
  await page.waitFor('the engine stopped', idle);
  await page.rendered();
  const off = await page.evaluate(`[document.querySelectorAll('#lines li').length, ${arrows}, ${text('search-stats')}]`);
  if (off[0] || off[1] || !/off/.test(off[2])) page.fail(`with analysis off the page shows ${off}`);
  await setChecked(page, 'analyse', true);
  await page.waitFor('lines again', lineOf('k7/8/8/8/8/8/8/KQ6 w - - 0 1', 1));
}

// A game from a set-up position, won at once: the PGN has its result and date.
async function gameToTheEnd(page) {
  await loadFen(page, '6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1');
  await setChecked(page, 'from-position', true);
  await page.evaluate("document.getElementById('colour').value = 'white'; document.getElementById('mode-play').click()");
  await page.waitFor('the game from the position', `${plies} === '0' && document.getElementById('fen').value === '6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1'`);
  await page.move('a1', 'a8');
  const result = await page.waitFor('the result', `${text('game-result')}`);
  const pgn = await page.evaluate("document.getElementById('pgn').value");
  if (!/checkmate/.test(result) || !/\[Result "1-0"\]/.test(pgn) || !/\[Date "\d{4}\.\d\d\.\d\d"\]/.test(pgn)
      || !/Ra8# 1-0\s*$/.test(pgn)) {
    page.fail(`a won game says "${result}" with the PGN ${pgn}`);
  }
  await setChecked(page, 'from-position', false);
  await page.evaluate("document.getElementById('mode-analysis').click()");
}

// At phone size the board and the lines fit the screen's width (the
// browser would widen its layout to a wider page and zoom out), and taps move.
async function phoneChecks(page) {
  const overflow = `document.documentElement.scrollWidth > ${PHONE.width}`;
  const outside = (selector) => `(() => { const r = document.querySelector('${selector}').getBoundingClientRect(); return r.left < 0 || r.right > ${PHONE.width} || r.width < 40; })()`;
  if (await page.evaluate(overflow)) page.fail(`the page is ${await page.evaluate('document.documentElement.scrollWidth')} px wide`);
  if (await page.evaluate(outside('cg-board'))) page.fail('the board is not inside the screen');
  await page.move('e2', 'e4');
  await page.waitFor('1. e4 by taps', `${plies} === '1'`);
  const line = await page.waitFor('an analysis line', lineOf('rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1', 8));
  for (const selector of ['#lines', '#lines li.line', '#moves', '#pgn', '#load-fen']) {
    if (await page.evaluate(outside(selector))) page.fail(`${selector} is not inside the screen`);
  }
  if (await page.evaluate(overflow)) page.fail('the page grew wider than the screen with the lines');
  await page.screenshot(`phone-${page.label}.png`);
  return line;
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

// Each run: a page at a size and the checks made on it.
const RUNS = [
  ['headers', DESKTOP, async (page) => {
    const { reply, line } = await playAndAnalyse(page);
    await analysisChecks(page);
    await gameToTheEnd(page);
    return `game ${reply}; analysis ${line}`;
  }],
  ['service-worker', DESKTOP, async (page) => {
    const { reply, line } = await playAndAnalyse(page);
    return `game ${reply}; analysis ${line}`;
  }],
  ['phone', PHONE, async (page) => `analysis ${await phoneChecks(page)}`],
];

async function main() {
  const browser = new Browser();
  const failures = [];
  try {
    await browser.send('Target.getTargets');
    for (const [label, size, checks] of [...RUNS, ['none']]) {
      const server = await serve(label === 'phone' ? 'headers' : label);
      try {
        const url = `http://127.0.0.1:${server.address().port}/`;
        if (label === 'none') console.log(`${label}: ${await refusal(browser, url)}`);
        else {
          const page = await openPage(browser, url, label, size);
          console.log(`${label}: ${await checks(page)}`);
          await page.close();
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

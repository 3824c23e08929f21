// The page: a board, analysis with the engine's lines, and games against it.
import { Chessground } from './lib/chessground.min.js';
import { Chess } from './lib/chess.js';
import { EngineClient } from './engine-client.js';
import { GameRecord, START_FEN, countVariations, outcome } from './game-record.js';
import { ensureIsolation } from './isolation.js';

const LEVELS = [['full', 'Full strength'], ['2400', 'Elo 2400'], ['2100', 'Elo 2100'], ['1800', 'Elo 1800'],
  ['1500', 'Elo 1500'], ['1350', 'Elo 1350']];
const $ = (id) => document.getElementById(id);

const state = {
  mode: 'analysis',
  record: new GameRecord(),
  engine: null,
  lines: [],
  hashSent: null,  // the Hash the engine has; sent again only when it changes, as it clears the table
  play: null,  // { user, clock: {white, black} ms, increment, turnStart, started, over }
};

const board = Chessground($('board'), {
  movable: { free: false, showDests: true, events: { after: onUserMove } },
  premovable: { enabled: false },
  highlight: { lastMove: true, check: true },
});
// The board library measures the board once and again only on a scroll or a
// resize of the board itself; content above it (the clock in Play, a message)
// moves it without either. Measuring afresh at each press keeps clicks on
// the square under the pointer.
for (const type of ['mousedown', 'touchstart']) {
  $('board').addEventListener(type, () => board.state.dom.bounds.clear(), { capture: true, passive: true });
}

function colourName(turn) { return turn === 'w' ? 'white' : 'black'; }
function opposite(colour) { return colour === 'white' ? 'black' : 'white'; }

function legalDests(game) {
  const dests = new Map();
  for (const move of game.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}

function positionCommand() {
  const moves = state.record.uciMoves();
  return `position fen ${state.record.startFen}${moves.length ? ' moves ' + moves.join(' ') : ''}`;
}

// Options both kinds of search send; Hash only when changed.
function engineOptions() {
  const options = [`setoption name Threads value ${$('threads').value}`];
  if ($('hash').value !== state.hashSent) {
    state.hashSent = $('hash').value;
    options.push(`setoption name Hash value ${state.hashSent}`);
  }
  return options;
}

// The user may move in analysis, and in a game on the user's own turn.
function userMayMove() {
  const game = state.record.game;
  if (game.isGameOver()) return undefined;
  if (state.mode === 'analysis') return colourName(game.turn());
  const play = state.play;
  return play && !play.over && colourName(game.turn()) === play.user ? play.user : undefined;
}

function showMoves() {
  const { record } = state;
  const list = $('moves');
  list.textContent = '';
  list.dataset.plies = String(record.moves.length);
  list.dataset.ply = String(record.ply);
  const start = new Chess(record.startFen);
  const firstNumber = start.moveNumber();
  record.moves.forEach((move, index) => {
    const ply = index + (start.turn() === 'b' ? 1 : 0);  // counted from White's move of the first number
    if (ply % 2 === 0 || index === 0) {
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = `${firstNumber + Math.floor(ply / 2)}${ply % 2 ? '…' : '.'}`;
      list.append(index ? ' ' : '', number);
    }
    const item = document.createElement('span');
    item.className = 'move';
    item.classList.toggle('current', index + 1 === record.ply);
    item.dataset.ply = String(index + 1);
    item.textContent = move.san;
    list.append(' ', item);
  });
  const result = record.headers.Result;
  if (result && result !== '*') list.append(` ${result}`);
  if (!record.moves.length) list.textContent = '(no moves)';
  // Only the list scrolls to the current move: the page stays where the user has it.
  const current = list.querySelector('.current');
  if (current) list.scrollTop = current.offsetTop - list.clientHeight / 2;
}

function showPosition() {
  const { record } = state;
  const game = record.game;
  const last = record.moves[record.ply - 1];
  board.set({
    fen: game.fen(),
    turnColor: colourName(game.turn()),
    check: game.inCheck(),
    lastMove: last ? [last.from, last.to] : undefined,
    movable: { color: userMayMove(), dests: legalDests(game) },
  });
  $('promotion').hidden = true;
  $('fen').value = game.fen();
  $('pgn').value = record.pgn();
  showMoves();
}

function positionChanged() {
  showPosition();
  board.setAutoShapes([]);
  if (state.mode === 'analysis') analyse();
  else if (state.play && !state.play.over) gameTurn();
}

function makeMove(request) {
  if (!state.record.play(request)) {
    showPosition();
    return;
  }
  if (state.play && !state.play.over) finishTurn(state.play.user);
  positionChanged();
}

// A pawn reaching the last rank waits for the user's choice of piece.
function onUserMove(from, to) {
  const piece = state.record.game.get(from);
  if (!(piece && piece.type === 'p' && (to[1] === '8' || to[1] === '1'))) return makeMove({ from, to });
  const chooser = $('promotion');
  chooser.hidden = false;
  chooser.onclick = (event) => {
    const choice = event.target.closest('button')?.dataset.piece;
    chooser.hidden = true;
    if (choice) makeMove({ from, to, promotion: choice });
    else showPosition();  // a click beside the pieces takes the pawn back
  };
}

// ---- analysis --------------------------------------------------------------

// From White's side; short for the evaluation bar's label.
function formatScore(score, whiteToMove, short = false) {
  const sign = whiteToMove ? 1 : -1;
  if (score.unit === 'mate') return `#${score.value * sign}`;
  const pawns = (score.value * sign) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(!short ? 2 : Math.abs(pawns) < 10 ? 1 : 0);
}

function sanLine(fen, pv) {
  const game = new Chess(fen);
  const moves = [];
  for (const uci of pv) {
    let move;
    try {
      move = game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch {
      break;
    }
    const number = game.turn() === 'b' ? `${game.moveNumber()}. ` : moves.length === 0 ? `${game.moveNumber() - 1}… ` : '';
    moves.push(number + move.san);
  }
  return moves.join(' ');
}

// The bar's White part grows from White's side of the board; its label is
// short enough for the bar's width.
function showEvaluation(score, whiteToMove) {
  const white = !score ? 0 : score.unit === 'mate' ? (score.value > 0) === whiteToMove ? 1 : -1
    : Math.tanh((whiteToMove ? score.value : -score.value) / 400);
  $('eval-fill').style.height = `${50 + 50 * white}%`;
  $('eval-text').textContent = score ? formatScore(score, whiteToMove, true) : '–';
  $('eval-bar').title = score ? `evaluation for White: ${formatScore(score, whiteToMove)}` : 'evaluation for White';
}

function renderLines(fen, whiteToMove) {
  const list = $('lines');
  list.textContent = '';
  for (const info of state.lines) {
    if (!info) continue;
    const item = document.createElement('li');
    item.className = 'line';
    item.dataset.depth = String(info.depth);
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = formatScore(info.score, whiteToMove) + (info.bound ? (info.bound === 'lowerbound' ? '≥' : '≤') : '');
    item.append(score);
    if (info.wdl) {
      const wdl = document.createElement('span');
      wdl.className = 'wdl';
      const [w, d, l] = whiteToMove ? info.wdl : [info.wdl[2], info.wdl[1], info.wdl[0]];
      wdl.textContent = `${(w / 10).toFixed(0)}/${(d / 10).toFixed(0)}/${(l / 10).toFixed(0)} %`;
      wdl.title = 'win / draw / loss for White';
      item.append(wdl);
    }
    const moves = sanLine(fen, info.pv);
    item.append(`d${info.depth} `, moves);
    item.title = moves;
    list.append(item);
  }
}

// Clears what the last search showed, with the reason there is no search now.
function clearAnalysis(reason) {
  state.lines = [];
  $('lines').textContent = '';
  $('lines').dataset.fen = '';
  board.setAutoShapes([]);
  showEvaluation(null, true);
  $('search-stats').textContent = reason;
}

function analyse() {
  clearAnalysis('');
  if (!state.engine) return;
  const game = state.record.game;
  const over = outcome(game);
  if (over || !$('analyse').checked) {
    state.engine.stop();
    $('search-stats').textContent = over ? `Game over: ${over.text.toLowerCase()}` : 'Analysis is off';
    return;
  }
  const fen = game.fen();
  const whiteToMove = game.turn() === 'w';
  $('lines').dataset.fen = fen;
  state.engine.search({
    commands: ['setoption name UCI_LimitStrength value false', `setoption name MultiPV value ${$('multipv').value}`,
      `setoption name UCI_ShowWDL value ${$('show-wdl').checked}`, ...engineOptions(), positionCommand()],
    go: 'go infinite',
    onInfo: (info) => {
      const index = (info.multipv || 1) - 1;
      state.lines[index] = info;
      if (index === 0) {
        showEvaluation(info.score, whiteToMove);
        board.setAutoShapes(info.pv.length ? [{ orig: info.pv[0].slice(0, 2), dest: info.pv[0].slice(2, 4), brush: 'paleBlue' }] : []);
      }
      $('search-stats').textContent = `depth ${info.depth}/${info.seldepth || info.depth} · ${Math.round((info.nps || 0) / 1000)} knodes/s · ${info.nodes} nodes`;
      renderLines(fen, whiteToMove);
    },
    onRefused: (reason) => clearAnalysis(`The engine will not analyse this position: ${reason}.`),
  });
}

// ---- play --------------------------------------------------------------------

function formatClock(ms) {
  const seconds = Math.max(0, Math.ceil(ms / 100) / 10);
  const minutes = Math.floor(seconds / 60);
  const rest = seconds - minutes * 60;
  return `${minutes}:${rest < 10 ? '0' : ''}${rest.toFixed(seconds < 20 ? 1 : 0)}`;
}

function clockRuns(colour) {
  const play = state.play;
  return play.started && !play.over && colourName(state.record.game.turn()) === colour;
}

function remaining(colour) {
  const play = state.play;
  return play.clock[colour] - (clockRuns(colour) ? performance.now() - play.turnStart : 0);
}

function showClocks() {
  const play = state.play;
  if (!play) return;
  const top = opposite(board.state.orientation);
  for (const [id, colour] of [['clock-top', top], ['clock-bottom', opposite(top)]]) {
    $(id).textContent = formatClock(remaining(colour));
    $(id).classList.toggle('running', clockRuns(colour));
  }
  const toMove = colourName(state.record.game.turn());
  if (clockRuns(toMove) && remaining(toMove) <= 0) {
    endGame(`${toMove === 'white' ? 'Black' : 'White'} wins on time`, toMove === 'white' ? '0-1' : '1-0');
  }
}

// The mover's clock stops and gains the increment. The clocks start with
// the user's first move: no one's time runs while the user finds the board.
function finishTurn(mover) {
  const play = state.play;
  const now = performance.now();
  if (play.started) play.clock[mover] += play.increment - (now - play.turnStart);
  else if (mover === play.user) play.started = true;
  play.turnStart = now;
}

function endGame(text, result) {
  state.play.over = true;
  state.engine.stop();
  state.record.headers.Result = result;
  $('game-result').textContent = text;
  showPosition();
}

function gameTurn() {
  const game = state.record.game;
  const over = outcome(game);
  if (over) return endGame(over.text, over.result);
  if (colourName(game.turn()) === state.play.user) return;
  const level = $('level').value;
  const play = state.play;
  state.engine.search({
    commands: [`setoption name UCI_LimitStrength value ${level !== 'full'}`,
      ...(level !== 'full' ? [`setoption name UCI_Elo value ${level}`] : []),
      'setoption name MultiPV value 1', ...engineOptions(), positionCommand()],
    go: `go wtime ${Math.round(remaining('white'))} btime ${Math.round(remaining('black'))} winc ${play.increment} binc ${play.increment}`,
    onBestMove: (uci) => {
      if (play !== state.play || play.over) return;
      if (!state.record.play({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] })) {
        return endGame(`The engine sent an illegal move ${uci}`, '*');
      }
      finishTurn(opposite(play.user));
      positionChanged();
    },
    onRefused: (reason) => endGame(`The engine will not play from this position: ${reason}.`, '*'),
  });
}

function today() {
  const now = new Date();
  return `${now.getFullYear()}.${String(now.getMonth() + 1).padStart(2, '0')}.${String(now.getDate()).padStart(2, '0')}`;
}

// A game from the start, or from the position shown when the user asks.
function newGame() {
  state.engine?.stop();
  clearAnalysis('');
  const [base, increment] = $('clock').value.split('+').map(Number);
  const user = $('colour').value;
  const engineName = `Tessaryn (${$('level').selectedOptions[0].text})`;
  state.record = new GameRecord($('from-position').checked ? state.record.game.fen() : START_FEN, {
    Event: 'Game against Tessaryn', Date: today(),
    White: user === 'white' ? 'You' : engineName, Black: user === 'black' ? 'You' : engineName, Result: '*',
  });
  state.play = { user, clock: { white: base * 1000, black: base * 1000 }, increment: increment * 1000,
    turnStart: performance.now(), started: false, over: false };
  $('game-result').textContent = '';
  board.set({ orientation: user });
  showOrientation();
  positionChanged();
}

// In a game: the user's last move and the engine's reply to it, if made.
function takeBackInGame() {
  const { record, play } = state;
  if (play.over) return;
  const userTurn = colourName(record.game.turn()) === play.user;
  const plies = userTurn ? 2 : 1;
  const userMoveAt = record.moves.length - plies;
  if (userMoveAt < 0) return;  // the user has not moved yet
  state.engine.stop();
  record.truncate(userMoveAt);
  play.turnStart = performance.now();
  positionChanged();
}

// ---- modes, navigation, FEN and PGN ----------------------------------------------

function setMode(mode) {
  state.mode = mode;
  $('mode-analysis').classList.toggle('active', mode === 'analysis');
  $('mode-play').classList.toggle('active', mode === 'play');
  $('analysis-panel').hidden = mode !== 'analysis';
  $('play-panel').hidden = mode !== 'play';
  $('eval-bar').style.visibility = mode === 'analysis' ? 'visible' : 'hidden';
  for (const id of ['clock-top', 'clock-bottom']) $(id).hidden = mode !== 'play';
  if (mode === 'play') newGame();
  else {
    if (state.play) state.play.over = true;
    positionChanged();
  }
}

// The evaluation bar keeps White's part on White's side of the board.
function showOrientation() {
  $('eval-bar').classList.toggle('flipped', board.state.orientation === 'black');
  showClocks();
}

// Stepping through the game; in a game only once it is over.
function goTo(ply) {
  if (state.mode === 'play' && state.play && !state.play.over) return;
  if (ply === state.record.ply || ply < 0 || ply > state.record.moves.length) return;
  state.record.goTo(ply);
  positionChanged();
}

function loadGame(make, what) {
  let chess;
  try {
    chess = make();
  } catch (error) {
    $('message').textContent = `Not a valid ${what}: ${error.message}`;
    return;
  }
  $('message').textContent = '';
  if (state.mode === 'play') setMode('analysis');  // a loaded position is studied, not played from
  state.record = GameRecord.fromChess(chess);
  positionChanged();
}

function loadPgn() {
  const text = $('pgn').value;
  loadGame(() => {
    const chess = new Chess();
    chess.loadPgn(text);
    return chess;
  }, 'PGN');
  const variations = countVariations(text);
  if (variations && !$('message').textContent) {
    $('message').textContent = `${variations} variation${variations > 1 ? 's were' : ' was'} left out: the page keeps the main line only.`;
  }
}

const KEYS = { ArrowLeft: (ply) => ply - 1, ArrowRight: (ply) => ply + 1, Home: () => 0, End: (_, last) => last };

function wire() {
  $('mode-analysis').onclick = () => setMode('analysis');
  $('mode-play').onclick = () => setMode('play');
  $('new-game').onclick = newGame;
  $('resign').onclick = () => state.play && !state.play.over
    && endGame('You resigned', state.play.user === 'white' ? '0-1' : '1-0');
  $('undo').onclick = () => (state.mode === 'play' ? takeBackInGame() : goTo(state.record.ply - 1));
  $('first').onclick = () => goTo(0);
  $('back').onclick = () => goTo(state.record.ply - 1);
  $('forward').onclick = () => goTo(state.record.ply + 1);
  $('last').onclick = () => goTo(state.record.moves.length);
  $('moves').onclick = (event) => {
    const move = event.target.closest('.move');
    if (move) goTo(Number(move.dataset.ply));
  };
  document.addEventListener('keydown', (event) => {
    if (!KEYS[event.key] || event.target.closest('input, textarea, select') || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    goTo(KEYS[event.key](state.record.ply, state.record.moves.length));
  });
  $('flip').onclick = () => { board.toggleOrientation(); showOrientation(); };
  $('reset').onclick = () => loadGame(() => new Chess(), 'position');
  $('load-fen').onclick = () => loadGame(() => new Chess($('fen').value.trim()), 'FEN');
  $('load-pgn').onclick = loadPgn;
  $('copy-pgn').onclick = () => navigator.clipboard?.writeText(state.record.pgn());
  $('multipv').onchange = () => {
    $('lines').style.setProperty('--count', $('multipv').value);
    analyse();
  };
  for (const id of ['analyse', 'show-wdl', 'threads', 'hash']) $(id).onchange = () => state.mode === 'analysis' && analyse();
  for (const [value, label] of LEVELS) $('level').append(new Option(label, value));
  const cores = Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 16));
  for (let n = 1; n <= cores; n++) $('threads').append(new Option(String(n), String(n), false, n === Math.min(2, cores)));
  setInterval(showClocks, 100);
}

async function main() {
  wire();
  showPosition();
  const reason = await ensureIsolation();
  if (reason) {
    $('not-isolated').hidden = false;
    $('not-isolated').textContent = 'The engine cannot start: this page is not cross-origin isolated, so the browser '
      + `withholds the shared memory the engine's threads need. ${reason}`;
    $('engine-status').textContent = 'engine unavailable';
    return;
  }
  state.engine = new EngineClient({
    onReady: () => {
      $('engine-status').textContent = 'engine ready';
      document.body.dataset.engine = 'ready';
      positionChanged();
    },
    onError: (message) => {
      $('engine-status').textContent = `engine failed: ${message}`;
      console.error(`engine failed: ${message}`);
    },
    onBusy: (searching) => { document.body.dataset.searching = String(searching); },
  });
}

main();

// The page: a board, analysis with the engine's lines, and games against it.
import { Chessground } from './lib/chessground.min.js';
import { Chess } from './lib/chess.js';
import { EngineClient } from './engine-client.js';
import { ensureIsolation } from './isolation.js';

const LEVELS = [['full', 'Full strength'], ['2400', 'Elo 2400'], ['2100', 'Elo 2100'], ['1800', 'Elo 1800'],
  ['1500', 'Elo 1500'], ['1350', 'Elo 1350']];
const $ = (id) => document.getElementById(id);

const state = {
  mode: 'analysis',
  game: new Chess(),
  startFen: new Chess().fen(),
  engine: null,
  lines: [],
  play: null,  // { user, clock: {white, black} ms, increment, turnStart, over }
};

const board = Chessground($('board'), {
  movable: { free: false, showDests: true, events: { after: onUserMove } },
  premovable: { enabled: false },
  highlight: { lastMove: true, check: true },
});

function colourName(turn) { return turn === 'w' ? 'white' : 'black'; }

function legalDests(game) {
  const dests = new Map();
  for (const move of game.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}

function uciMoves(game) {
  return game.history({ verbose: true }).map((move) => move.from + move.to + (move.promotion || ''));
}

function positionCommand() {
  const moves = uciMoves(state.game);
  return `position fen ${state.startFen}${moves.length ? ' moves ' + moves.join(' ') : ''}`;
}

// The user may move in analysis, and in a game on the user's own turn.
function userMayMove() {
  if (state.game.isGameOver()) return undefined;
  if (state.mode === 'analysis') return colourName(state.game.turn());
  const play = state.play;
  return play && !play.over && colourName(state.game.turn()) === play.user ? play.user : undefined;
}

function showPosition() {
  const history = state.game.history({ verbose: true });
  const last = history[history.length - 1];
  board.set({
    fen: state.game.fen(),
    turnColor: colourName(state.game.turn()),
    check: state.game.inCheck(),
    lastMove: last ? [last.from, last.to] : undefined,
    movable: { color: userMayMove(), dests: legalDests(state.game) },
  });
  $('fen').value = state.game.fen();
  $('pgn').value = state.game.pgn();
  const moves = $('moves');
  moves.dataset.plies = String(history.length);
  moves.textContent = state.game.pgn({ newline: ' ' }).replace(/\[[^\]]*\]\s*/g, '') || '(no moves)';
}

function positionChanged() {
  showPosition();
  board.setAutoShapes([]);
  if (state.mode === 'analysis') analyse();
  else if (state.play && !state.play.over) gameTurn();
}

function onUserMove(from, to) {
  const piece = state.game.get(from);
  const promotion = piece && piece.type === 'p' && (to[1] === '8' || to[1] === '1') ? 'q' : undefined;
  try {
    state.game.move({ from, to, promotion });
  } catch {
    showPosition();
    return;
  }
  if (state.play && !state.play.over) finishTurn();
  positionChanged();
}

// ---- analysis --------------------------------------------------------------

function formatScore(score, whiteToMove) {
  const sign = whiteToMove ? 1 : -1;  // shown from White's side
  if (score.unit === 'mate') return `#${score.value * sign}`;
  const pawns = (score.value * sign) / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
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

function showEvaluation(score, whiteToMove) {
  const white = score.unit === 'mate' ? (score.value > 0) === whiteToMove ? 1 : -1
    : Math.tanh((whiteToMove ? score.value : -score.value) / 400);
  $('eval-fill').style.height = `${50 + 50 * white}%`;
  $('eval-text').textContent = formatScore(score, whiteToMove);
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
    item.append(`d${info.depth} `, sanLine(fen, info.pv));
    list.append(item);
  }
}

function analyse() {
  state.lines = [];
  $('lines').textContent = '';
  if (!state.engine) return;
  if (state.game.isGameOver()) {
    state.engine.stop();
    $('search-stats').textContent = 'game over';
    return;
  }
  const fen = state.game.fen();
  const whiteToMove = state.game.turn() === 'w';
  state.engine.search({
    commands: ['setoption name UCI_LimitStrength value false', `setoption name MultiPV value ${$('multipv').value}`,
      `setoption name UCI_ShowWDL value ${$('show-wdl').checked}`, `setoption name Threads value ${$('threads').value}`,
      positionCommand()],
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
  });
}

// ---- play --------------------------------------------------------------------

function formatClock(ms) {
  const seconds = Math.max(0, Math.ceil(ms / 100) / 10);
  const minutes = Math.floor(seconds / 60);
  const rest = seconds - minutes * 60;
  return `${minutes}:${rest < 10 ? '0' : ''}${rest.toFixed(seconds < 20 ? 1 : 0)}`;
}

function remaining(colour) {
  const play = state.play;
  const running = !play.over && colourName(state.game.turn()) === colour;
  return play.clock[colour] - (running ? performance.now() - play.turnStart : 0);
}

function showClocks() {
  const play = state.play;
  if (!play) return;
  const top = board.state.orientation === 'white' ? 'black' : 'white';
  for (const [id, colour] of [['clock-top', top], ['clock-bottom', top === 'white' ? 'black' : 'white']]) {
    $(id).textContent = formatClock(remaining(colour));
    $(id).classList.toggle('running', !play.over && colourName(state.game.turn()) === colour);
  }
  if (!play.over && remaining(colourName(state.game.turn())) <= 0) {
    endGame(`${colourName(state.game.turn()) === 'white' ? 'Black' : 'White'} wins on time`);
  }
}

// The side that moved: its clock stops and gains the increment.
function finishTurn() {
  const play = state.play;
  const mover = colourName(state.game.turn()) === 'white' ? 'black' : 'white';
  play.clock[mover] -= performance.now() - play.turnStart;
  play.clock[mover] += play.increment;
  play.turnStart = performance.now();
}

function endGame(text) {
  state.play.over = true;
  state.engine.stop();
  $('game-result').textContent = text;
  showPosition();
}

function gameTurn() {
  const game = state.game;
  if (game.isCheckmate()) return endGame(`${game.turn() === 'w' ? 'Black' : 'White'} wins by checkmate`);
  if (game.isDraw() || game.isStalemate()) return endGame('Draw');
  if (colourName(game.turn()) === state.play.user) return;
  const level = $('level').value;
  const play = state.play;
  state.engine.search({
    commands: [`setoption name UCI_LimitStrength value ${level !== 'full'}`,
      ...(level !== 'full' ? [`setoption name UCI_Elo value ${level}`] : []),
      'setoption name MultiPV value 1', `setoption name Threads value ${$('threads').value}`, positionCommand()],
    go: `go wtime ${Math.round(remaining('white'))} btime ${Math.round(remaining('black'))} winc ${play.increment} binc ${play.increment}`,
    onBestMove: (uci) => {
      if (play !== state.play || play.over) return;
      try {
        game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
      } catch {
        return endGame(`the engine sent an illegal move ${uci}`);
      }
      finishTurn();
      positionChanged();
    },
  });
}

function newGame() {
  const [base, increment] = $('clock').value.split('+').map(Number);
  state.game = new Chess();
  state.startFen = state.game.fen();
  state.play = { user: $('colour').value, clock: { white: base * 1000, black: base * 1000 }, increment: increment * 1000,
    turnStart: performance.now(), over: false };
  const engineName = `Tessaryn (${$('level').selectedOptions[0].text})`;
  state.game.header('White', state.play.user === 'white' ? 'You' : engineName,
    'Black', state.play.user === 'black' ? 'You' : engineName);
  $('game-result').textContent = '';
  board.set({ orientation: state.play.user });
  positionChanged();
}

// ---- modes, FEN and PGN --------------------------------------------------------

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

function loadGame(make, what) {
  let game;
  try {
    game = make();
  } catch (error) {
    $('message').textContent = `Not a valid ${what}: ${error.message}`;
    return;
  }
  $('message').textContent = '';
  if (state.mode === 'play') setMode('analysis');  // a loaded position is studied, not played from
  state.game = game;
  const setup = (game.getHeaders ? game.getHeaders() : game.header()).FEN;
  state.startFen = setup || new Chess().fen();
  if (!setup && game.history().length === 0) state.startFen = game.fen();
  positionChanged();
}

function wire() {
  $('mode-analysis').onclick = () => setMode('analysis');
  $('mode-play').onclick = () => setMode('play');
  $('new-game').onclick = newGame;
  $('resign').onclick = () => state.play && !state.play.over && endGame('You resigned');
  $('undo').onclick = () => {
    if (state.mode === 'play') return;
    state.game.undo();
    positionChanged();
  };
  $('flip').onclick = () => { board.toggleOrientation(); showClocks(); };
  $('reset').onclick = () => loadGame(() => new Chess(), 'position');
  $('load-fen').onclick = () => loadGame(() => new Chess($('fen').value.trim()), 'FEN');
  $('load-pgn').onclick = () => loadGame(() => {
    const game = new Chess();
    game.loadPgn($('pgn').value);
    return game;
  }, 'PGN');
  $('copy-pgn').onclick = () => navigator.clipboard?.writeText(state.game.pgn());
  for (const id of ['multipv', 'show-wdl', 'threads']) $(id).onchange = () => state.mode === 'analysis' && analyse();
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
  });
}

main();

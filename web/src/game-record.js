// The game on the page: a start position, the main line of moves played
// from it, and which of its positions is shown. Stepping back keeps the
// moves after the shown position; a different move there replaces them.
import { Chess } from './lib/chess.js';

export const START_FEN = new Chess().fen();

// A finished game's result and its reason; null while it goes on.
export function outcome(game) {
  if (game.isCheckmate()) {
    return game.turn() === 'w' ? { result: '0-1', text: 'Black wins by checkmate' }
      : { result: '1-0', text: 'White wins by checkmate' };
  }
  const draw = game.isStalemate() ? 'stalemate' : game.isInsufficientMaterial() ? 'insufficient material'
    : game.isThreefoldRepetition() ? 'threefold repetition' : game.isDrawByFiftyMoves() ? 'the fifty-move rule' : null;
  return draw ? { result: '1/2-1/2', text: `Draw by ${draw}` } : null;
}

// How many variations (bracketed side lines) a PGN's moves hold at the top
// level; chess.js keeps only the main line.
export function countVariations(pgn) {
  const moves = pgn.replace(/\{[^}]*\}/g, ' ').replace(/;[^\n]*/g, ' ').replace(/^\s*\[[^\]]*\]\s*$/gm, ' ');
  let depth = 0, count = 0;
  for (const character of moves) {
    if (character === '(' && depth++ === 0) count++;
    else if (character === ')' && depth > 0) depth--;
  }
  return count;
}

export class GameRecord {
  constructor(startFen = START_FEN, headers = {}) {
    this.startFen = startFen;
    this.headers = { ...headers };
    this.moves = [];  // the main line, as chess.js's verbose moves
    this.ply = 0;     // the position shown is the one after this many moves
    this.game = new Chess(startFen);  // the shown position, its history replayed
  }

  // The main line of a game chess.js has loaded (a PGN or a FEN), shown at its end.
  static fromChess(chess) {
    const headers = chess.getHeaders();  // FEN is there for any other start than the usual one
    const record = new GameRecord(headers.FEN || START_FEN, headers);
    record.moves = chess.history({ verbose: true });
    record.goTo(record.moves.length);
    return record;
  }

  atEnd() { return this.ply === this.moves.length; }

  goTo(ply) {
    this.ply = Math.max(0, Math.min(ply, this.moves.length));
    this.game = new Chess(this.startFen);
    for (const move of this.moves.slice(0, this.ply)) this.game.move(move.san);
  }

  // Plays { from, to, promotion } in the shown position: the main line's
  // next move is followed, any other move replaces the rest of the line.
  // Returns the move, or null when it is not legal.
  play(request) {
    let move;
    try {
      move = this.game.move(request);
    } catch {
      return null;
    }
    const next = this.moves[this.ply];
    if (!next || next.san !== move.san) this.moves.splice(this.ply, this.moves.length, move);
    this.ply++;
    return move;
  }

  // Deletes the moves after the first `ply` and shows the position reached.
  truncate(ply) {
    this.moves.splice(ply);
    this.goTo(ply);
  }

  // The moves up to the shown position, as UCI spells them.
  uciMoves() {
    return this.moves.slice(0, this.ply).map((move) => move.from + move.to + (move.promotion || ''));
  }

  // The whole main line as PGN, whatever position is shown.
  pgn() {
    const whole = new Chess(this.startFen);
    for (const move of this.moves) whole.move(move.san);
    for (const [key, value] of Object.entries(this.headers)) {
      if (key !== 'SetUp' && key !== 'FEN') whole.setHeader(key, value);
    }
    return whole.pgn();
  }
}

/*
 * Generates moves for the side to move, checks single moves against the same rules, and counts
 * move trees. Two generators divide the work: one gives captures, en passant and promotions, the
 * other the remaining moves and castling. Both append to the caller's array and return how many
 * they wrote. Their moves may still leave the own king attacked; genAllLegalMoves and perft settle
 * that by applying each move, asking moveWasLegal and reverting. moveIsPseudoLegal repeats the
 * movement rules for one move without generating a list, so a rule changed in one place must be
 * changed in the other.
 */
#include "movegen/movegen.h"

#include <cassert>

#include "bitboards/attacks.h"
#include "bitboards/bits.h"
#include "bitboards/masks.h"
#include "board/board.h"
#include "board/makemove.h"

// Appends a move for each destination; delta recovers the origin square.
static Move* addPawnMoves(Move* moves, Bitboard targets, int delta, int flags) {
    // Target 28 with delta 8 comes from square 20, and with delta 16, a double step, from square
    // 12.
    while (targets) {
        int to = poplsb(&targets);
        *moves++ = makeMove(to - delta, to, flags);
    }
    return moves;
}

// Each target takes four slots in the list, the queen first.
static Move* addPromotions(Move* moves, Bitboard targets, int delta) {
    while (targets) {
        int to = poplsb(&targets);
        *moves++ = makeMove(to - delta, to, PROMOTION_MOVE | PROMOTE_TO_QUEEN);
        *moves++ = makeMove(to - delta, to, PROMOTION_MOVE | PROMOTE_TO_ROOK);
        *moves++ = makeMove(to - delta, to, PROMOTION_MOVE | PROMOTE_TO_BISHOP);
        *moves++ = makeMove(to - delta, to, PROMOTION_MOVE | PROMOTE_TO_KNIGHT);
    }
    return moves;
}

// Like the other helpers it returns the advanced end of the list; a caller that drops the result
// would have its next moves overwrite these.
static Move* addFromSquare(Move* moves, int from, Bitboard targets) {
    while (targets) *moves++ = makeMove(from, poplsb(&targets), NORMAL_MOVE);
    return moves;
}

// Knights, then bishops and queens, then rooks and queens, then nothing else.
static Move* addPieceMoves(Move* moves, const Board* board, Bitboard targets) {
    const Bitboard us = board->colours[board->turn];
    const Bitboard occupied = occupiedSquares(board);
    for (Bitboard b = us & board->pieces[KNIGHT]; b;) {
        int sq = poplsb(&b);
        moves = addFromSquare(moves, sq, knightAttacks(sq) & targets);
    }
    // Queens are visited here and again with the rooks. The diagonal and straight targets never
    // overlap, so no move appears twice.
    for (Bitboard b = us & (board->pieces[BISHOP] | board->pieces[QUEEN]); b;) {
        int sq = poplsb(&b);
        moves = addFromSquare(moves, sq, bishopAttacks(sq, occupied) & targets);
    }
    for (Bitboard b = us & (board->pieces[ROOK] | board->pieces[QUEEN]); b;) {
        int sq = poplsb(&b);
        moves = addFromSquare(moves, sq, rookAttacks(sq, occupied) & targets);
    }
    return moves;
}

int genAllNoisyMoves(const Board* board, Move* moves) {
    Move* const start = moves;
    const int turn = board->turn;
    const Bitboard us = board->colours[turn], them = board->colours[!turn];
    const Bitboard occupied = us | them;
    const int king = kingSquare(board, turn);

    // In double check only the king can move: capturing or blocking one attacker leaves the other.
    if (several(board->kingAttackers)) return int(addFromSquare(moves, king, kingAttacks(king) & them) - start);

    // In single check a capture by another piece has to take the attacker. The king's own captures
    // below still use them, since it may also escape by taking a different piece.
    const Bitboard targets = board->kingAttackers ? board->kingAttackers : them;
    const Bitboard pawns = us & board->pieces[PAWN];
    const Bitboard promotionRanks = Ranks[0] | Ranks[7];
    const int forward = turn == WHITE ? 8 : -8, left = turn == WHITE ? 7 : -7, right = turn == WHITE ? 9 : -9;

    // The bits are the capturing pawns, not destinations. En passant ignores targets, because the
    // captured pawn does not stand on the arrival square.
    for (Bitboard b = pawnEnpassCaptures(pawns, board->epSquare, turn); b;)
        *moves++ = makeMove(poplsb(&b), board->epSquare, ENPASS_MOVE);

    moves = addPawnMoves(moves, pawnLeftAttacks(pawns, targets, turn) & ~promotionRanks, left, NORMAL_MOVE);
    moves = addPawnMoves(moves, pawnRightAttacks(pawns, targets, turn) & ~promotionRanks, right, NORMAL_MOVE);
    // Promotions are not narrowed to the attacker when in check; those that leave the king
    // attacked fall out in the later legality test.
    moves = addPromotions(moves, pawnAdvance(pawns, occupied, turn) & promotionRanks, forward);
    moves = addPromotions(moves, pawnLeftAttacks(pawns, them, turn) & promotionRanks, left);
    moves = addPromotions(moves, pawnRightAttacks(pawns, them, turn) & promotionRanks, right);

    moves = addPieceMoves(moves, board, targets);
    moves = addFromSquare(moves, king, kingAttacks(king) & them);
    return int(moves - start);
}

// Squares between king and its castling targets must be free and unattacked.
static bool castleIsBlocked(const Board* board, int king, int rook) {
    const int kingTo = castleKingTo(king, rook), rookTo = castleRookTo(king, rook);
    // King and rook are taken out of the occupancy because either may stand on the other's path,
    // above all in Chess960. The exclusive or removes them only if both squares are occupied.
    const Bitboard blockers = occupiedSquares(board) ^ bit(king) ^ bit(rook);
    const Bitboard path = bit(rookTo) | bitsBetweenMasks(rook, rookTo) | bitsBetweenMasks(king, kingTo) | bit(kingTo);
    return (blockers & path) != 0;
}

// Tests only the squares the king passes over. Both callers refuse castling while in check, and
// the arrival square is left to the test after the move is applied.
static bool castlePathIsAttacked(const Board* board, int king, int rook) {
    for (Bitboard between = bitsBetweenMasks(king, castleKingTo(king, rook)); between;)
        if (squareIsAttacked(board, board->turn, poplsb(&between))) return true;
    return false;
}

int genAllQuietMoves(const Board* board, Move* moves) {
    Move* const start = moves;
    const int turn = board->turn;
    const Bitboard us = board->colours[turn];
    const Bitboard occupied = occupiedSquares(board);
    const Bitboard empty = ~occupied;
    const Bitboard kings = us & board->pieces[KING];
    // getlsb needs a set bit, so a board without an own king yields no quiet moves.
    if (!kings) return 0;
    const int king = getlsb(kings);

    if (several(board->kingAttackers)) return int(addFromSquare(moves, king, kingAttacks(king) & empty) - start);

    // A quiet answer to a single check has to land between attacker and king. With a knight or an
    // adjacent attacker this set is empty and only king moves remain.
    const Bitboard targets = board->kingAttackers ? bitsBetweenMasks(king, getlsb(board->kingAttackers)) : empty;
    const Bitboard pawns = us & board->pieces[PAWN];
    const int forward = turn == WHITE ? 8 : -8;

    const Bitboard singles = pawnAdvance(pawns, occupied, turn) & ~(Ranks[0] | Ranks[7]);
    // Built from the singles before targets is applied: a pawn on 12 may block a check on 28
    // although 20 is no target. A single step that lands on this rank started from the pawn's home
    // rank.
    const Bitboard doubles = pawnAdvance(singles & Ranks[turn == WHITE ? 2 : 5], occupied, turn);
    moves = addPawnMoves(moves, singles & targets, forward, NORMAL_MOVE);
    moves = addPawnMoves(moves, doubles & targets, 2 * forward, NORMAL_MOVE);

    moves = addPieceMoves(moves, board, targets);
    moves = addFromSquare(moves, king, kingAttacks(king) & empty);

    // A castling move is written as the king moving to its own rook's square, which tells the two
    // sides apart wherever the rooks start.
    if (!board->kingAttackers)
        for (Bitboard rooks = board->castleRooks & us; rooks;) {
            int rook = poplsb(&rooks);
            if (castleIsBlocked(board, king, rook) || castlePathIsAttacked(board, king, rook)) continue;
            *moves++ = makeMove(king, rook, CASTLE_MOVE);
        }
    return int(moves - start);
}

int genAllLegalMoves(Board* board, Move* moves) {
    Move pseudo[MOVE_LIST_SIZE];
    int size = genAllNoisyMoves(board, pseudo);
    size += genAllQuietMoves(board, pseudo + size);
    // Reachable positions have at most 218 moves; the board reader refuses the rest.
    assert(size <= MOVE_LIST_SIZE);
    int legal = 0;
    UndoInfo undo;
    for (int i = 0; i < size; i++) {
        // moveWasLegal judges the board after the move, so each move is really played. Reverting
        // with the same move and undo record restores the board before the next one, and on return
        // it is as the caller left it.
        applyMove(board, pseudo[i], &undo);
        if (moveWasLegal(board)) moves[legal++] = pseudo[i];
        revertMove(board, pseudo[i], &undo);
    }
    return legal;
}

// Expects an own pawn on the origin square, which moveIsPseudoLegal has checked. It collects the
// squares the pawn can reach and then tests the destination.
static int pawnMoveIsPseudoLegal(const Board* board, Move move) {
    const int turn = board->turn, from = moveFrom(move), to = moveTo(move);
    if (moveType(move) == CASTLE_MOVE) return 0;
    if (moveType(move) == ENPASS_MOVE) return to == board->epSquare && testBit(pawnAttacks(turn, from), to);

    const Bitboard occupied = occupiedSquares(board);
    const Bitboard promotionRanks = Ranks[0] | Ranks[7];
    const int forward = turn == WHITE ? 8 : -8;
    Bitboard reachable = pawnAttacks(turn, from) & board->colours[!turn];
    // The double step is nested here because both squares ahead must be empty.
    if (!testBit(occupied, from + forward)) {
        reachable |= bit(from + forward);
        if (moveType(move) == NORMAL_MOVE && relativeRankOf(turn, from) == 1 && !testBit(occupied, from + 2 * forward))
            reachable |= bit(from + 2 * forward);
    }
    // A promotion must end on a back rank and a normal move must not, so a move with the wrong
    // type fails on either side.
    if (moveType(move) == PROMOTION_MOVE) return testBit(reachable & promotionRanks, to);
    return testBit(reachable & ~promotionRanks, to);
}

static int kingMoveIsPseudoLegal(const Board* board, Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    const Bitboard us = board->colours[board->turn];
    if (moveType(move) == NORMAL_MOVE) return testBit(kingAttacks(from) & ~us, to);
    if (moveType(move) != CASTLE_MOVE) return 0;

    const Bitboard rooks = board->castleRooks & us;
    if (!rooks || board->kingAttackers) return 0;
    for (Bitboard b = rooks; b;) {
        int rook = poplsb(&b);
        // Comparing the whole rebuilt move rejects stray bits as well as a destination that is not
        // a rook with castling rights.
        if (makeMove(from, rook, CASTLE_MOVE) != move) continue;
        return !castleIsBlocked(board, from, rook) && !castlePathIsAttacked(board, from, rook);
    }
    return 0;
}

// En passant lands on an empty square, so occupancy alone would miss it. Castling lands on the own
// rook and has to be excluded.
bool moveIsTactical(const Board* board, Move move) {
    return (move & ENPASS_MOVE) || (board->squares[moveTo(move)] != EMPTY && moveType(move) != CASTLE_MOVE);
}

int moveIsPseudoLegal(const Board* board, Move move) {
    if (move == MOVE_NONE || move == MOVE_NULL) return 0;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = board->squares[from];
    if (pieceColour(piece) != board->turn) return 0;

    const int type = pieceType(piece);
    // The bits from 14 up name the promotion piece and are not part of moveType; without this test
    // a normal move with leftovers there could pass the checks below.
    if ((move >> 14) && (!(move & CASTLE_MOVE) || type == KNIGHT)) return 0;

    const Bitboard us = board->colours[board->turn];
    const Bitboard occupied = occupiedSquares(board);
    switch (type) {
    case KNIGHT: return moveType(move) == NORMAL_MOVE && testBit(knightAttacks(from) & ~us, to);
    case BISHOP: return moveType(move) == NORMAL_MOVE && testBit(bishopAttacks(from, occupied) & ~us, to);
    case ROOK: return moveType(move) == NORMAL_MOVE && testBit(rookAttacks(from, occupied) & ~us, to);
    case QUEEN: return moveType(move) == NORMAL_MOVE && testBit(queenAttacks(from, occupied) & ~us, to);
    case PAWN: return pawnMoveIsPseudoLegal(board, move);
    default: return kingMoveIsPseudoLegal(board, move);
    }
}

void moveToString(Move move, char* text, bool chess960) {
    int from = moveFrom(move), to = moveTo(move);
    // King on 4 and rook on 7 give 6, so the text is e1g1; with chess960 set it stays e1h1, the
    // king taking its rook.
    if (moveType(move) == CASTLE_MOVE && !chess960) to = (from & ~7) + (from < to ? 6 : 2);
    text[0] = char('a' + fileOf(from));
    text[1] = char('1' + rankOf(from));
    text[2] = char('a' + fileOf(to));
    text[3] = char('1' + rankOf(to));
    text[4] = '\0';
    // An upper value of 0 picks 'n' and 3 picks 'q'. The letter and the new terminator use the
    // fifth and sixth characters.
    if (moveType(move) == PROMOTION_MOVE) text[4] = "pnbrqk"[(move >> 14) + 1], text[5] = '\0';
}

// Counts the legal move sequences of exactly depth moves: 20 at depth 1 from the usual starting
// position, 400 at depth 2. Once stop is set, branches return 0, so the total is then only
// partial.
uint64_t perft(Board* board, int depth, const std::atomic<int>* stop) {
    if (depth == 0) return 1;
    if (stop && stop->load(std::memory_order_relaxed)) return 0;
    Move moves[MOVE_LIST_SIZE];
    int size = genAllNoisyMoves(board, moves);
    size += genAllQuietMoves(board, moves + size);

    uint64_t found = 0;
    UndoInfo undo;
    for (int i = size - 1; i >= 0; i--) {
        applyMove(board, moves[i], &undo);
        // At depth 1 the legality test is enough and the extra call is saved.
        if (moveWasLegal(board)) found += depth == 1 ? 1 : perft(board, depth - 1, stop);
        revertMove(board, moves[i], &undo);
    }
    return found;
}

// counts[i] belongs to moves[i], and together they add up to perft at the same depth. Both arrays
// need room for every legal move, and depth must be at least 1 because perft receives one less and
// counts down to 0.
int perftSplit(Board* board, int depth, Move* moves, uint64_t* counts, const std::atomic<int>* stop) {
    int count = genAllLegalMoves(board, moves);
    UndoInfo undo;
    for (int i = 0; i < count; i++) {
        applyMove(board, moves[i], &undo);
        counts[i] = perft(board, depth - 1, stop);
        revertMove(board, moves[i], &undo);
    }
    return count;
}

/*
 * Plays moves on the board and takes them back. applyMove saves the fields that cannot be worked
 * out backwards, hands the pieces to the function for the move's type, then passes the turn and
 * finds the checkers. revertMove copies the saved fields back and only has to put the pieces where
 * they were. Moves must be undone in reverse order, as the history is used as a stack. Legality is
 * tested after the move is made, through moveWasLegal.
 */
#include "board/makemove.h"

#include <cstring>

#include "bitboards/masks.h"
#include "board/board.h"
#include "board/placement.h"

// The square of the pawn an en-passant capture to `to` takes.
static int enpassCaptureSquare(int to, int mover) { return to - 8 + (mover << 4); }

// Clears castling rights that a move touching from/to removes, with their keys.
static void updateCastleRights(Board* board, Bitboard mask) {
    // Only rights still held are counted as lost, so no key is toggled twice.
    Bitboard lost = board->castleRooks & ~mask;
    board->castleRooks &= mask;
    while (lost) board->hash ^= ZobristCastleKeys[poplsb(&lost)];
}

static void applyNormalMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = board->squares[from], captured = board->squares[to];
    const int mover = board->turn;

    board->halfMoveCounter = (captured == EMPTY && pieceType(piece) != PAWN) ? board->halfMoveCounter + 1 : 0;

    if (captured != EMPTY) removePiece<true>(board, captured, to);
    movePiece<true>(board, piece, from, to);
    undo->capturePiece = captured;

    // The from square covers a king or rook that leaves, the to square a rook captured at home.
    updateCastleRights(board, board->castleMasks[from] & board->castleMasks[to]);

    // Among pawn moves only a double step gives 16: 12 ^ 28 = 16, while the single step 12 ^ 20 is
    // 24.
    if (pieceType(piece) == PAWN && (to ^ from) == 16) {
        // The square is recorded only if an enemy pawn stands beside the landing square. Without
        // this, positions that differ in nothing but an unusable square would get different hashes
        // and repetitions would be missed.
        Bitboard enemyPawns = board->pieces[PAWN] & board->colours[!mover] & adjacentFilesMasks(fileOf(from)) &
                              Ranks[mover == WHITE ? 3 : 4];
        if (enemyPawns) {
            board->epSquare = mover == WHITE ? from + 8 : from - 8;
            board->hash ^= ZobristEnpassKeys[fileOf(from)];
        }
    }
}

// The rook leaves first: in Chess960 the king may land on its square.
static void applyCastleMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int king = makePiece(KING, board->turn), rook = makePiece(ROOK, board->turn);

    board->halfMoveCounter++;

    // A castling move is stored as the king going to its own rook's square, so to is where the
    // rook starts.
    removePiece<true>(board, rook, to);
    movePiece<true>(board, king, from, castleKingTo(from, to));
    putPiece<true>(board, rook, castleRookTo(from, to));
    undo->capturePiece = EMPTY;

    updateCastleRights(board, board->castleMasks[from]);
}

static void applyEnpassMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int mover = board->turn;
    const int enemyPawn = makePiece(PAWN, !mover);

    board->halfMoveCounter = 0;

    // The captured pawn stands behind the target square, so it is removed from there and not from
    // to.
    removePiece<true>(board, enemyPawn, enpassCaptureSquare(to, mover));
    movePiece<true>(board, makePiece(PAWN, mover), from, to);
    undo->capturePiece = enemyPawn;
}

static void applyPromotionMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int captured = board->squares[to];

    board->halfMoveCounter = 0;

    // captured may be EMPTY, and the removal is made regardless. With the pawn's removal and the
    // new piece's arrival, this makes up to three changes, the capacity of the list.
    removePiece<true>(board, captured, to);
    removePiece<true>(board, board->squares[from], from);
    putPiece<true>(board, movePromoPiece(move, board->turn), to);
    undo->capturePiece = captured;

    // The origin held a pawn, so its mask would remove nothing.
    updateCastleRights(board, board->castleMasks[to]);
}

void applyMove(Board* board, Move move, UndoInfo* undo) {
    static void (*const Appliers[4])(Board*, Move, UndoInfo*) = {applyNormalMove, applyCastleMove, applyEnpassMove,
                                                                 applyPromotionMove};

    undo->hash = board->hash;
    undo->pawnKingHash = board->pawnKingHash;
    undo->kingAttackers = board->kingAttackers;
    undo->castleRooks = board->castleRooks;
    undo->epSquare = board->epSquare;
    undo->halfMoveCounter = board->halfMoveCounter;
    undo->psqtmat = board->psqtmat;

    // The hash stored is that of the position before the move, so the newest entry always has the
    // other side to move.
    board->history[board->historyCount++] = board->hash;
    board->fullMoveCounter += board->turn == BLACK;
    board->changes.count = 0;

    // The old key must go before the applier runs, as a double step may add a new one.
    if (board->epSquare != NO_SQUARE) board->hash ^= ZobristEnpassKeys[fileOf(board->epSquare)];

    // The table order has to match the type bits of the move.
    Appliers[moveType(move) >> 12](board, move, undo);
    board->hash ^= ZobristTurnKey;

    // If the applier left the square alone, it is stale or already none. A new one cannot equal
    // the old, since the two lie on different ranks.
    if (board->epSquare == undo->epSquare) board->epSquare = NO_SQUARE;
    board->turn = !board->turn;
    // Must follow the turn change, because the king examined is that of the side to move.
    board->kingAttackers = attackersToKingSquare(board);
}

void revertMove(Board* board, Move move, const UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);

    board->hash = undo->hash;
    board->pawnKingHash = undo->pawnKingHash;
    board->kingAttackers = undo->kingAttackers;
    board->castleRooks = undo->castleRooks;
    board->epSquare = undo->epSquare;
    board->halfMoveCounter = undo->halfMoveCounter;
    board->psqtmat = undo->psqtmat;

    board->historyCount--;
    // Once the turn is back, mover is the side that made the move, which the piece codes below
    // depend on.
    board->turn = !board->turn;
    const int mover = board->turn;
    board->fullMoveCounter -= mover == BLACK;

    const int captured = undo->capturePiece;
    switch (moveType(move)) {
    case NORMAL_MOVE:
        // The false variants suffice because the hashes and psqtmat were restored above. The mover
        // leaves to before a captured piece returns there.
        movePiece<false>(board, board->squares[to], to, from);
        if (captured != EMPTY) putPiece<false>(board, captured, to);
        break;
    case CASTLE_MOVE: {
        const int king = makePiece(KING, mover), rook = makePiece(ROOK, mover);
        // The rook is lifted first, as it may stand on the king's original square in Chess960.
        removePiece<false>(board, rook, castleRookTo(from, to));
        movePiece<false>(board, king, castleKingTo(from, to), from);
        putPiece<false>(board, rook, to);
        break;
    }
    case ENPASS_MOVE:
        movePiece<false>(board, board->squares[to], to, from);
        putPiece<false>(board, captured, enpassCaptureSquare(to, mover));
        break;
    default:
        removePiece<false>(board, board->squares[to], to);
        putPiece<false>(board, captured, to);
        putPiece<false>(board, makePiece(PAWN, mover), from);
        break;
    }
}

bool moveWasLegal(const Board* board) {
    // The turn has already passed, so the side that moved is the one not to move.
    const int mover = !board->turn;
    return !squareIsAttacked(board, mover, kingSquare(board, mover));
}

// Castling rights, material and the pawn-king key are untouched by a pass;
// kingAttackers stays zero because no null move is made in check.
void applyNullMove(Board* board, UndoInfo* undo) {
    // Only these three fields are saved, so the undo record fits revertNullMove and not
    // revertMove.
    undo->hash = board->hash;
    undo->epSquare = board->epSquare;
    undo->halfMoveCounter = board->halfMoveCounter;

    board->halfMoveCounter++;
    board->turn = !board->turn;
    board->changes.count = 0;
    board->history[board->historyCount++] = board->hash;
    board->hash ^= ZobristTurnKey;
    if (board->epSquare != NO_SQUARE) {
        board->hash ^= ZobristEnpassKeys[fileOf(board->epSquare)];
        board->epSquare = NO_SQUARE;
    }
}

void revertNullMove(Board* board, const UndoInfo* undo) {
    board->hash = undo->hash;
    board->epSquare = undo->epSquare;
    board->halfMoveCounter = undo->halfMoveCounter;
    board->historyCount--;
    board->turn = !board->turn;
}

// Older entries than this cannot matter, since the fifty-move rule draws first;
// compacting leaves room for a whole search line above them.
constexpr int KEPT_HISTORY = 128;
// At this count, the kept entries plus MAX_PLY more exactly fill the array.
constexpr int HISTORY_COMPACT_AT = HISTORY_SIZE - MAX_PLY - KEPT_HISTORY;

void applyGameMove(Board* board, Move move) {
    UndoInfo undo;
    applyMove(board, move, &undo);
    // No position before a capture or pawn move can appear again.
    if (board->halfMoveCounter == 0) board->historyCount = 0;
    if (board->historyCount <= HISTORY_COMPACT_AT) return;
    // The newest 128 entries slide to the front; memmove is used as the ranges may overlap.
    // Repetition tests count back from the end, so they are unaffected.
    std::memmove(board->history, board->history + board->historyCount - KEPT_HISTORY,
                 KEPT_HISTORY * sizeof board->history[0]);
    board->historyCount = KEPT_HISTORY;
}

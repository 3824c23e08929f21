#include "board/makemove.h"

#include <cstring>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "board/zobrist.h"
#include "eval/psqt.h"

// Clears castling rights that a move touching from/to removes, with their keys.
static void updateCastleRights(Board* board, Bitboard mask) {
    Bitboard lost = board->castleRooks & ~mask;
    board->castleRooks &= mask;
    while (lost) board->hash ^= ZobristCastleKeys[poplsb(&lost)];
}

static void applyNormalMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = board->squares[from], captured = board->squares[to];
    const int mover = board->turn;

    board->halfMoveCounter = (captured == EMPTY && pieceType(piece) != PAWN) ? board->halfMoveCounter + 1 : 0;

    board->pieces[pieceType(piece)] ^= bit(from) | bit(to);
    board->colours[mover] ^= bit(from) | bit(to);
    board->pieces[pieceType(captured)] ^= bit(to);
    board->colours[pieceColour(captured)] ^= bit(to);

    board->squares[from] = EMPTY;
    board->squares[to] = uint8_t(piece);
    undo->capturePiece = captured;

    updateCastleRights(board, board->castleMasks[from] & board->castleMasks[to]);

    board->psqtmat += PSQT[piece][to] - PSQT[piece][from] - PSQT[captured][to];
    board->hash ^= ZobristKeys[piece][from] ^ ZobristKeys[piece][to] ^ ZobristKeys[captured][to] ^ ZobristTurnKey;

    if (pieceType(piece) == PAWN || pieceType(piece) == KING)
        board->pawnKingHash ^= ZobristKeys[piece][from] ^ ZobristKeys[piece][to];
    if (pieceType(captured) == PAWN) board->pawnKingHash ^= ZobristKeys[captured][to];

    if (pieceType(piece) == PAWN && (to ^ from) == 16) {
        Bitboard enemyPawns = board->pieces[PAWN] & board->colours[!mover] & adjacentFilesMasks(fileOf(from))
                            & Ranks[mover == WHITE ? 3 : 4];
        if (enemyPawns) {
            board->epSquare = mover == WHITE ? from + 8 : from - 8;
            board->hash ^= ZobristEnpassKeys[fileOf(from)];
        }
    }
}

static void applyCastleMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int kingTo = castleKingTo(from, to), rookTo = castleRookTo(from, to);
    const int king = makePiece(KING, board->turn), rook = makePiece(ROOK, board->turn);

    board->halfMoveCounter++;

    board->pieces[KING] ^= bit(from) ^ bit(kingTo);
    board->pieces[ROOK] ^= bit(to) ^ bit(rookTo);
    board->colours[board->turn] ^= bit(from) ^ bit(kingTo) ^ bit(to) ^ bit(rookTo);

    board->squares[from] = board->squares[to] = EMPTY;
    board->squares[kingTo] = uint8_t(king);
    board->squares[rookTo] = uint8_t(rook);

    updateCastleRights(board, board->castleMasks[from]);

    board->psqtmat += PSQT[king][kingTo] + PSQT[rook][rookTo] - PSQT[king][from] - PSQT[rook][to];
    board->hash ^= ZobristKeys[king][from] ^ ZobristKeys[king][kingTo] ^ ZobristKeys[rook][to]
                 ^ ZobristKeys[rook][rookTo] ^ ZobristTurnKey;
    board->pawnKingHash ^= ZobristKeys[king][from] ^ ZobristKeys[king][kingTo];
    undo->capturePiece = EMPTY;
}

static void applyEnpassMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int mover = board->turn;
    const int captureSquare = to - 8 + (mover << 4);
    const int pawn = makePiece(PAWN, mover), enemyPawn = makePiece(PAWN, !mover);

    board->halfMoveCounter = 0;

    board->colours[mover] ^= bit(from) | bit(to);
    board->pieces[PAWN] ^= bit(from) | bit(to) | bit(captureSquare);
    board->colours[!mover] ^= bit(captureSquare);

    board->squares[from] = EMPTY;
    board->squares[to] = uint8_t(pawn);
    board->squares[captureSquare] = EMPTY;
    undo->capturePiece = enemyPawn;

    board->psqtmat += PSQT[pawn][to] - PSQT[pawn][from] - PSQT[enemyPawn][captureSquare];
    const uint64_t keys = ZobristKeys[pawn][from] ^ ZobristKeys[pawn][to] ^ ZobristKeys[enemyPawn][captureSquare];
    board->pawnKingHash ^= keys;
    board->hash ^= keys ^ ZobristTurnKey;
}

static void applyPromotionMove(Board* board, Move move, UndoInfo* undo) {
    const int from = moveFrom(move), to = moveTo(move);
    const int mover = board->turn;
    const int pawn = board->squares[from], captured = board->squares[to];
    const int promoted = movePromoPiece(move, mover);

    board->halfMoveCounter = 0;

    board->pieces[PAWN] ^= bit(from);
    board->pieces[pieceType(promoted)] ^= bit(to);
    board->colours[mover] ^= bit(from) | bit(to);
    board->pieces[pieceType(captured)] ^= bit(to);
    board->colours[pieceColour(captured)] ^= bit(to);

    board->squares[from] = EMPTY;
    board->squares[to] = uint8_t(promoted);
    undo->capturePiece = captured;

    updateCastleRights(board, board->castleMasks[to]);

    board->psqtmat += PSQT[promoted][to] - PSQT[pawn][from] - PSQT[captured][to];
    board->hash ^= ZobristKeys[pawn][from] ^ ZobristKeys[promoted][to] ^ ZobristKeys[captured][to] ^ ZobristTurnKey;
    board->pawnKingHash ^= ZobristKeys[pawn][from];
}

void applyMove(Board* board, Move move, UndoInfo* undo) {
    static void (*const Appliers[4])(Board*, Move, UndoInfo*) = {
        applyNormalMove, applyCastleMove, applyEnpassMove, applyPromotionMove};

    undo->hash = board->hash;
    undo->pawnKingHash = board->pawnKingHash;
    undo->kingAttackers = board->kingAttackers;
    undo->castleRooks = board->castleRooks;
    undo->epSquare = board->epSquare;
    undo->halfMoveCounter = board->halfMoveCounter;
    undo->psqtmat = board->psqtmat;

    board->history[board->historyCount++] = board->hash;
    board->fullMoveCounter += board->turn == BLACK;

    if (board->epSquare != NO_SQUARE) board->hash ^= ZobristEnpassKeys[fileOf(board->epSquare)];

    Appliers[moveType(move) >> 12](board, move, undo);

    if (board->epSquare == undo->epSquare) board->epSquare = NO_SQUARE;
    board->turn = !board->turn;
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
    board->turn = !board->turn;
    const int mover = board->turn;
    board->fullMoveCounter -= mover == BLACK;

    const int captured = undo->capturePiece;
    switch (moveType(move)) {
    case NORMAL_MOVE: {
        const int piece = board->squares[to];
        board->pieces[pieceType(piece)] ^= bit(from) | bit(to);
        board->colours[mover] ^= bit(from) | bit(to);
        board->pieces[pieceType(captured)] ^= bit(to);
        board->colours[pieceColour(captured)] ^= bit(to);
        board->squares[from] = uint8_t(piece);
        board->squares[to] = uint8_t(captured);
        break;
    }
    case CASTLE_MOVE: {
        const int kingTo = castleKingTo(from, to), rookTo = castleRookTo(from, to);
        board->pieces[KING] ^= bit(from) ^ bit(kingTo);
        board->pieces[ROOK] ^= bit(to) ^ bit(rookTo);
        board->colours[mover] ^= bit(from) ^ bit(kingTo) ^ bit(to) ^ bit(rookTo);
        board->squares[kingTo] = board->squares[rookTo] = EMPTY;
        board->squares[from] = uint8_t(makePiece(KING, mover));
        board->squares[to] = uint8_t(makePiece(ROOK, mover));
        break;
    }
    case ENPASS_MOVE: {
        const int captureSquare = to - 8 + (mover << 4);
        board->pieces[PAWN] ^= bit(from) | bit(to) | bit(captureSquare);
        board->colours[mover] ^= bit(from) | bit(to);
        board->colours[!mover] ^= bit(captureSquare);
        board->squares[from] = board->squares[to];
        board->squares[to] = EMPTY;
        board->squares[captureSquare] = uint8_t(captured);
        break;
    }
    default: {
        const int promoted = movePromoType(move);
        board->pieces[PAWN] ^= bit(from);
        board->pieces[promoted] ^= bit(to);
        board->colours[mover] ^= bit(from) | bit(to);
        board->pieces[pieceType(captured)] ^= bit(to);
        board->colours[pieceColour(captured)] ^= bit(to);
        board->squares[from] = uint8_t(makePiece(PAWN, mover));
        board->squares[to] = uint8_t(captured);
        break;
    }
    }
}

bool moveWasLegal(const Board* board) {
    const int mover = !board->turn;
    return !squareIsAttacked(board, mover, kingSquare(board, mover));
}

// Older entries than this cannot matter, since the fifty-move rule draws first.
constexpr int KEPT_HISTORY = 128;
constexpr int HISTORY_COMPACT_AT = HISTORY_SIZE - MAX_PLY - KEPT_HISTORY;

void compactHistory(Board* board) {
    if (board->historyCount <= HISTORY_COMPACT_AT) return;
    std::memmove(board->history, board->history + board->historyCount - KEPT_HISTORY,
                 KEPT_HISTORY * sizeof board->history[0]);
    board->historyCount = KEPT_HISTORY;
}

/*
 * Turns packed records into the trainer's positions and decides which records training skips.
 * Conversion restates score and result from the side to move's view. The filter tests the cheap
 * fields first and unpacks the record onto a board only for the check test. No function keeps
 * state between calls.
 */
#include "train/trainer/positions.h"

#include <cstdlib>

namespace {

// Square contents: -1 empty, else colour * 8 + type with castling rooks as rooks.
void boardOf(const TrainingRecord& r, int board[64]) {
    for (int sq = 0; sq < 64; sq++) board[sq] = -1;
    int squares[32], nibbles[32];
    const int count = recordPieceList(r, squares, nibbles);
    // A castling rook keeps its colour bit (8) and takes the plain rook type, so attack tests need
    // not know about castling rights.
    for (int i = 0; i < count; i++)
        board[squares[i]] = (nibbles[i] & 7) == RECORD_CASTLE_ROOK ? (nibbles[i] & 8) | ROOK : nibbles[i];
}

// Off the board gives -2 and an empty square -1, so a ray walks on over empty squares but stops at
// the edge.
int pieceAt(const int board[64], int file, int rank) {
    return file < 0 || file > 7 || rank < 0 || rank > 7 ? -2 : board[8 * rank + file];
}

// Equal square fields mean a move that goes nowhere, which stands for no move; 0 is one such
// value.
bool noMove(const TrainingRecord& r) { return (r.move & 63) == ((r.move >> 6) & 63); }

}  // namespace

TrainPosition positionFromRecord(const TrainingRecord& r) {
    TrainPosition p;
    int squares[32], nibbles[32];
    p.count = uint8_t(recordPieceList(r, squares, nibbles));
    for (int i = 0; i < p.count; i++) {
        const int type = nibbles[i] & 7;
        const int pieceType = type == RECORD_CASTLE_ROOK ? ROOK : type;
        p.pieces[i] = uint8_t(makePiece(pieceType, nibbles[i] >> 3));
        p.squares[i] = uint8_t(squares[i]);
    }
    p.sideToMove = uint8_t(recordSideToMove(r));
    // Negating -32768 gives 32768, which does not fit in int16, so that one score becomes 32767.
    p.score = int16_t(p.sideToMove ? (r.score == INT16_MIN ? INT16_MAX : -r.score) : r.score);
    // The stored result counts half points for White: 2 becomes 1.0, or 0.0 when Black is to move.
    const float whiteResult = float(recordResult(r)) / 2.0f;
    p.result = p.sideToMove ? 1.0f - whiteResult : whiteResult;
    return p;
}

bool recordSideToMoveInCheck(const TrainingRecord& r) {
    int board[64];
    boardOf(r, board);
    const int us = recordSideToMove(r), them = 1 - us;
    int king = 0;
    while (king < 64 && board[king] != us * 8 + KING) king++;
    // Without a king there is nothing to attack, so the record counts as not in check.
    if (king == 64) return false;
    const int file = king % 8, rank = king / 8;
    auto enemy = [&](int f, int rk, int type) { return pieceAt(board, f, rk) == them * 8 + type; };

    // For a white king on e1 (file 4, rank 0) this looks at d2 and f2.
    const int forward = us == 0 ? 1 : -1;  // enemy pawns attack from the squares ahead of the king
    if (enemy(file - 1, rank + forward, PAWN) || enemy(file + 1, rank + forward, PAWN)) return true;
    static const int Knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& d : Knight)
        if (enemy(file + d[0], rank + d[1], KNIGHT)) return true;
    static const int Rays[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // The first four rays are straight and pair with rooks, the last four diagonal and pair with
    // bishops; queens count on all eight, an enemy king only one step away.
    for (int ray = 0; ray < 8; ray++) {
        const int slider = ray < 4 ? ROOK : BISHOP;
        for (int step = 1;; step++) {
            const int piece = pieceAt(board, file + step * Rays[ray][0], rank + step * Rays[ray][1]);
            if (piece == -1) continue;
            if (piece == them * 8 + slider || piece == them * 8 + QUEEN || (step == 1 && piece == them * 8 + KING))
                return true;
            break;  // the edge or a blocker
        }
    }
    return false;
}

int recordPly(const TrainingRecord& r) {
    // A move number of 0 is taken as 1. Move 3 with Black to move gives 2 * 2 + 1 = 5.
    const int move = r.fullMoves > 0 ? r.fullMoves : 1;
    return 2 * (move - 1) + recordSideToMove(r);
}

FilterVerdict filterRecord(const TrainingRecord& r, const TrainFilters& f) {
    // The first filter that matches names the verdict, so a record dropped for several reasons is
    // counted under one.
    if (f.skipPlies > 0 && recordPly(r) < f.skipPlies) return FILTER_PLY;
    if (f.maxScore > 0 && std::abs(int(r.score)) > f.maxScore) return FILTER_SCORE;
    if (f.skipTactical && !noMove(r) && (recordMoveIsCapture(r) || recordMoveIsPromotion(r))) return FILTER_TACTICAL;
    if (f.skipInCheck && recordSideToMoveInCheck(r)) return FILTER_IN_CHECK;
    return FILTER_KEEP;
}

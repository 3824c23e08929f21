#pragma once
// Pseudo-legal generators for noisy and quiet moves, legal move lists, the
// pseudo-legality test for moves taken from elsewhere, perft, and a move's
// UCI text.
#include <atomic>

#include "board/board.h"
#include "core/move.h"

int genAllNoisyMoves(const Board* board, Move* moves);
int genAllQuietMoves(const Board* board, Move* moves);
int genAllLegalMoves(Board* board, Move* moves);
int moveIsPseudoLegal(const Board* board, Move move);
// A capture, an en-passant capture or a promotion.
bool moveIsTactical(const Board* board, Move move);

// Writes the UCI text of move into text (at least 6 characters).
void moveToString(Move move, char* text, bool chess960);

// Leaves of the legal move tree of the given depth; 1 for depth 0. When stop
// is given and becomes set, returns early with a partial count.
uint64_t perft(Board* board, int depth, const std::atomic<int>* stop = nullptr);
// Perft split by root move, for depth 1 and more: writes each legal move and
// the leaves below it (their sum is perft's count); returns the move count.
int perftSplit(Board* board, int depth, Move* moves, uint64_t* counts, const std::atomic<int>* stop = nullptr);

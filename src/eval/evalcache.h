#pragma once
// Per-thread caches of whole evaluations and of the pawn and king terms.
#include "core/types.h"
#include "eval/score.h"

constexpr int EVAL_CACHE_SIZE = 65536;
constexpr int PAWN_KING_CACHE_SIZE = 65536;

// Upper 48 bits: the position key; lower 16 bits: White's evaluation.
using EvalCacheEntry = uint64_t;

struct PawnKingEntry {
    uint64_t key;
    Bitboard passers;
    PackedScore score;
    PackedScore safetyWhite;
    PackedScore safetyBlack;
};

struct Board;
struct EvalState;

// Evaluation cache: one entry per position, shared by both sides to move.
// eval is White's view before the tempo bonus, kept in 16 bits.
bool getCachedEvaluation(const EvalState* state, const Board* board, int* eval);
void storeCachedEvaluation(EvalState* state, const Board* board, int eval);

// Pawn-king cache: nullptr when the board's pawns and kings are not stored.
const PawnKingEntry* getCachedPawnKingEval(const EvalState* state, const Board* board);
void storeCachedPawnKingEval(EvalState* state, const PawnKingEntry* entry);

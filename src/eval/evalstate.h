#pragma once
// What the evaluation keeps from one position to the next in one search
// thread: the network's accumulators by height and their cache by king
// position, the caches of whole evaluations and of the pawn and king terms,
// and the contempt they include.
#include "core/types.h"
#include "eval/score.h"
#include "nnue/stack.h"

// Per-thread caches of whole evaluations and of the pawn and king terms.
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

struct EvalState {
    NnueStackEntry nnueStack[MAX_PLY + 1];
    NnueAccumulatorCache nnueCache;
    EvalCacheEntry evalCache[EVAL_CACHE_SIZE];
    PawnKingEntry pawnKingCache[PAWN_KING_CACHE_SIZE];
    PackedScore contempt;  // from White's view
};

// Readies state for a search from board at height 0 with the given contempt.
// The cached evaluations include the contempt, so another one empties them;
// the accumulator cache starts afresh, as the network may have changed.
void beginEvaluations(EvalState* state, PackedScore contempt);

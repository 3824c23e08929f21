#pragma once
// Per-thread caches of whole evaluations and of the pawn and king terms.
#include "board/types.h"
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

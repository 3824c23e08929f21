#pragma once
// The prober's own move generator and move maker on TbPosition.
#include "tablebases/tbtypes.h"

TbMove* brontel_gen_captures(const TbPosition* pos, TbMove* moves);
TbMove* brontel_gen_moves(const TbPosition* pos, TbMove* moves);
// Fills next in every case; returns false when the move leaves the mover in check.
bool brontel_do_move(TbPosition* next, const TbPosition* pos, TbMove move);
bool brontel_is_check(const TbPosition* pos);
uint64_t brontel_calc_key(const TbPosition* pos, bool swapColours);

// Predicates of the probes.
bool tbIsCapture(const TbPosition* pos, TbMove move);
bool tbIsPawnMove(const TbPosition* pos, TbMove move);
bool tbIsEnPassant(const TbPosition* pos, TbMove move);
bool tbIsMate(const TbPosition* pos);
// Keeps the legal moves of [moves, end) and returns the new end.
TbMove* tbFilterLegal(const TbPosition* pos, TbMove* moves, TbMove* end);

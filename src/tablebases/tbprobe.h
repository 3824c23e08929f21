#pragma once
// WDL and DTZ probes of any position of registered material, completing
// the tables with captures, en passant and zeroing moves.
#include "tablebases/tbtypes.h"

constexpr unsigned TB_RESULT_FAILED = 0xFFFFFFFFu;
// WDL codes: the WDL value (side to move's view) plus 2.
constexpr unsigned TB_LOSS = 0, TB_BLESSED_LOSS = 1, TB_DRAW = 2, TB_CURSED_WIN = 3, TB_WIN = 4;

// Root result words: WDL code, destination, origin, promotion, en passant, DTZ.
constexpr unsigned tbResultWdl(unsigned r) { return r & 0xF; }
constexpr unsigned tbResultTo(unsigned r) { return (r >> 4) & 0x3F; }
constexpr unsigned tbResultFrom(unsigned r) { return (r >> 10) & 0x3F; }
constexpr unsigned tbResultPromotion(unsigned r) { return (r >> 16) & 0x7; }
constexpr unsigned tbResultEnPassant(unsigned r) { return (r >> 19) & 0x1; }
constexpr unsigned tbResultDtz(unsigned r) { return (r >> 20) & 0xFFF; }

extern const int WdlToDtz[5];

int probe_ab(const TbPosition* pos, int alpha, int beta, int* success);
int probe_wdl(const TbPosition* pos, int* success);
int probe_dtz(const TbPosition* pos, int* success);
// WDL code 0..4, or TB_RESULT_FAILED.
unsigned tb_probe_wdl(const TbPosition* pos);
// Ranks every root move into results (ended by TB_RESULT_FAILED); returns
// the chosen move's word or TB_RESULT_FAILED. results holds TB_MOVE_LIST + 1.
unsigned tb_probe_root(const TbPosition* pos, unsigned* results);

#pragma once
// The single place where a position meets a table file.
#include "tablebases/tbtypes.h"

// kind TB_WDL (s = 0) or TB_DTZ (s = the position's WDL value). success is
// left alone on a result, set to 0 when no table answers and to -1 when the
// DTZ table stores only the other side to move.
int probe_table(const TbPosition* pos, int s, int* success, int kind);

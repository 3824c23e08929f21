#pragma once
// The table of calibrated levels, ordered by Elo; the first is
// STRENGTH_MIN_ELO and the last STRENGTH_MAX_ELO.
#include "search/strength.h"

extern const StrengthLevel StrengthLevels[];
extern const int StrengthLevelCount;

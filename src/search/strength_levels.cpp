// The calibrated levels, from weakest to strongest: fitted by matches
// against a reference engine at the same UCI_Elo. The top is full strength.
#include "search/strength_levels.h"

const StrengthLevel StrengthLevels[] = {
    {.elo = STRENGTH_MIN_ELO, .depth = 5, .nodes = 2500, .lines = 3, .margin = 46},
    {.elo = 1500, .depth = 6, .nodes = 3600, .lines = 3, .margin = 42},
    {.elo = 1800, .depth = 9, .nodes = 8000, .lines = 3, .margin = 28},
    {.elo = 2100, .depth = 64, .nodes = 25000, .lines = 1, .margin = 0},
    {.elo = 2400, .depth = 64, .nodes = 170000, .lines = 1, .margin = 0},
    {.elo = STRENGTH_MAX_ELO, .depth = 64, .nodes = 2000000, .lines = 1, .margin = 0},
};
const int StrengthLevelCount = int(sizeof StrengthLevels / sizeof StrengthLevels[0]);

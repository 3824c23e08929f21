// The calibrated levels, from weakest to strongest: fitted by matches
// against a reference engine at the same UCI_Elo. The top is full strength.
#include "search/strength_levels.h"

const StrengthLevel StrengthLevels[] = {
    {.elo = STRENGTH_MIN_ELO, .depth = 6, .nodes = 2500, .lines = 3, .margin = 40},
    {.elo = 1700, .depth = 9, .nodes = 12000, .lines = 3, .margin = 22},
    {.elo = 2000, .depth = 12, .nodes = 40000, .lines = 2, .margin = 12},
    {.elo = 2300, .depth = 16, .nodes = 100000, .lines = 2, .margin = 6},
    {.elo = 2500, .depth = 24, .nodes = 300000, .lines = 2, .margin = 3},
    {.elo = STRENGTH_MAX_ELO, .depth = 64, .nodes = 2000000, .lines = 1, .margin = 0},
};
const int StrengthLevelCount = int(sizeof StrengthLevels / sizeof StrengthLevels[0]);

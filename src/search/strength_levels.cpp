// The calibrated levels, from weakest to strongest: fitted by matches
// against a reference engine at the same UCI_Elo. The top is full strength.
#include "search/strength_levels.h"

const StrengthLevel StrengthLevels[] = {
    {.elo = 1350, .depth = 6, .nodes = 2500, .lines = 3, .margin = 40},
    {.elo = 1700, .depth = 8, .nodes = 9000, .lines = 3, .margin = 30},
    {.elo = 2000, .depth = 10, .nodes = 25000, .lines = 3, .margin = 22},
    {.elo = 2300, .depth = 14, .nodes = 80000, .lines = 2, .margin = 12},
    {.elo = 2500, .depth = 20, .nodes = 250000, .lines = 2, .margin = 6},
    {.elo = 2700, .depth = 64, .nodes = 2000000, .lines = 1, .margin = 0},
};
const int StrengthLevelCount = int(sizeof StrengthLevels / sizeof StrengthLevels[0]);

// The calibrated levels, from weakest to strongest: fitted by matches
// against a reference engine at the same UCI_Elo.
#include "search/strength_levels.h"

const StrengthLevel StrengthLevels[] = {
    {.elo = 1350, .depth = 5, .nodes = 2000, .lines = 3, .margin = 50},
    {.elo = 1700, .depth = 7, .nodes = 8000, .lines = 3, .margin = 35},
    {.elo = 2000, .depth = 10, .nodes = 25000, .lines = 3, .margin = 22},
    {.elo = 2300, .depth = 14, .nodes = 80000, .lines = 2, .margin = 12},
    {.elo = 2500, .depth = 20, .nodes = 250000, .lines = 2, .margin = 6},
    {.elo = 2700, .depth = 64, .nodes = 2000000, .lines = 2, .margin = 2},
};
const int StrengthLevelCount = int(sizeof StrengthLevels / sizeof StrengthLevels[0]);

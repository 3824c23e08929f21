#pragma once
// Playing strength below the engine's best: the search budget and the
// width of the root choice for a requested Elo, and the choice itself.
#include <cstdint>

// UCI_Elo's range, on the scale of Stockfish's UCI_Elo (tied to a public
// rating list). The top is the engine's measured full strength, rounded down
// to a multiple of 50; the table of levels (StrengthLevels below) spans it.
constexpr int STRENGTH_MIN_ELO = 1350;
constexpr int STRENGTH_MAX_ELO = 2700;
constexpr int SKILL_LEVEL_MAX = 20;  // "Skill Level" at full strength

struct StrengthLevel {
    int elo;
    int depth;       // iterations searched at most
    uint64_t nodes;  // nodes searched at most
    int lines;       // root moves searched as separate lines
    int margin;      // centipawns below the best line that may still be played
};

// The level for an Elo, interpolated between the calibrated levels and
// clamped to their range.
StrengthLevel strengthLevelForElo(int elo);

// The Elo a "Skill Level" below the maximum stands for.
int skillLevelElo(int skill);

// The Elo to play at: UCI_Elo when strength is limited, else that of the
// skill level; 0 means full strength.
int requestedStrengthElo(bool limitStrength, int elo, int skill);

// Picks one of count lines by their values: only lines within margin of
// the best, the better ones more often. The same seed gives the same choice.
int chooseStrengthLine(const int* values, int count, int margin, uint64_t seed);

// A fresh seed for each search, from the clock and a counter.
uint64_t nextStrengthSeed();

// The table of calibrated levels, ordered by Elo; the first is
// STRENGTH_MIN_ELO and the last STRENGTH_MAX_ELO.
extern const StrengthLevel StrengthLevels[];
extern const int StrengthLevelCount;

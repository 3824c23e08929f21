#include "search/strength.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "core/move.h"

namespace {

int interpolate(int low, int high, double t) { return int(std::lround(low + (high - low) * t)); }

// Node budgets grow by factors, so they are interpolated on a log scale.
uint64_t interpolateNodes(uint64_t low, uint64_t high, double t) {
    return uint64_t(
        std::llround(std::exp(std::log(double(low)) + (std::log(double(high)) - std::log(double(low))) * t)));
}

uint64_t splitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

StrengthLevel strengthLevelForElo(int elo) {
    const StrengthLevel* first = StrengthLevels;
    const StrengthLevel* last = StrengthLevels + StrengthLevelCount - 1;
    if (elo <= first->elo) return *first;
    if (elo >= last->elo) return *last;
    const StrengthLevel* high = first + 1;
    while (high->elo < elo) high++;
    const StrengthLevel& low = high[-1];
    double t = double(elo - low.elo) / double(high->elo - low.elo);
    return {.elo = elo,
            .depth = int(low.depth + (high->depth - low.depth) * t),  // rounded down: a depth is all or nothing
            .nodes = interpolateNodes(low.nodes, high->nodes, t),
            .lines = interpolate(low.lines, high->lines, t),
            .margin = interpolate(low.margin, high->margin, t)};
}

// Evenly spaced from the lowest Elo at 0 to just below the top at 19.
int skillLevelElo(int skill) {
    skill = std::clamp(skill, 0, SKILL_LEVEL_MAX);
    return STRENGTH_MIN_ELO + (STRENGTH_MAX_ELO - STRENGTH_MIN_ELO) * skill / SKILL_LEVEL_MAX;
}

int requestedStrengthElo(bool limitStrength, int elo, int skill) {
    if (limitStrength) return std::clamp(elo, STRENGTH_MIN_ELO, STRENGTH_MAX_ELO);
    if (skill < SKILL_LEVEL_MAX) return skillLevelElo(skill);
    return 0;
}

// Each line within the margin weighs the square of what it has left of the
// margin, plus one: the best line the most, a line at the margin's edge
// rarely. Mate scores are far apart, so a found mate is kept.
int chooseStrengthLine(const int* values, int count, int margin, uint64_t seed) {
    if (count <= 0) return 0;
    count = std::min(count, MOVE_LIST_SIZE);
    int best = 0;
    for (int i = 1; i < count; i++)
        if (values[i] > values[best]) best = i;
    int64_t weights[MOVE_LIST_SIZE];
    int64_t total = 0;
    for (int i = 0; i < count; i++) {
        int64_t left = int64_t(margin) - (int64_t(values[best]) - values[i]);
        weights[i] = left >= 0 ? (left * left + 1) : 0;
        total += weights[i];
    }
    int64_t pick = int64_t(splitMix64(seed) % uint64_t(total));
    for (int i = 0; i < count; i++) {
        if (pick < weights[i]) return i;
        pick -= weights[i];
    }
    return best;
}

uint64_t nextStrengthSeed() {
    static std::atomic<uint64_t> counter{0};
    auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return splitMix64(now ^ splitMix64(counter.fetch_add(1, std::memory_order_relaxed)));
}

// The calibrated levels, from weakest to strongest: fitted by matches
// against a reference engine at the same UCI_Elo. The top is full strength.
const StrengthLevel StrengthLevels[] = {
    {.elo = STRENGTH_MIN_ELO, .depth = 5, .nodes = 2500, .lines = 3, .margin = 46},
    {.elo = 1500, .depth = 6, .nodes = 3600, .lines = 3, .margin = 42},
    {.elo = 1800, .depth = 9, .nodes = 8000, .lines = 3, .margin = 28},
    {.elo = 2100, .depth = 64, .nodes = 25000, .lines = 1, .margin = 0},
    {.elo = 2400, .depth = 64, .nodes = 170000, .lines = 1, .margin = 0},
    {.elo = STRENGTH_MAX_ELO, .depth = 64, .nodes = 2000000, .lines = 1, .margin = 0},
};
const int StrengthLevelCount = int(sizeof StrengthLevels / sizeof StrengthLevels[0]);

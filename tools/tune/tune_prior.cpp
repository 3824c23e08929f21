/*
 * Ties each parameter to the training positions behind it and pulls thinly supported ones towards
 * a prior. The prior's tables are parsed from source text into the flat parameter vector; the
 * counts come from one pass over the samples and later decide which parameters the training
 * freezes. The penalty adds its gradient to that of the data loss, so it runs after that loss. Two
 * reports on the fitted tables look at trainable entries alone.
 */
#include "tune/tune_prior.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tune {

namespace {

// Every table entry has its piece's count; the rest of a network its total.
void countNetwork(std::vector<int>* counts, int from, int to, int total) {
    for (int i = from; i < to; i++) (*counts)[i] = total;
}

// A table value 50 centipawns off its prior is a distance of 0.5, so tables and network weights
// can share one formula.
double unitOf(int index) { return index < PK_W ? 100.0 : 1.0; }

}  // namespace

bool readTableSource(const std::string& path, Params* params) {
    std::ifstream in(path);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> mg, eg;
    // Text after "S(" that is not two integers, such as a macro's parameter names, is skipped.
    for (size_t at = text.find("S("); at != std::string::npos; at = text.find("S(", at + 2)) {
        int m = 0, e = 0;
        if (std::sscanf(text.c_str() + at, "S(%d ,%d )", &m, &e) == 2) mg.push_back(float(m)), eg.push_back(float(e));
    }
    // Exactly 6 * 64 entries are required before params is touched; counted from 0, entry 70 then
    // lands on type 1, square 6.
    if (mg.size() != 384) return false;
    std::copy(mg.begin(), mg.end(), params->v.begin() + PSQT_MG);
    std::copy(eg.begin(), eg.end(), params->v.begin() + PSQT_EG);
    return true;
}

std::vector<int> parameterCounts(const std::vector<Sample>& samples) {
    std::vector<int> counts(PARAM_COUNT, 0);
    int rookEndings = 0;
    for (const Sample& s : samples) {
        for (int i = 0; i < s.psqtCount; i++) {
            // The sign only marks the colour: both 71 and -71 stand for index 70.
            int index = std::abs(int(s.psqt[i])) - 1;
            counts[PSQT_MG + index]++, counts[PSQT_EG + index]++;
        }
        // Counts go to the first weight of an input's row; the fills below spread them over the
        // row.
        for (int i = 0; i < s.pkCount; i++) counts[PK_W + s.pk[i] * PK_HID]++;
        for (int i = 0; i < s.egCount; i++) counts[EG_W + s.eg[i] * EG_HID]++;
        rookEndings += s.egCount > 0;
    }
    // A row of input weights shares its input's count.
    for (int row = PK_W; row < PK_B; row += PK_HID)
        std::fill(counts.begin() + row + 1, counts.begin() + row + PK_HID, counts[row]);
    for (int row = EG_W; row < EG_B; row += EG_HID)
        std::fill(counts.begin() + row + 1, counts.begin() + row + EG_HID, counts[row]);
    countNetwork(&counts, PK_B, EG_W, int(samples.size()));
    countNetwork(&counts, EG_B, PARAM_COUNT, rookEndings);
    return counts;
}

double shrinkagePenalty(const Params& params, const Params& prior, double strength, size_t n, int mask,
                        std::vector<double>* grad) {
    if (strength <= 0 || n == 0) return 0;
    // This mask knows nothing of minimum counts, but a parameter frozen at its prior has d = 0 and
    // adds nothing.
    const std::vector<uint8_t> trainable = trainableMask(mask);
    double penalty = 0;
    for (int i = 0; i < PARAM_COUNT; i++) {
        if (!trainable[i]) continue;
        double unit = unitOf(i);
        double d = (double(params.v[i]) - prior.v[i]) / unit;
        penalty += d * d;
        // With strength 4, n = 1000 and a table entry 50 off, d is 0.5, the penalty 0.001 and the
        // gradient 0.00004; the second division by unit is the chain rule.
        if (grad) (*grad)[i] += 2.0 * strength / double(n) * d / unit;
    }
    return strength / double(n) * penalty;
}

std::vector<EntryCount> leastSeenEntries(const std::vector<int>& counts, int type, size_t how_many) {
    const std::vector<uint8_t> trainable = trainableMask(GROUP_PSQT);
    std::vector<EntryCount> entries;
    for (int sq = 0; sq < 64; sq++) {
        int index = type * 64 + sq;
        if (trainable[PSQT_MG + index]) entries.push_back({index, counts[PSQT_MG + index]});
    }
    // Ties keep square order, a1 first.
    std::stable_sort(entries.begin(), entries.end(), [](EntryCount a, EntryCount b) { return a.count < b.count; });
    entries.resize(std::min(entries.size(), how_many));
    return entries;
}

std::vector<int> outlyingEntries(const Params& params, int type, double limit) {
    const std::vector<uint8_t> trainable = trainableMask(GROUP_PSQT);
    std::vector<int> out;
    for (int half : {PSQT_MG, PSQT_EG}) {
        double sum = 0;
        int n = 0;
        for (int sq = 0; sq < 64; sq++)
            if (trainable[half + type * 64 + sq]) sum += params.v[half + type * 64 + sq], n++;
        if (n == 0) continue;
        for (int sq = 0; sq < 64; sq++) {
            int index = type * 64 + sq;
            // An entry far off in both halves is listed once.
            if (trainable[half + index] && std::abs(params.v[half + index] - sum / n) > limit &&
                std::find(out.begin(), out.end(), index) == out.end())
                out.push_back(index);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tune

#pragma once
// What keeps rarely seen parameters near a prior: an L2 pull towards it,
// a minimum number of positions below which a parameter stays at it, and
// the counts of positions behind every parameter.
#include <cstddef>
#include <string>
#include <vector>

#include "tune/tune_model.h"

namespace tune {

// Reads the S(mg, eg) entries of a table source file (the six tables in
// order, as the tuner writes them) into the table part of params.
bool readTableSource(const std::string& path, Params* params);

// Positions in which each parameter takes part: a table entry when its piece
// stands on its square, a network input row when the input is active; the
// biases and output layers count every position their network sees.
std::vector<int> parameterCounts(const std::vector<Sample>& samples);

// The pull towards the prior over the parameters of the groups in mask:
//   strength / n * sum ((w - prior) / unit)^2
// with n the number of training positions and unit 100 (a pawn) for table
// entries, 1 for network weights. An entry behind few positions gains little
// from the data and keeps near the prior; one behind many reaches its fit.
// When grad is given, adds the penalty's gradient to it.
double shrinkagePenalty(const Params& params, const Params& prior, double strength, size_t n, int mask,
                        std::vector<double>* grad);

// One table entry with the positions behind it.
struct EntryCount {
    int index;  // into the table part: type * 64 + square
    int count;
};

// The trainable entries of one table (0 pawn .. 5 king) with the fewest positions.
std::vector<EntryCount> leastSeenEntries(const std::vector<int>& counts, int type, size_t how_many);

// Entries of one table whose midgame or endgame value differs from that
// half's mean over the table's trainable entries by more than limit.
std::vector<int> outlyingEntries(const Params& params, int type, double limit);

}  // namespace tune

#pragma once
// Writes the tuned data as the source files the engine is built from:
// psqt_tables.cpp, pkweights.cpp and endgameweights.cpp in src/eval/classical/fitted.
#include <string>
#include <vector>

#include "tune/tune_model.h"

namespace tune {

// Table entries are rounded to whole centipawns.
std::string psqtSource(const Params& params);

// The weight texts, one string per line of the network's text format.
std::vector<std::string> pkWeightLines(const Params& params);
std::vector<std::string> egWeightLines(const Params& params);
std::string pkSource(const Params& params);
std::string egSource(const Params& params);

// The parameters as the engine will read them back: table entries rounded,
// weights as the texts print them.
Params asWritten(const Params& params);

bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace tune

#pragma once
// The built-in benchmark positions, standard chess positions from games of
// all phases, ended by an empty text.

constexpr int BENCH_POSITIONS = 50;
extern const char* const Benchmarks[BENCH_POSITIONS + 1];

#pragma once
// The batch modes selected on the command line, bench and evalbook, and the
// positions bench searches.

// Without arguments returns, and the UCI dialogue starts. Otherwise runs a
// batch mode or prints the usage (also for an unknown command) or the
// version, and ends the program.
void handleCommandLine(int argc, char** argv);

[[noreturn]] void runBenchmark(int argc, char** argv);
[[noreturn]] void runEvalBook(int argc, char** argv);

// The built-in benchmark positions, standard chess positions from games of
// all phases, ended by an empty text.
constexpr int BENCH_POSITIONS = 50;
extern const char* const Benchmarks[BENCH_POSITIONS + 1];

#pragma once
// The batch modes selected on the command line: bench and evalbook.

// Without arguments returns, and the UCI dialogue starts. Otherwise runs a
// batch mode or prints the usage (also for an unknown command) or the
// version, and ends the program.
void handleCommandLine(int argc, char** argv);

[[noreturn]] void runBenchmark(int argc, char** argv);
[[noreturn]] void runEvalBook(int argc, char** argv);

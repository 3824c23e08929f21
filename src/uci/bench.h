#pragma once
// The batch modes selected on the command line: bench and evalbook.

// Runs a batch mode and ends the program when the arguments ask for one;
// otherwise returns, and the UCI dialogue starts.
void handleCommandLine(int argc, char** argv);

[[noreturn]] void runBenchmark(int argc, char** argv);
[[noreturn]] void runEvalBook(int argc, char** argv);

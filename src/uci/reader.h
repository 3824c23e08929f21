#pragma once
// Standard input read on a thread of its own, so that the command loop can
// also wake up when a search or perft ends while commands wait for it.
#include "uci/input.h"

// Starts the reader; without a thread to spare, nextInput reads directly.
void startInputReader();

// Copies the next line into line (INPUT_BUFFER_SIZE bytes) and returns its
// status. When wakeEarly is given it returns None instead as soon as
// wakeEarly() holds; it is tested again at every nudgeInputWait().
InputStatus nextInput(char* line, bool (*wakeEarly)());

// Called by a job that has ended, so that a waiting nextInput looks again.
void nudgeInputWait();

// At the end of the dialogue: joins the reader if it has ended, else lets it
// go on waiting for input until the program ends.
void endInputReader();

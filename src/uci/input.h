#pragma once
// Line input from standard input (from JavaScript in the WebAssembly build),
// and the reader thread that lets the command loop wait on it.

constexpr int INPUT_BUFFER_SIZE = 8192;

// None: no line, the reader's wait was cut short (nextInput below).
enum class InputStatus { Line, TooLong, End, None };

// Reads one line into line (INPUT_BUFFER_SIZE bytes). A line ends at a line
// feed, a carriage return or a CR LF pair, which is cut off; a NUL byte is
// kept as an unreadable character. A line too long for the buffer is
// consumed whole and reported as TooLong rather than split into commands.
InputStatus getInput(char* line);

// Standard input read on a thread of its own, so that the command loop can
// also wake up when a search or perft ends while commands wait for it.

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

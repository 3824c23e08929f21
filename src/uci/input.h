#pragma once
// Line input from standard input.

constexpr int INPUT_BUFFER_SIZE = 8192;

// None: no line, the reader's wait was cut short (uci/reader.h).
enum class InputStatus { Line, TooLong, End, None };

// Reads one line into line (INPUT_BUFFER_SIZE bytes), with the first line
// feed and carriage return cut off. A line too long for the buffer is
// consumed whole and reported as TooLong rather than split into commands.
InputStatus getInput(char* line);

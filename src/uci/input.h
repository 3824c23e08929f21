#pragma once
// Line input from standard input (from JavaScript in the WebAssembly build).

constexpr int INPUT_BUFFER_SIZE = 8192;

// None: no line, the reader's wait was cut short (uci/reader.h).
enum class InputStatus { Line, TooLong, End, None };

// Reads one line into line (INPUT_BUFFER_SIZE bytes). A line ends at a line
// feed, a carriage return or a CR LF pair, which is cut off; a NUL byte is
// kept as an unreadable character. A line too long for the buffer is
// consumed whole and reported as TooLong rather than split into commands.
InputStatus getInput(char* line);

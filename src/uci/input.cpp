#include "uci/input.h"

#include <cstdio>

// Stands in for a NUL byte, so that the line goes on past it and is then
// read like any other line holding an unreadable byte.
constexpr char NUL_STAND_IN = '\x1a';

InputStatus getInput(char* line) {
    static bool lastEndedWithCR = false;  // the LF of a CR LF pair ends nothing
    int length = 0, c;
    bool tooLong = false;
    while ((c = std::getchar()) != EOF) {
        const bool skippedLF = c == '\n' && lastEndedWithCR && length == 0 && !tooLong;
        lastEndedWithCR = c == '\r';
        if (skippedLF) continue;
        if (c == '\n' || c == '\r') break;
        if (length == INPUT_BUFFER_SIZE - 1) tooLong = true;
        if (!tooLong) line[length++] = c == '\0' ? NUL_STAND_IN : char(c);
    }
    line[length] = '\0';
    if (tooLong) {
        line[0] = '\0';
        return InputStatus::TooLong;
    }
    return c == EOF && length == 0 ? InputStatus::End : InputStatus::Line;
}

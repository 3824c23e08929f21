#include "uci/input.h"

#include <cstdio>

// Stands in for a NUL byte, so that the line goes on past it and is then
// read like any other line holding an unreadable byte.
constexpr char NUL_STAND_IN = '\x1a';

#if defined(__EMSCRIPTEN__)
#include "platform/jsinput.h"

static int readByte() { return nextJsInputByte(); }
#else
static int readByte() { return std::getchar(); }
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// In text mode the C library would end the input at a Ctrl-Z byte; the
// carriage returns of Windows line ends are cut below.
[[maybe_unused]] static const bool binaryInput = _setmode(_fileno(stdin), _O_BINARY) != -1;
#endif

InputStatus getInput(char* line) {
    static bool lastEndedWithCR = false;  // the LF of a CR LF pair ends nothing
    int length = 0, c;
    bool tooLong = false;
    while ((c = readByte()) != EOF) {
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

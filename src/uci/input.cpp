#include "uci/input.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// In text mode the C library would end the input at a Ctrl-Z byte; the
// carriage returns of Windows line ends are cut below.
[[maybe_unused]] static const bool binaryInput = _setmode(_fileno(stdin), _O_BINARY) != -1;
#endif

InputStatus getInput(char* line) {
    if (!std::fgets(line, INPUT_BUFFER_SIZE, stdin)) return InputStatus::End;
    char* newline = std::strchr(line, '\n');
    if (!newline && !std::feof(stdin)) {
        int c = std::getchar();
        if (c != '\n' && c != EOF) {
            while ((c = std::getchar()) != EOF && c != '\n') {}
            line[0] = '\0';
            return InputStatus::TooLong;
        }
    }
    if (newline) *newline = '\0';
    if (char* cr = std::strchr(line, '\r')) *cr = '\0';
    return InputStatus::Line;
}

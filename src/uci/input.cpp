#include "uci/input.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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

namespace {

// One line passes at a time; the reader waits until the slot is taken.
// Never destroyed: the reader may still be waiting when the program ends.
std::mutex& slotMutex = *new std::mutex;
std::condition_variable& slotChanged = *new std::condition_variable;
char slot[INPUT_BUFFER_SIZE];
InputStatus slotStatus;
bool slotFull;
bool readerRunning;
std::thread* reader;
bool readerDone;  // it has handed over the end of the input and returns

void readLines() {
    static char line[INPUT_BUFFER_SIZE];
    for (;;) {
        InputStatus status = getInput(line);
        std::unique_lock<std::mutex> lock(slotMutex);
        slotChanged.wait(lock, [] { return !slotFull; });
        std::memcpy(slot, line, sizeof slot);
        slotStatus = status;
        slotFull = true;
        slotChanged.notify_all();
        if (status == InputStatus::End) {
            readerDone = true;
            return;
        }
    }
}

}  // namespace

void startInputReader() {
    try {
        // Not detached here: with MinGW's threads a thread detached before it
        // has begun to run can be lost. Never destroyed.
        reader = new std::thread(readLines);
        readerRunning = true;
    } catch (const std::system_error&) {
        readerRunning = false;
    }
}

InputStatus nextInput(char* line, bool (*wakeEarly)()) {
    if (!readerRunning) return getInput(line);
    std::unique_lock<std::mutex> lock(slotMutex);
    slotChanged.wait(lock, [&] { return slotFull || (wakeEarly && wakeEarly()); });
    if (!slotFull) return InputStatus::None;
    std::memcpy(line, slot, INPUT_BUFFER_SIZE);
    slotFull = false;
    slotChanged.notify_all();
    return slotStatus;
}

void endInputReader() {
    std::unique_lock<std::mutex> lock(slotMutex);
    bool done = readerDone;
    lock.unlock();
    if (!reader || !reader->joinable()) return;
    // Long begun by now, so it can be detached safely while it waits for input.
    if (done) reader->join();
    else reader->detach();
}

void nudgeInputWait() {
    std::lock_guard<std::mutex> lock(slotMutex);
    slotChanged.notify_all();
}

#if defined(__EMSCRIPTEN__)
#include "platform/jsinput.h"

#include <emscripten/emscripten.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Never destroyed: the reader may still be waiting when the program ends.
std::mutex& inputMutex = *new std::mutex;
std::condition_variable& inputArrived = *new std::condition_variable;
std::string& pending = *new std::string;
size_t readPosition;
bool inputEnded;

}  // namespace

// Called from JavaScript with length bytes at bytes; a negative length ends the input.
extern "C" EMSCRIPTEN_KEEPALIVE void tessarynInput(const char* bytes, int length) {
    std::lock_guard<std::mutex> lock(inputMutex);
    if (length < 0) inputEnded = true;
    else pending.append(bytes, size_t(length));
    inputArrived.notify_all();
}

int nextJsInputByte() {
    std::unique_lock<std::mutex> lock(inputMutex);
    inputArrived.wait(lock, [] { return readPosition < pending.size() || inputEnded; });
    if (readPosition == pending.size()) return EOF;
    const unsigned char byte = static_cast<unsigned char>(pending[readPosition++]);
    if (readPosition == pending.size()) {
        pending.clear();
        readPosition = 0;
    }
    return byte;
}

#endif

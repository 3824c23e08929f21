#pragma once
// The UCI dialogue: state owned by the main thread, the command handlers, the
// table of options, and the engine's start-up and name.
#include <atomic>

#include "board/board.h"

struct SearchThread;

struct UciState {
    Board board;
    SearchThread* threads;  // the pool, replaced by the Threads option
    int multiPV;
    int chess960;
    int limitStrength;  // UCI_LimitStrength
    int uciElo;         // UCI_Elo
    int skillLevel;     // Skill Level
};

void initUciState(UciState* state);
void uciLoop(UciState* state);

// Handlers, exposed for the tests. Each prints its own answer.
void uciSetOption(const char* line, UciState* state);
void uciPosition(const char* line, UciState* state);
// "perft N" prints the count, "go perft N" first each root move's count
// ("e2e4: 20"); nothing is printed when stop is given and becomes set.
void uciPerft(const char* line, const UciState* state, const std::atomic<int>* stop = nullptr);
void uciEval(const UciState* state);
void printUciIdentification();

// Start-up: the tables and networks that the engine and every tool need,
// built once on the main thread before anything else runs.
void initEngine();

// The name reported by "id name"; the build selects the suffix.
#if defined(TESSARYN_AVX512)
constexpr const char* EngineName = "Tessaryn 12.75 (AVX-512)";
#elif defined(TESSARYN_PEXT)
constexpr const char* EngineName = "Tessaryn 12.75 (PEXT)";
#elif defined(TESSARYN_POPCNT)
constexpr const char* EngineName = "Tessaryn 12.75 (POPCNT)";
#else
constexpr const char* EngineName = "Tessaryn 12.75";
#endif

// The UCI options, one entry each: the "uci" lines, the parsing of
// setoption, the clamping and the echoes all come from this table.
enum class OptionType { Spin, Check, String, Button };

struct UciOption {
    const char* name;
    OptionType type;
    int defaultValue = 0;               // spin; check: 0 false, 1 true
    int min = 0, max = 0;               // spin
    const char* defaultText = nullptr;  // string
    // Where a plain spin or check value lives; a check without one is
    // advertised and echoed only (Ponder: the client tells the engine with
    // "go ponder").
    int* (*setting)(UciState* state) = nullptr;
    // Instead of a setting: applies a spin value and returns the value in use.
    int (*apply)(UciState* state, int value) = nullptr;
    // String and button options.
    void (*applyText)(UciState* state, const char* text) = nullptr;
    const char* unit = "";  // printed after the number in the echo
};

extern const UciOption UciOptions[];
extern const int UciOptionCount;

// The option of that name, matched regardless of case; nullptr if none.
const UciOption* findUciOption(const char* name);

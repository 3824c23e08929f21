#pragma once
// The UCI dialogue: state owned by the main thread and the command handlers.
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
// perft prints no count when stop is given and becomes set.
void uciPerft(const char* line, const UciState* state, const std::atomic<int>* stop = nullptr);
void uciEval(const UciState* state);
void printUciIdentification();

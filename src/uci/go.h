#pragma once
// The go command: its limits and the go thread that runs one search.
#include <atomic>

#include "board/board.h"
#include "platform/waits.h"
#include "search/thread.h"

constexpr int GO_TEXT_SIZE = 512;

// Owned by the main thread, lent to the go thread while a search runs.
struct GoRequest {
    int multiPV;
    int strengthElo;  // 0 for full strength
    char text[GO_TEXT_SIZE];
    Board* board;
    SearchThread* threads;
    // Set by "stop": ends the wait of a go infinite whose search finished by itself.
    std::atomic<int> stopReceived;
    // Set when no thread could be started for the search, so that it runs
    // where the input is read and no stop or ponderhit can reach it.
    bool inputUnread;
};

// Fills limits (startTime excepted) from the go line text; legal holds the
// legal moves of board. Sets *ponder when the line asks for pondering.
void parseGoLimits(const char* text, const Board* board, const Move* legal, int legalCount, int multiPV,
                   SearchLimits* limits, int* ponder);

// Whether the go line holds token as a whole word.
bool goLineHasToken(const char* text, const char* token);

// Held while a search or a perft runs beside the dialogue. Taken by one
// thread and released by another (the go thread), so a gate rather than a mutex.
extern Gate& READYLOCK;

// Without input read beside the search: pondering becomes the search on the
// clock, and a search that would wait for stop ends by itself, said in an
// info string.
void boundSearchWithoutInput(SearchLimits* limits, int* ponder);

// The body of the go thread: searches, prints bestmove, releases READYLOCK.
void uciGo(GoRequest* request);

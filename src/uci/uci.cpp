#include "uci/uci.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "movegen/perft.h"
#include "board/zobrist.h"
#include "eval/endgamenet.h"
#include "eval/evaluate.h"
#include "eval/nnue.h"
#include "eval/pknetwork.h"
#include "eval/psqt.h"
#include "search/driver.h"
#include "search/search.h"
#include "search/threadpool.h"
#include "tt/transposition.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/settings.h"
#include "uci/text.h"

void initEngine() {
    initAttacks();
    initMasks();
    initEval();
    initSearch();
    initZobrist();
    initTT(16);
    initPKNetwork(&PKNN);
    initEndgameNNs();
    nnueInit();
}

void initUciState(UciState* state) {
    state->threads = createThreadPool(1);
    if (!state->threads) {
        std::fprintf(stderr, "cannot allocate a search thread\n");
        std::exit(1);
    }
    boardFromFEN(&state->board, StartPosition, 0);
    state->multiPV = 1;
    state->chess960 = 0;
}

// Deep perft would run the board's history past its end; nobody waits that long anyway.
constexpr int MAX_PERFT_DEPTH = MAX_PLY;

void uciPerft(const char* line, const UciState* state) {
    int64_t depth = std::strlen(line) > 6 ? readLeadingInteger(line + 6) : 0;
    if (depth > MAX_PERFT_DEPTH) {
        std::printf("info string perft depth limited to %d\n", MAX_PERFT_DEPTH);
        depth = MAX_PERFT_DEPTH;
    }
    // A copy, so that a perft typed during a search leaves the searched board alone.
    Board board = state->board;
    uint64_t count = depth <= 0 ? 1 : perft(&board, int(depth));
    std::printf("%llu\n", (unsigned long long)count);
    std::fflush(stdout);
}

static GoRequest goRequest;
static bool goIsInfinite;

static void* runGoThread(void* request) {
    uciGo(static_cast<GoRequest*>(request));
    return nullptr;
}

// The main thread holds READYLOCK already; the go thread releases it. Waits
// until the search has cleared its flags, so that a "stop" read next is not lost.
static void startGoThread(const char* line, UciState* state) {
    goRequest.multiPV = state->multiPV;
    std::snprintf(goRequest.text, sizeof goRequest.text, "%s", line);
    goRequest.board = &state->board;
    goRequest.threads = state->threads;
    goRequest.stopReceived = 0;
    goIsInfinite = goLineHasToken(line, "infinite");

    uint32_t before = SEARCHES_STARTED.load();
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    bool started = pthread_create(&thread, &attributes, runGoThread, &goRequest) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        uciGo(&goRequest);  // no thread to spare: search here, the dialogue waits
        return;
    }
    while (SEARCHES_STARTED.load() == before) SEARCHES_STARTED.wait(before);
}

static void stopSearch() {
    ABORT_SIGNAL = 1;
    IS_PONDERING = 0;
    goRequest.stopReceived = 1;
}

// A search runs that only stop (or ponderhit) can end. Only the main thread
// takes READYLOCK, so probing it here cannot steal it from anyone.
static bool searchWaitsForStop() {
    if (READYLOCK.try_acquire()) {
        READYLOCK.release();
        return false;
    }
    return IS_PONDERING || (goIsInfinite && !goRequest.stopReceived);
}

static bool takesReadyLock(const char* line) {
    return strEquals(line, "isready") || strEquals(line, "ucinewgame") || strStartsWith(line, "setoption") ||
           strStartsWith(line, "position") || strStartsWith(line, "go");
}

// Prints the static evaluation term by term. No cache is read or written,
// so the search's caches stay as they are.
void uciEval(const UciState* state) {
    // The contempt a search from this position would use.
    PackedScore contempt = S(ContemptDrawPenalty + ContemptComplexity, ContemptDrawPenalty);
    if (state->board.turn == BLACK) contempt = -contempt;
    EvalTrace trace;
    evaluateBoardUncached(&state->board, contempt, &trace);
    printEvalTrace(&trace);
    const int network = nnueEvaluateBoard(&NnueActive, &state->board);
    std::printf("Network: %d (White's view), %d (side to move); in use: %s\n",
                state->board.turn == WHITE ? network : -network, network, USE_NNUE ? "network" : "hand-tuned");
    std::fflush(stdout);
}

// Runs one command; returns false when the dialogue ends.
static bool uciCommand(const char* line, UciState* state) {
    if (strEquals(line, "uci")) {
        printUciIdentification();
    } else if (strEquals(line, "isready")) {
        READYLOCK.acquire();
        std::printf("readyok\n");
        std::fflush(stdout);
        READYLOCK.release();
    } else if (strEquals(line, "ucinewgame")) {
        READYLOCK.acquire();
        resetThreadPool(state->threads);
        clearTT();
        READYLOCK.release();
    } else if (strStartsWith(line, "setoption")) {
        READYLOCK.acquire();
        uciSetOption(line, state);
        std::fflush(stdout);
        READYLOCK.release();
    } else if (strStartsWith(line, "position")) {
        READYLOCK.acquire();
        uciPosition(line, state);
        std::fflush(stdout);
        READYLOCK.release();
    } else if (strStartsWith(line, "go")) {
        READYLOCK.acquire();
        startGoThread(line, state);
    } else if (strEquals(line, "ponderhit")) {
        IS_PONDERING = 0;
    } else if (strEquals(line, "stop")) {
        stopSearch();
    } else if (strEquals(line, "quit")) {
        stopSearch();
        return false;
    } else if (strStartsWith(line, "perft")) {
        uciPerft(line, state);
    } else if (strEquals(line, "eval")) {
        uciEval(state);
    } else if (strStartsWith(line, "print")) {
        printBoard(&state->board);
        std::fflush(stdout);
    }
    return true;
}

// Commands that must wait for a search that only stop can end are held
// here, in order, so that the stop behind them can still be read.
constexpr int MAX_HELD_COMMANDS = 64;
static char heldCommands[MAX_HELD_COMMANDS][INPUT_BUFFER_SIZE];
static int heldCount;

static void holdCommand(const char* line) {
    if (heldCount == MAX_HELD_COMMANDS) {
        std::printf("info string too many commands during the search, ignoring %.40s\n", line);
        std::fflush(stdout);
        return;
    }
    std::snprintf(heldCommands[heldCount++], INPUT_BUFFER_SIZE, "%s", line);
}

// Runs held commands until one starts a search that only stop can end again.
static void runHeldCommands(UciState* state) {
    int done = 0;
    while (done < heldCount && !searchWaitsForStop()) uciCommand(heldCommands[done++], state);
    heldCount -= done;
    std::memmove(heldCommands[0], heldCommands[done], sizeof heldCommands[0] * heldCount);
}

void uciLoop(UciState* state) {
    static char line[INPUT_BUFFER_SIZE];
    for (;;) {
        if (heldCount > 0 && !searchWaitsForStop()) runHeldCommands(state);

        InputStatus status = getInput(line);
        if (status == InputStatus::End) {
            stopSearch();
            return;
        }
        if (status == InputStatus::TooLong) {
            std::printf("info string ignoring a line longer than %d characters\n", INPUT_BUFFER_SIZE - 1);
            std::fflush(stdout);
            continue;
        }
        if (takesReadyLock(line) && searchWaitsForStop()) {
            if (strEquals(line, "isready")) {
                std::printf("readyok\n");
                std::fflush(stdout);
            } else {
                holdCommand(line);
            }
            continue;
        }
        if (!uciCommand(line, state)) return;
    }
}

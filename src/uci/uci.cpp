#include "uci/uci.h"

#include <cstdio>
#include <cstdlib>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "board/perft.h"
#include "board/zobrist.h"
#include "eval/endgamenet.h"
#include "eval/evaluate.h"
#include "eval/pknetwork.h"
#include "eval/psqt.h"
#include "search/threadpool.h"
#include "tt/transposition.h"
#include "uci/input.h"
#include "uci/settings.h"
#include "uci/text.h"

void initEngine() {
    initAttacks();
    initMasks();
    initEval();
    initZobrist();
    initTT(16);
    initPKNetwork(&PKNN);
    initEndgameNNs();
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

// Prints the static evaluation term by term. No cache is read or written,
// so the search's caches stay as they are.
void uciEval(const UciState* state) {
    // The contempt a search from this position would use.
    PackedScore contempt = S(ContemptDrawPenalty + ContemptComplexity, ContemptDrawPenalty);
    if (state->board.turn == BLACK) contempt = -contempt;
    EvalTrace trace;
    evaluateBoardUncached(&state->board, contempt, &trace);
    printEvalTrace(&trace);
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
    } else if (strEquals(line, "ponderhit")) {
        IS_PONDERING = 0;
    } else if (strEquals(line, "stop")) {
        ABORT_SIGNAL = 1;
        IS_PONDERING = 0;
    } else if (strEquals(line, "quit")) {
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

void uciLoop(UciState* state) {
    static char line[INPUT_BUFFER_SIZE];
    for (;;) {
        InputStatus status = getInput(line);
        if (status == InputStatus::End) return;
        if (status == InputStatus::TooLong) {
            std::printf("info string ignoring a line longer than %d characters\n", INPUT_BUFFER_SIZE - 1);
            std::fflush(stdout);
            continue;
        }
        if (!uciCommand(line, state)) return;
    }
}

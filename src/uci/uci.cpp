#include "uci/uci.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "board/placement.h"
#include "eval/classical/networks.h"
#include "eval/classical/terms.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "nnue/network.h"
#include "platform/waits.h"
#include "search/driver.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/thread.h"
#include "tt/transposition.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/text.h"

void initUciState(UciState* state) {
    state->threads = createThreadPool(1);
    if (!state->threads) {
        std::fprintf(stderr, "cannot allocate a search thread\n");
        std::exit(1);
    }
    boardFromFEN(&state->board, StartPosition, 0);
    state->multiPV = 1;
    state->chess960 = 0;
    state->limitStrength = 0;
    state->uciElo = STRENGTH_MAX_ELO;
    state->skillLevel = SKILL_LEVEL_MAX;
}

// Deep perft would run the board's history past its end; nobody waits that long anyway.
constexpr int MAX_PERFT_DEPTH = MAX_PLY;

void uciPerft(const char* line, const UciState* state, const std::atomic<int>* stop) {
    const char* rest = std::strstr(line, "perft") + std::strlen("perft");
    int64_t depth = *rest ? readLeadingInteger(rest + 1) : 0;
    if (depth > MAX_PERFT_DEPTH) {
        std::printf("info string perft depth limited to %d\n", MAX_PERFT_DEPTH);
        depth = MAX_PERFT_DEPTH;
    }
    // A copy, so that the board stays as it is for print and eval meanwhile.
    Board board = state->board;
    // "go perft" splits the count by root move, as move generators are debugged with.
    bool split = strStartsWith(line, "go");
    Move moves[MOVE_LIST_SIZE];
    uint64_t counts[MOVE_LIST_SIZE];
    int moveCount = 0;
    uint64_t total = 1;
    if (depth > 0 && split) {
        moveCount = perftSplit(&board, int(depth), moves, counts, stop);
        total = 0;
        for (int i = 0; i < moveCount; i++) total += counts[i];
    } else if (depth > 0) {
        total = perft(&board, int(depth), stop);
    }
    if (stop && stop->load()) return;
    for (int i = 0; i < moveCount; i++) {
        char text[8];
        moveToString(moves[i], text, board.chess960);
        std::printf("%s: %llu\n", text, (unsigned long long)counts[i]);
    }
    std::printf("%llu\n", (unsigned long long)total);
    std::fflush(stdout);
}

// A search or a perft runs beside the dialogue while its thread holds READYLOCK.
enum class Job { Search, Perft };
static Job runningJob;

// Only the main thread takes READYLOCK, so probing it cannot steal it from anyone.
static bool jobRunning() {
    if (READYLOCK.try_acquire()) {
        READYLOCK.release();
        return false;
    }
    return true;
}

static bool jobEnded() { return !jobRunning(); }

// Set while a job runs on the main thread, for want of a thread of its own.
static bool jobOnMainThread;

// The thread of the last job, joined when the next one starts. Not detached:
// with MinGW's threads a thread detached before it has begun to run can be
// lost, and its bestmove with it. Never destroyed, so that a job still
// running when the program ends does not stop it.
static std::thread& jobThread = *new std::thread;

// Runs body, which releases READYLOCK at its end, on a thread of its own;
// returns false when there is no thread to spare and body ran here instead.
// The caller holds READYLOCK, so the previous job is past its release.
static bool startJob(Job kind, void (*body)()) {
    runningJob = kind;
    if (jobThread.joinable()) jobThread.join();
    auto run = [body] {
        body();
        nudgeInputWait();
    };
    try {
        jobThread = std::thread(run);
        return true;
    } catch (const std::system_error&) {
        jobOnMainThread = true;
        run();
        jobOnMainThread = false;
        return false;
    }
}

static GoRequest goRequest;

static void runSearch() {
    goRequest.inputUnread = jobOnMainThread;
    uciGo(&goRequest);
}

// The main thread holds READYLOCK already; the go thread releases it. Waits
// until the search has cleared its flags, so that a "stop" read next is not lost.
static void startGoThread(const char* line, UciState* state) {
    goRequest.multiPV = state->multiPV;
    goRequest.strengthElo = requestedStrengthElo(state->limitStrength, state->uciElo, state->skillLevel);
    std::snprintf(goRequest.text, sizeof goRequest.text, "%s", line);
    goRequest.board = &state->board;
    goRequest.threads = state->threads;
    goRequest.stopReceived = 0;

    uint32_t before = SEARCHES_STARTED.load();
    if (!startJob(Job::Search, runSearch)) return;
    SEARCHES_STARTED.waitForChange(before);
}

static char perftLine[INPUT_BUFFER_SIZE];
static const UciState* perftState;

static void runPerft() {
    uciPerft(perftLine, perftState, &ABORT_SIGNAL);
    READYLOCK.release();
}

// The main thread holds READYLOCK, so no search runs that could clear the flag again.
static void startPerftThread(const char* line, const UciState* state) {
    ABORT_SIGNAL = 0;
    std::snprintf(perftLine, sizeof perftLine, "%s", line);
    perftState = state;
    startJob(Job::Perft, runPerft);
}

static void stopSearch() {
    ABORT_SIGNAL = 1;
    IS_PONDERING = 0;
    goRequest.stopReceived = 1;
}

// Commands that would change what the running job reads wait until it has
// ended; isready waits for a perft's count, so that it can mark its end.
static bool waitsForJob(const char* line) {
    if (!jobRunning()) return false;
    if (strEquals(line, "isready")) return runningJob == Job::Perft;
    return strEquals(line, "ucinewgame") || strStartsWith(line, "setoption") || strStartsWith(line, "position") ||
           strStartsWith(line, "go") || strStartsWith(line, "perft");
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
    const int network = nnueEvaluateBoard(&NnueActive, &state->board) + networkContempt(&state->board, contempt);
    std::printf("Network: %d (White's view), %d (side to move); in use: %s\n",
                state->board.turn == WHITE ? network : -network, network, USE_NNUE ? "network" : "hand-tuned");
    std::fflush(stdout);
}

// "go perft N", as other engines spell the perft split by root move.
static bool isGoPerft(const char* line) {
    if (!strStartsWith(line, "go ")) return false;
    const char* word = line + std::strlen("go ");
    while (*word == ' ') word++;
    return strStartsWith(word, "perft") && (word[5] == ' ' || word[5] == '\0');
}

// Runs one command whose turn has come (quit excepted).
static void uciCommand(const char* line, UciState* state) {
    if (strEquals(line, "stop")) {
        stopSearch();
    } else if (strEquals(line, "ponderhit")) {
        IS_PONDERING = 0;
    } else if (strEquals(line, "uci")) {
        printUciIdentification();
    } else if (strEquals(line, "isready")) {
        std::printf("readyok\n");
        std::fflush(stdout);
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
    } else if (strStartsWith(line, "go") && !isGoPerft(line)) {
        READYLOCK.acquire();
        startGoThread(line, state);
    } else if (strStartsWith(line, "perft") || isGoPerft(line)) {
        READYLOCK.acquire();
        startPerftThread(line, state);
    } else if (strEquals(line, "eval")) {
        uciEval(state);
    } else if (strStartsWith(line, "print")) {
        printBoard(&state->board);
        std::fflush(stdout);
    }
}

// Commands that must wait for the running job are held here, in order,
// so that the stop behind them can still be read.
constexpr int MAX_HELD_COMMANDS = 64;
static char heldCommands[MAX_HELD_COMMANDS][INPUT_BUFFER_SIZE];
static int heldCount;

// Holds line at place at (0 to heldCount) in the queue.
static void holdCommandAt(int at, const char* line) {
    if (heldCount == MAX_HELD_COMMANDS) {
        std::printf("info string too many commands during the search, ignoring %.40s\n", line);
        std::fflush(stdout);
        return;
    }
    std::memmove(heldCommands[at + 1], heldCommands[at], sizeof heldCommands[0] * (heldCount - at));
    std::snprintf(heldCommands[at], INPUT_BUFFER_SIZE, "%s", line);
    heldCount++;
}

static void holdCommand(const char* line) { holdCommandAt(heldCount, line); }

// A stop or ponderhit read while jobs are held is meant for each of them too:
// it follows every held go or perft, which would otherwise start after it had
// been spent, or wait behind a later held job for ever.
static void holdAfterEachHeldJob(const char* line) {
    for (int i = heldCount - 1; i >= 0; i--) {
        bool job = strStartsWith(heldCommands[i], "go") || strStartsWith(heldCommands[i], "perft");
        if (job && !(i + 1 < heldCount && strEquals(heldCommands[i + 1], line))) holdCommandAt(i + 1, line);
    }
}

// Runs held commands until one must wait for a job (perhaps one it started).
static void runHeldCommands(UciState* state) {
    int done = 0;
    while (done < heldCount && !waitsForJob(heldCommands[done])) uciCommand(heldCommands[done++], state);
    heldCount -= done;
    std::memmove(heldCommands[0], heldCommands[done], sizeof heldCommands[0] * heldCount);
}

// Returns false when the dialogue ends.
static bool takeLine(const char* line, UciState* state) {
    if (strEquals(line, "quit")) return false;
    if (strEquals(line, "stop") || strEquals(line, "ponderhit")) {
        // Acts on the running job at once, and again on the jobs held before it.
        uciCommand(line, state);
        holdAfterEachHeldJob(line);
    } else if (heldCount > 0 || waitsForJob(line)) {
        holdCommand(line);
    } else {
        uciCommand(line, state);
    }
    return true;
}

// A stopped search still prints its bestmove; a stopped perft prints nothing.
// Should the job not end in this time, the program ends without it.
constexpr auto JOB_END_WAIT = std::chrono::seconds(2);

static bool stopJob() {
    stopSearch();
    if (!READYLOCK.try_acquire_for(JOB_END_WAIT)) return false;
    READYLOCK.release();
    return true;
}

// At the end of input, as at a shell: a perft runs to its count and the
// commands held behind it still run; a search stops and prints its bestmove.
static void finishInput(UciState* state) {
    for (;;) {
        runHeldCommands(state);
        if (!jobRunning()) {
            if (heldCount == 0) return;
        } else if (runningJob == Job::Perft) {
            READYLOCK.acquire();
            READYLOCK.release();
        } else if (!stopJob()) {
            return;
        }
    }
}

static void endDialogue() {
    endInputReader();
    if (stopJob() && jobThread.joinable()) jobThread.join();
}

void uciLoop(UciState* state) {
    startInputReader();
    static char line[INPUT_BUFFER_SIZE];
    for (;;) {
        runHeldCommands(state);
        // With commands held, the end of the job is worth waking up for too.
        InputStatus status = nextInput(line, heldCount > 0 ? jobEnded : nullptr);
        if (status == InputStatus::None) continue;
        if (status == InputStatus::End) {
            finishInput(state);
            break;
        }
        if (status == InputStatus::TooLong) {
            std::printf("info string ignoring a line longer than %d characters\n", INPUT_BUFFER_SIZE - 1);
            std::fflush(stdout);
            continue;
        }
        if (!takeLine(line, state)) break;
    }
    endDialogue();
}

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

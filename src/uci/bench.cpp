/*
 * Runs the program's command-line modes. handleCommandLine matches the first argument, and a
 * matched mode ends the process itself, so control comes back to the caller only when there are no
 * arguments. Both batch modes take the same path: read and clamp the numeric arguments, size the
 * transposition table, create a thread pool, then search one position after another to a fixed
 * depth on a single reused board. The table is emptied after each search, so no position profits
 * from entries an earlier one stored.
 */
#include "uci/bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "movegen/movegen.h"
#include "nnue/network.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tt/transposition.h"
#include "uci/text.h"
#include "uci/uci.h"

namespace {

// Optional trailing arguments: an index past the end gives the fallback unchanged. The clamp to a
// million either way makes the narrowing to int lossless before the callers apply their own
// ranges.
int argumentOr(int argc, char** argv, int index, int fallback) {
    return index < argc ? int(clampValue(readLeadingInteger(argv[index]), -1000000, 1000000)) : fallback;
}

// Thread counts and table sizes come from the user: keep them in the ranges the options allow.
int threadCount(int value) { return int(clampValue(value, 1, MAX_THREADS)); }
// A request of 1 becomes 2, and 1000000 becomes 131072.
int hashMegabytes(int value) { return int(clampValue(value, MIN_HASH_MB, MAX_HASH_MB)); }

// Value-initialising leaves the clock, node, mate and strength limits at zero, so depth is the
// only bound set. startTime is left to the caller, which must renew it before every search.
SearchLimits fixedDepthLimits(int depth) {
    SearchLimits limits{};
    limits.depthLimit = depth;
    limits.byDepth = 1;
    limits.multiPV = 1;
    return limits;
}

void printRule() { std::printf("=================================================================================\n"); }

}  // namespace

static void printUsage(FILE* out) {
    // The defaults quoted here repeat the fallbacks in runBenchmark and runEvalBook; change them
    // together.
    std::fprintf(out,
                 "Usage: tessaryn [command]\n"
                 "  (no command)                   speak UCI on standard input and output: load\n"
                 "                                 the engine into a chess GUI\n"
                 "  bench [depth threads hashMB nnue|classical [networkFile]]\n"
                 "                                 fixed-depth search of the benchmark positions\n"
                 "                                 (defaults 13 1 16, the UseNNUE default, the\n"
                 "                                 built-in network); the last line is the total\n"
                 "                                 \"N nodes M nps\"\n"
                 "  evalbook FILE [depth threads hashMB]\n"
                 "                                 search every FEN line of FILE (defaults 12 1 2)\n"
                 "  --version                      the engine's name and version\n"
                 "  --help                         this text\n");
}

void handleCommandLine(int argc, char** argv) {
    if (argc < 2) return;
    if (strEquals(argv[1], "--help") || strEquals(argv[1], "-h") || strEquals(argv[1], "help")) {
        printUsage(stdout);
        std::exit(0);
    }
    if (strEquals(argv[1], "--version")) {
        std::printf("%s\n", EngineName);
        std::exit(0);
    }
    // No return is needed after this call or the next, as both functions are [[noreturn]]. The
    // argc test below protects runEvalBook, which opens argv[2] unconditionally.
    if (strEquals(argv[1], "bench")) runBenchmark(argc, argv);
    if (argc > 2 && strEquals(argv[1], "evalbook")) runEvalBook(argc, argv);
    // A mistyped command would otherwise start a dialogue that waits for input.
    if (strEquals(argv[1], "evalbook")) std::fprintf(stderr, "tessaryn: evalbook needs a FILE\n");
    else std::fprintf(stderr, "tessaryn: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    std::exit(2);
}

void runBenchmark(int argc, char** argv) {
    int depth = argumentOr(argc, argv, 2, 13);
    int nthreads = threadCount(argumentOr(argc, argv, 3, 1));
    int megabytes = hashMegabytes(argumentOr(argc, argv, 4, 16));
    // The evaluation: "nnue" for the network, "classical" for the hand-tuned terms;
    // without it, UseNNUE's default.
    if (argc > 5) {
        if (strEquals(argv[5], "nnue")) USE_NNUE = 1;
        else if (strEquals(argv[5], "classical")) USE_NNUE = 0;
        else {
            std::printf("info string unknown evaluation '%s', expected nnue or classical\n", argv[5]);
            std::exit(1);
        }
    }
    // A network file, as EvalFile would load it: for speed measurements of other layouts.
    if (argc > 6) {
        // A null result means the network was loaded; otherwise it is the reason, and the run
        // stops before any table or thread is created.
        if (const char* error = nnueLoadFile(argv[6])) {
            std::printf("info string network %s not loaded (%s)\n", argv[6], error);
            std::exit(1);
        }
    }

    struct Result {
        Move best, ponder;
        int score;
        uint64_t nodes;
        double elapsed;
    };
    static Result results[BENCH_POSITIONS];

    initTT(megabytes);
    // Taken after initTT, so allocating the table is not timed, while creating the pool and
    // clearing the table between positions are.
    double start = getRealTime();
    SearchThread* threads = createThreadPool(nthreads);
    SearchLimits limits = fixedDepthLimits(depth);
    static Board board;

    for (int i = 0; i < BENCH_POSITIONS; i++) {
        limits.startTime = getRealTime();
        boardFromFEN(&board, Benchmarks[i], 0);
        getBestMove(threads, &board, &limits, &results[i].best, &results[i].ponder);
        results[i].score = threads[0].values[0];
        // Read before clearTT, so a position's own time covers just its setup and search.
        results[i].elapsed = getRealTime() - limits.startTime;
        results[i].nodes = nodesSearchedThreadPool(threads);
        clearTT();
    }

    std::printf("\n");
    printRule();
    uint64_t total = 0;
    for (int i = 0; i < BENCH_POSITIONS; i++) {
        char best[8], ponder[8];
        moveToString(results[i].best, best, 0);
        moveToString(results[i].ponder, ponder, 0);
        // Times are in milliseconds, hence the factor 1000; the added 1 avoids dividing by zero on
        // an instant search. For example, 500000 nodes in 999 ms give 500000 nps.
        float nps = float(1000 * results[i].nodes) / float(results[i].elapsed + 1);
        std::printf("Bench [# %2d] %5d cp  Best:%6s  Ponder:%6s %12llu nodes %8d nps\n", i + 1, results[i].score, best,
                    ponder, (unsigned long long)results[i].nodes, int(nps));
        total += results[i].nodes;
    }
    printRule();
    float nps = float(1000 * total) / float(getRealTime() - start + 1);
    std::printf("OVERALL: %53llu nodes %8d nps\n", (unsigned long long)total, int(nps));
    // Testing frameworks read the last line.
    std::printf("%llu nodes %d nps\n", (unsigned long long)total, int(nps));
    std::fflush(stdout);
    freeThreadPool(threads);
    std::exit(0);
}

void runEvalBook(int argc, char** argv) {
    double start = getRealTime();
    FILE* book = std::fopen(argv[2], "r");
    if (!book) {
        std::printf("info string cannot open %s\n", argv[2]);
        std::exit(0);
    }
    // FILE takes index 2, so each number sits one place later than in bench.
    int depth = argumentOr(argc, argv, 3, 12);
    int nthreads = threadCount(argumentOr(argc, argv, 4, 1));
    int megabytes = hashMegabytes(argumentOr(argc, argv, 5, 2));

    SearchThread* threads = createThreadPool(nthreads);
    SearchLimits limits = fixedDepthLimits(depth);
    initTT(megabytes);
    static Board board;
    char line[256];
    while (std::fgets(line, sizeof line, book)) {
        limits.startTime = getRealTime();
        // A line that is no position is reported and passed over.
        if (const char* error = boardFromFEN(&board, line, 0)) {
            std::printf("info string skipping a line that is no position (%s): %s", error, line);
            // fgets keeps the newline, so the printed text normally ends its own line; the file's
            // last line may lack one, and it is added here.
            if (!std::strchr(line, '\n')) std::printf("\n");
            continue;
        }
        Move best, ponder;
        getBestMove(threads, &board, &limits, &best, &ponder);
        // The pool is reset along with the table, so that the next line's search starts afresh.
        resetThreadPool(threads);
        clearTT();
        std::printf("FEN: %s", line);
        if (!std::strchr(line, '\n')) std::printf("\n");
    }
    std::fclose(book);
    std::printf("Time %dms\n", int(getRealTime() - start));
    std::fflush(stdout);
    std::exit(0);
}

// The option lines of "uci" and the setoption command.
#include <cstdio>

#include "search/threadpool.h"
#include "tablebases/tablebases.h"
#include "tt/transposition.h"
#include "uci/engine_name.h"
#include "uci/settings.h"
#include "uci/text.h"
#include "uci/uci.h"

void printUciIdentification() {
    std::printf("id name %s\n", EngineName);
    std::printf("id author Tobren Halsk, Quenvi & Strevo\n");
    std::printf("option name Hash type spin default 16 min 2 max 131072\n");
    std::printf("option name Threads type spin default 1 min 1 max 2048\n");
    std::printf("option name MultiPV type spin default 1 min 1 max 256\n");
    std::printf("option name ContemptDrawPenalty type spin default 0 min -300 max 300\n");
    std::printf("option name ContemptComplexity type spin default 0 min -100 max 100\n");
    std::printf("option name MoveOverhead type spin default 100 min 0 max 10000\n");
    std::printf("option name SyzygyPath type string default <empty>\n");
    std::printf("option name SyzygyProbeDepth type spin default 0 min 0 max 127\n");
    std::printf("option name Ponder type check default false\n");
    std::printf("option name AnalysisMode type check default false\n");
    std::printf("option name UCI_Chess960 type check default false\n");
    std::printf("uciok\n");
    std::fflush(stdout);
}

// Spin values are read with the leading-integer rule and clamped to the
// advertised range; the echo shows the value in use.
static bool readSpin(const char* line, const char* prefix, int low, int high, int* value) {
    if (!strStartsWith(line, prefix)) return false;
    *value = int(clampValue(readLeadingInteger(line + std::strlen(prefix)), low, high));
    return true;
}

static void setCheckOption(const char* line, const char* name, int* flag) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "setoption name %s value ", name);
    if (!strStartsWith(line, prefix)) return;
    const char* value = line + std::strlen(prefix);
    if (strStartsWith(value, "true")) *flag = 1;
    else if (strStartsWith(value, "false")) *flag = 0;
    else return;
    std::printf("info string set %s to %s\n", name, *flag ? "true" : "false");
}

// A request the machine cannot satisfy leaves a smaller working table; the
// echo shows the size in use.
static void setHash(int megabytes) {
    const int limit = hashLimitMB();
    if (megabytes > limit) {
        std::printf("info string Hash limited to %dMB, three quarters of the memory available\n", limit);
        megabytes = limit;
    }
    if (!initTT(uint64_t(megabytes))) std::printf("info string not enough memory for a %dMB hash table\n", megabytes);
    std::printf("info string set Hash to %dMB\n", hashSizeMBTT());
}

// The new pool is allocated before the old one goes, so a failure keeps the old.
static void setThreads(int count, UciState* state) {
    SearchThread* threads = createThreadPool(count);
    if (threads) {
        freeThreadPool(state->threads);
        state->threads = threads;
    } else {
        std::printf("info string not enough memory for %d threads\n", count);
    }
    std::printf("info string set Threads to %d\n", state->threads->nthreads);
}

void uciSetOption(const char* line, UciState* state) {
    int value;
    if (readSpin(line, "setoption name Hash value ", MIN_HASH_MB, MAX_HASH_MB, &value)) setHash(value);
    if (readSpin(line, "setoption name Threads value ", 1, MAX_THREADS, &value)) setThreads(value, state);
    if (readSpin(line, "setoption name MultiPV value ", 1, 256, &value))
        std::printf("info string set MultiPV to %d\n", state->multiPV = value);
    if (readSpin(line, "setoption name ContemptDrawPenalty value ", -300, 300, &value))
        std::printf("info string set ContemptDrawPenalty to %d\n", ContemptDrawPenalty = value);
    if (readSpin(line, "setoption name ContemptComplexity value ", -100, 100, &value))
        std::printf("info string set ContemptComplexity to %d\n", ContemptComplexity = value);
    if (readSpin(line, "setoption name MoveOverhead value ", 0, 10000, &value))
        std::printf("info string set MoveOverhead to %d\n", MoveOverhead = value);
    if (strStartsWith(line, "setoption name SyzygyPath value ")) {
        const char* directories = line + std::strlen("setoption name SyzygyPath value ");
        tablebasesSetPath(directories);
        std::printf("info string set SyzygyPath to %s\n", directories);
    }
    if (readSpin(line, "setoption name SyzygyProbeDepth value ", 0, 127, &value))
        std::printf("info string set SyzygyProbeDepth to %u\n", unsigned(TB_PROBE_DEPTH = value));
    setCheckOption(line, "AnalysisMode", &ANALYSISMODE);
    setCheckOption(line, "UCI_Chess960", &state->chess960);
}

#include "uci/go.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "movegen/movegen.h"
#include "search/driver.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/timeman.h"
#include "uci/text.h"

// Never destroyed: a go thread may still release it while the program ends.
Gate& READYLOCK = *new Gate;

namespace {

// Splits a go line into tokens in place at runs of spaces; returns their number.
// (Not strtok: the main thread and the go thread may both be splitting.)
int splitTokens(char* text, char** tokens, int capacity) {
    // The tokens point into text, so they live no longer than that buffer. Overwriting the spaces
    // with NUL bytes is what ends each token.
    int count = 0;
    for (char* p = text; *p && count < capacity;) {
        while (*p == ' ') *p++ = '\0';
        // Spaces at the end of the line lead here, and must not produce an empty token.
        if (!*p) break;
        tokens[count++] = p;
        while (*p && *p != ' ') p++;
    }
    return count;
}

// A buffer of 512 bytes holds 511 characters, at most 256 one-letter words with single spaces
// between them, so 257 places never cut a line short.
constexpr int MAX_GO_TOKENS = GO_TEXT_SIZE / 2 + 1;

}  // namespace

bool goLineHasToken(const char* text, const char* token) {
    // Splitting writes into its buffer, so it works on a copy and leaves the caller's text intact.
    char copy[GO_TEXT_SIZE];
    std::snprintf(copy, sizeof copy, "%s", text);
    char* tokens[MAX_GO_TOKENS];
    int count = splitTokens(copy, tokens, MAX_GO_TOKENS);
    // Token 0 is the command word itself and is passed over.
    for (int i = 1; i < count; i++)
        if (strEquals(tokens[i], token)) return true;
    return false;
}

void parseGoLimits(const char* text, const Board* board, const Move* legal, int legalCount, int multiPV,
                   SearchLimits* limits, int* ponder) {
    char copy[GO_TEXT_SIZE];
    std::snprintf(copy, sizeof copy, "%s", text);
    char* tokens[MAX_GO_TOKENS];
    int count = splitTokens(copy, tokens, MAX_GO_TOKENS);

    // movestogo starts at -1 so that a line without it differs from one that gives 0.
    double wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = -1, movetime = 0;
    int64_t depth = 0, nodes = 0, mate = 0;
    int infinite = 0, searchmoves = 0, named = 0, clock = 0;
    *ponder = 0;

    // A keyword missing its value at the end of the line reads as 0.
    auto value = [&](int& i) -> int64_t { return ++i < count ? readLeadingInteger(tokens[i]) : 0; };

    // value(i) moves i onto the token it reads, so the loop does not take the number for a
    // keyword: in "go depth 12 nodes 5000" depth at 1 consumes token 2, and the next round starts
    // at nodes. A keyword consumes the following token whatever it is.
    for (int i = 1; i < count; i++) {
        const char* token = tokens[i];
        if (strEquals(token, "wtime")) wtime = double(value(i)), clock = 1;
        else if (strEquals(token, "btime")) btime = double(value(i)), clock = 1;
        else if (strEquals(token, "winc")) winc = double(value(i));
        else if (strEquals(token, "binc")) binc = double(value(i));
        else if (strEquals(token, "movestogo")) movestogo = double(value(i));
        else if (strEquals(token, "movetime")) movetime = double(value(i));
        else if (strEquals(token, "depth")) depth = clampValue(value(i), -1000, 1000);
        else if (strEquals(token, "nodes")) nodes = value(i);
        else if (strEquals(token, "mate")) mate = clampValue(value(i), 0, MAX_PLY);
        else if (strEquals(token, "infinite")) infinite = 1;
        else if (strEquals(token, "searchmoves")) searchmoves = 1;
        else if (strEquals(token, "ponder")) *ponder = 1;

        // Every token that spells a legal move is collected; it counts only with searchmoves.
        char moveText[8];
        for (int m = 0; m < legalCount && named < MOVE_LIST_SIZE; m++) {
            // The spelling of castling depends on the board's Chess960 mode, so the comparison has
            // to use the same mode.
            moveToString(legal[m], moveText, board->chess960);
            if (strEquals(token, moveText)) {
                limits->searchMoves[named++] = legal[m];
                break;
            }
        }
    }

    limits->timeLeft = board->turn == BLACK ? btime : wtime;
    limits->increment = board->turn == BLACK ? binc : winc;
    limits->movesToGo = movestogo;
    limits->moveTime = movetime;
    limits->infinite = infinite;
    limits->nodeLimit = nodes > 0 ? uint64_t(nodes) : 0;
    // A movetime of 0 counts as not given. Depth, nodes, movetime and infinite each switch the
    // clock off: "go wtime 60000 depth 10" gives byDepth 1 and byTimeControl 0.
    limits->byMoveTime = movetime != 0;
    // A mate search alone runs until the mate is found; with a clock it is timed as well.
    limits->byTimeControl = movetime == 0 && depth == 0 && !infinite && nodes <= 0 && (mate == 0 || clock);
    limits->mateLimit = int(mate);
    limits->byDepth = depth != 0;
    limits->bySearchMoves = searchmoves;
    limits->depthLimit = int(depth);
    // No more lines can be reported than there are root moves: MultiPV 5 with two moves after
    // searchmoves gives 2. The result is 0 when none was named, which uciGo checks for.
    int lines = searchmoves ? named : legalCount;
    limits->multiPV = multiPV < lines ? multiPV : lines;
}

// The time given to a search that would otherwise run until a stop it cannot read.
constexpr int SEARCH_WITHOUT_INPUT_MS = 5000;

void boundSearchWithoutInput(SearchLimits* limits, int* ponder) {
    if (*ponder) {
        *ponder = 0;
        std::printf("info string no thread to read ponderhit or stop: searching on the clock now\n");
    }
    bool bounded = limits->byTimeControl || limits->byMoveTime || limits->byDepth || limits->nodeLimit;
    if (!bounded) {
        limits->byMoveTime = true;
        limits->moveTime = SEARCH_WITHOUT_INPUT_MS;
        std::printf("info string no thread to read stop: searching for at most %d ms\n", SEARCH_WITHOUT_INPUT_MS);
    } else if (limits->infinite) {
        std::printf("info string no thread to read stop: bestmove follows the search's end\n");
    }
    limits->infinite = false;
    std::fflush(stdout);
}

void uciGo(GoRequest* request) {
    SearchLimits limits{};
    limits.startTime = getRealTime();
    Board* board = request->board;

    Move legal[MOVE_LIST_SIZE];
    int legalCount = genAllLegalMoves(board, legal);
    IS_PONDERING = 0;
    int ponder;
    parseGoLimits(request->text, board, legal, legalCount, request->multiPV, &limits, &ponder);
    if (request->inputUnread) boundSearchWithoutInput(&limits, &ponder);
    if (ponder) IS_PONDERING = 1;
    limits.strengthElo = request->strengthElo;
    if (limits.strengthElo) limits.strengthSeed = nextStrengthSeed();

    // A searchmoves list naming no legal move would leave nothing to play.
    if (limits.bySearchMoves && limits.multiPV == 0 && legalCount > 0) {
        std::printf("info string no legal move in searchmoves, searching all moves\n");
        std::fflush(stdout);
        limits.bySearchMoves = 0;
        limits.multiPV = request->multiPV < legalCount ? request->multiPV : legalCount;
    }

    Move best = MOVE_NONE, ponderMove = MOVE_NONE;
    getBestMove(request->threads, board, &limits, &best, &ponderMove);

    // bestmove may not come before ponderhit or stop, nor before stop in infinite analysis.
    while (IS_PONDERING.load(std::memory_order_relaxed) ||
           (limits.infinite && !request->stopReceived.load(std::memory_order_relaxed)))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    char bestText[8] = "0000", ponderText[8];
    if (best != MOVE_NONE) moveToString(best, bestText, board->chess960);
    if (best != MOVE_NONE && ponderMove != MOVE_NONE) {
        moveToString(ponderMove, ponderText, board->chess960);
        std::printf("bestmove %s ponder %s\n", bestText, ponderText);
    } else {
        std::printf("bestmove %s \n", bestText);
    }
    std::fflush(stdout);
    READYLOCK.release();
}

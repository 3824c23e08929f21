// Glue between the engine's Board and the prober.
#include "tablebases/tablebases.h"

#include <cstdio>
#include <cstring>

#include "bitboards/bits.h"
#include "movegen/move.h"
#include "tablebases/tbindex.h"
#include "tablebases/tbprobe.h"
#include "tablebases/tbregistry.h"
#include "uci/settings.h"

int TB_LARGEST = 0;
static int initialized = 0;

void tablebasesSetPath(const char* value) {
    if (!initialized) {
        initTbIndexTables();
        initialized = 1;
    }
    TB_LARGEST = 0;
    if (tbInitialised()) tb_free();
    if (value[0] == '\0' || std::strcmp(value, "<empty>") == 0) return;
    tb_init(value);
    TB_LARGEST = TB_MaxCardinality > TB_MaxCardinalityDTM ? TB_MaxCardinality : TB_MaxCardinalityDTM;
    std::printf("info string Found %d WDL, %d DTM and %d DTZ tablebase files. Largest %d-men\n", numWdl, numDtm,
                numDtz, TB_LARGEST);
    std::fflush(stdout);
}

TbPosition tbPositionFromBoard(const Board* board, int rule50) {
    TbPosition pos;
    pos.white = board->colours[WHITE];
    pos.black = board->colours[BLACK];
    pos.kings = board->pieces[KING];
    pos.queens = board->pieces[QUEEN];
    pos.rooks = board->pieces[ROOK];
    pos.bishops = board->pieces[BISHOP];
    pos.knights = board->pieces[KNIGHT];
    pos.pawns = board->pieces[PAWN];
    pos.rule50 = uint8_t(rule50 > 255 ? 255 : rule50);
    pos.ep = uint8_t(board->epSquare == NO_SQUARE ? 0 : board->epSquare);
    pos.whiteToMove = board->turn == WHITE;
    return pos;
}

static int cardinality(const Board* board) { return popcount(board->colours[WHITE] | board->colours[BLACK]); }

unsigned tablebasesProbeWDL(const Board* board, int depth) {
    int men = cardinality(board);
    if (board->castleRooks || board->halfMoveCounter != 0 || men > TB_LARGEST) return TB_RESULT_FAILED;
    if ((depth < 0 ? 0 : depth) < TB_PROBE_DEPTH && men >= TB_LARGEST) return TB_RESULT_FAILED;
    TbPosition pos = tbPositionFromBoard(board, 0);
    return tb_probe_wdl(&pos);
}

TablebaseScore tablebaseScore(unsigned code, int height) {
    if (code == TB_LOSS) return {height - TBWIN, BOUND_UPPER};
    if (code == TB_WIN) return {TBWIN - height, BOUND_LOWER};
    return {0, BOUND_EXACT};
}

static Move engineMove(const Board* board, unsigned result) {
    int from = int(tbResultFrom(result)), to = int(tbResultTo(result));
    if (tbResultEnPassant(result)) return makeMove(from, board->epSquare, ENPASS_MOVE);
    unsigned promotion = tbResultPromotion(result);
    if (promotion) return Move(makeMove(from, to, PROMOTION_MOVE) | ((4 - promotion) << 14));
    return makeMove(from, to, NORMAL_MOVE);
}

bool tablebasesProbeDTZ(const Board* board, SearchLimits* limits, Move* best, Move* ponder) {
    if (limits->bySearchMoves || limits->multiPV != 1 || board->castleRooks || cardinality(board) > TB_LARGEST)
        return false;
    TbPosition pos = tbPositionFromBoard(board, board->halfMoveCounter);
    unsigned results[TB_MOVE_LIST + 1];
    unsigned chosen = tb_probe_root(&pos, results);
    if (chosen == TB_RESULT_FAILED) return false;
    if (!ANALYSISMODE) {
        *best = engineMove(board, chosen);
        *ponder = MOVE_NONE;
        return true;
    }
    for (int i = 0; i < MOVE_LIST_SIZE && results[i] != TB_RESULT_FAILED; i++) {
        if (tbResultWdl(results[i]) == tbResultWdl(chosen)) continue;
        limits->excludedMoves[i] = engineMove(board, results[i]);
        char text[8];
        moveToString(limits->excludedMoves[i], text, board->chess960);
        std::printf("info string ignoring %s as per Syzygy\n", text);
    }
    std::fflush(stdout);
    return false;
}

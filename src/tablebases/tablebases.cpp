// Glue between the engine's Board and the prober.
#include "tablebases/tablebases.h"

#include <cstdio>
#include <cstring>

#include "bitboards/bits.h"
#include "board/makemove.h"
#include "core/move.h"
#include "tablebases/prober.h"

int TB_PROBE_DEPTH = 0;
int TB_PROBE_LIMIT = 6;
int TB_50_MOVE_RULE = 1;

int TB_LARGEST = 0;
static int initialized = 0;

void tablebasesSetPath(const char* value) {
    // The index tables do not depend on the path, so they are built once, and before tb_init,
    // which needs them.
    if (!initialized) {
        initTbIndexTables();
        initialized = 1;
    }
    // Cleared before the early return, so an empty path leaves probing switched off.
    TB_LARGEST = 0;
    if (tbInitialised()) tb_free();
    if (value[0] == '\0' || std::strcmp(value, "<empty>") == 0) return;
    tb_init(value);
    TB_LARGEST = TB_MaxCardinality > TB_MaxCardinalityDTM ? TB_MaxCardinality : TB_MaxCardinalityDTM;
    std::printf("info string Found %d WDL, %d DTM and %d DTZ tablebase files. Largest %d-men\n", numWdl, numDtm, numDtz,
                TB_LARGEST);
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
    // The record has one byte for the counter; without the clamp 300 would wrap to 44 and look
    // like a fresh count.
    pos.rule50 = uint8_t(rule50 > 255 ? 255 : rule50);
    // Zero can stand for no square because square 0 is a corner, where en passant cannot happen.
    pos.ep = uint8_t(board->epSquare == NO_SQUARE ? 0 : board->epSquare);
    pos.whiteToMove = board->turn == WHITE;
    return pos;
}

static int cardinality(const Board* board) { return popcount(board->colours[WHITE] | board->colours[BLACK]); }

// The most men a probe may see: what the tables cover, within SyzygyProbeLimit.
static int probeCardinality() { return TB_LARGEST < TB_PROBE_LIMIT ? TB_LARGEST : TB_PROBE_LIMIT; }

// Without the fifty-move rule only the tables' win, draw or loss counts.
static unsigned withoutFiftyMoveRule(unsigned code) {
    if (TB_50_MOVE_RULE || code == TB_RESULT_FAILED) return code;
    return code == TB_CURSED_WIN ? TB_WIN : code == TB_BLESSED_LOSS ? TB_LOSS : code;
}

unsigned tablebasesProbeWDL(const Board* board, int depth) {
    int men = cardinality(board), largest = probeCardinality();
    // The tables hold no castling rights, and their WDL values assume a fifty-move counter of
    // zero. Inside the search, probes therefore happen only right after a capture or pawn move,
    // which is also why 0 is passed as rule50 below.
    if (board->castleRooks || board->halfMoveCounter != 0 || men > largest) return TB_RESULT_FAILED;
    // The depth condition holds back only positions with the largest probed number of men. With
    // TB_PROBE_DEPTH 4 and largest 6, a six-man node at depth 2 is refused while a five-man node
    // is still probed.
    if ((depth < 0 ? 0 : depth) < TB_PROBE_DEPTH && men >= largest) return TB_RESULT_FAILED;
    TbPosition pos = tbPositionFromBoard(board, 0);
    return withoutFiftyMoveRule(tb_probe_wdl(&pos));
}

// Callers must filter out TB_RESULT_FAILED first, since any code other than a loss or win scores
// as a draw. Height makes nearer wins score higher and nearer losses lower.
TablebaseScore tablebaseScore(unsigned code, int height) {
    if (code == TB_LOSS) return {height - TBWIN, BOUND_UPPER};
    if (code == TB_WIN) return {TBWIN - height, BOUND_LOWER};
    return {0, BOUND_EXACT};
}

static Move engineMove(const Board* board, unsigned result) {
    int from = int(tbResultFrom(result)), to = int(tbResultTo(result));
    // The flag is tested first because the engine marks en passant with a move type of its own;
    // the target comes from the board.
    if (tbResultEnPassant(result)) return makeMove(from, board->epSquare, ENPASS_MOVE);
    unsigned promotion = tbResultPromotion(result);
    // The prober counts promotions down from queen 1 to knight 4, the engine's two top bits count
    // up: queen becomes 3 and knight 0.
    if (promotion) return Move(makeMove(from, to, PROMOTION_MOVE) | ((4 - promotion) << 14));
    return makeMove(from, to, NORMAL_MOVE);
}

// The chosen word of the root ranking, with the ranking in results.
static unsigned probeRootWords(const Board* board, unsigned* results) {
    if (board->castleRooks || cardinality(board) > probeCardinality()) return TB_RESULT_FAILED;
    // Without the rule the counter so far does not matter either.
    TbPosition pos = tbPositionFromBoard(board, TB_50_MOVE_RULE ? board->halfMoveCounter : 0);
    return tb_probe_root(&pos, results);
}

// The tables' answer to best: none after mate or stalemate, or when the
// position after it may not be probed.
static Move tablesReply(const Board* board, Move best) {
    // The move is made on a copy, so the caller's board stays as it was and undo is never used.
    Board next = *board;
    UndoInfo undo;
    applyMove(&next, best, &undo);
    // One word more than the longest move list, for the closing TB_RESULT_FAILED.
    unsigned results[TB_MOVE_LIST + 1];
    unsigned chosen = probeRootWords(&next, results);
    return chosen == TB_RESULT_FAILED ? MOVE_NONE : engineMove(&next, chosen);
}

bool tablebasesProbeRoot(const Board* board, TablebaseRoot* root) {
    unsigned results[TB_MOVE_LIST + 1];
    unsigned chosen = probeRootWords(board, results);
    // On failure root is left unwritten, so its fields mean nothing unless true is returned.
    if (chosen == TB_RESULT_FAILED) return false;
    root->best = engineMove(board, chosen);
    root->wdl = withoutFiftyMoveRule(tbResultWdl(chosen));
    root->keepingCount = 0;
    // Both sides of the comparison go through the same folding: without the fifty-move rule, a
    // cursed win (3) and a win (4) both become 4 and are kept together. The index bound keeps the
    // count within the keeping array.
    for (int i = 0; i < MOVE_LIST_SIZE && results[i] != TB_RESULT_FAILED; i++)
        if (withoutFiftyMoveRule(tbResultWdl(results[i])) == root->wdl)
            root->keeping[root->keepingCount++] = engineMove(board, results[i]);
    root->reply = tablesReply(board, root->best);
    return true;
}

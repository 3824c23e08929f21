// Probes on top of probe_table: captures are resolved by a small alpha-beta
// search because the tables assume that no capture improves on the stored value.
#include <climits>

#include "tablebases/prober.h"

// Combines stored table values with short searches to answer win/draw/loss and distance questions.
// Control runs from tb_probe_root through probe_dtz to probe_wdl, which tries captures with
// probe_ab before it reads the table. They share one success word: 0 is failure and must be tested
// before the value is used, 2 means a capture settles the value, and -1 from the table makes
// probe_dtz search one ply. WdlToDtz, indexed by the value plus 2, gives the distance when the
// best move zeroes the fifty-move counter.
const int WdlToDtz[5] = {-1, -101, 0, 101, 1};

// Each level negates the value and swaps the window for the other side. The recursion ends because
// every capture removes a man. The table is read last, so a capture that reaches beta saves that
// read.
int probe_ab(const TbPosition* pos, int alpha, int beta, int* success) {
    TbMove moves[TB_CAPTURE_LIST];
    TbMove* end = brontel_gen_captures(pos, moves);
    TbPosition next;
    for (TbMove* m = moves; m < end; m++) {
        if (!brontel_do_move(&next, pos, *m)) continue;
        int v = -probe_ab(&next, -beta, -alpha, success);
        if (*success == 0) return 0;
        if (v > alpha) {
            if (v >= beta) return v;
            alpha = v;
        }
    }
    int v = probe_table(pos, 0, success, TB_WDL);
    return alpha > v ? alpha : v;
}

int probe_wdl(const TbPosition* pos, int* success) {
    *success = 1;
    // -3 lies below every WDL value and so means that no such capture was found. En passant is
    // kept apart because the table value does not account for it.
    int bestCap = -3, bestEp = -3;
    TbMove moves[TB_CAPTURE_LIST];
    TbMove* end = brontel_gen_captures(pos, moves);
    TbPosition next;
    for (TbMove* m = moves; m < end; m++) {
        if (!brontel_do_move(&next, pos, *m)) continue;
        int v = -probe_ab(&next, -2, -bestCap, success);
        if (*success == 0) return 0;
        if (v > bestCap) {
            // Nothing beats 2, so neither the other captures nor the table need to be looked at.
            if (v == 2) {
                *success = 2;
                return 2;
            }
            if (tbIsEnPassant(pos, *m)) bestEp = bestEp > v ? bestEp : v;
            else bestCap = v;
        }
    }
    int v = probe_table(pos, 0, success, TB_WDL);
    if (*success == 0) return 0;
    // An en-passant capture that beats the table decides the result; otherwise it competes like
    // any other capture.
    if (bestEp > bestCap) {
        if (bestEp > v) {
            *success = 2;
            return bestEp;
        }
        bestCap = bestEp;
    }
    // On a tie the capture wins. Only a positive value sets success to 2, so a losing position
    // still has its distance read from the DTZ table.
    if (bestCap >= v) {
        *success = 1 + (bestCap > 0);
        return bestCap;
    }
    // The table value assumes en passant can be ignored; when it is the only
    // legal move, a stalemate-by-table is really the en-passant outcome.
    if (bestEp > -3 && v == 0) {
        TbMove all[TB_MOVE_LIST];
        TbMove* allEnd = brontel_gen_moves(pos, all);
        bool otherLegal = false;
        for (TbMove* m = all; m < allEnd && !otherLegal; m++)
            if (!tbIsEnPassant(pos, *m) && brontel_do_move(&next, pos, *m)) otherLegal = true;
        if (!otherLegal && !brontel_is_check(pos)) {
            *success = 2;
            return bestEp;
        }
    }
    return v;
}

int probe_dtz(const TbPosition* pos, int* success) {
    int wdl = probe_wdl(pos, success);
    if (*success == 0 || wdl == 0) return 0;
    // A cursed win by capture has wdl 1, so index 3 gives distance 101.
    if (*success == 2) return WdlToDtz[wdl + 2];

    TbMove moves[TB_MOVE_LIST];
    TbMove* end = brontel_gen_moves(pos, moves);
    TbPosition next;
    if (wdl > 0) {
        end = tbFilterLegal(pos, moves, end);
        for (TbMove* m = moves; m < end; m++) {
            // Captures were already tried in probe_wdl. A quiet pawn move that keeps the value
            // zeroes the counter, which makes the distance 1 or 101 without a table read.
            if (!tbIsPawnMove(pos, *m) || tbIsCapture(pos, *m)) continue;
            brontel_do_move(&next, pos, *m);
            int v = -probe_wdl(&next, success);
            if (*success == 0) return 0;
            if (v == wdl) return WdlToDtz[wdl + 2];
        }
    }

    // The stored distance is added to the base: wdl 2 with 14 gives 15, and wdl -1 with 14 gives
    // -101 - 14 = -115.
    int dtz = probe_table(pos, wdl, success, TB_DTZ);
    if (*success >= 0) return wdl > 0 ? WdlToDtz[wdl + 2] + dtz : WdlToDtz[wdl + 2] - dtz;

    // The table holds the other side to move: one ply of search.
    int best = wdl > 0 ? INT_MAX : WdlToDtz[wdl + 2];
    // Skipped captures and pawn moves are already covered: by the earlier steps when winning, and
    // by the starting value of best when losing.
    for (TbMove* m = moves; m < end; m++) {
        if (tbIsCapture(pos, *m) || tbIsPawnMove(pos, *m) || !brontel_do_move(&next, pos, *m)) continue;
        int v = -probe_dtz(&next, success);
        // A mated child reports -1, so v is 1; without this case a mate in one would count as 2.
        if (v == 1 && tbIsMate(&next)) best = 1;
        else if (wdl > 0) {
            if (v > 0 && v + 1 < best) best = v + 1;
        } else if (v - 1 < best) best = v - 1;
        if (*success == 0) return 0;
    }
    return best;
}

unsigned tb_probe_wdl(const TbPosition* pos) {
    int success;
    int v = probe_wdl(pos, &success);
    return success == 0 ? TB_RESULT_FAILED : unsigned(v + 2);
}

constexpr int ILLEGAL_SCORE = 0x7FFF;

// Distance 30 with 75 plies on the counter makes 105, which is past 100 and so only a cursed win.
static unsigned winCode(int distance, int rule50) { return distance + rule50 <= 100 ? TB_WIN : TB_CURSED_WIN; }
static unsigned lossCode(int distance, int rule50) { return distance + rule50 > 100 ? TB_BLESSED_LOSS : TB_LOSS; }

static unsigned moveBits(const TbPosition* pos, TbMove move) {
    return unsigned(tbMoveTo(move)) << 4 | unsigned(tbMoveFrom(move)) << 10 | unsigned(tbMovePromotion(move)) << 16 |
           unsigned(tbIsEnPassant(pos, move)) << 19;
}

unsigned tb_probe_root(const TbPosition* pos, unsigned* results) {
    int success;
    int dtz = probe_dtz(pos, &success);
    if (success == 0) return TB_RESULT_FAILED;
    TbMove moves[TB_MOVE_LIST];
    TbMove* end = brontel_gen_moves(pos, moves);
    int count = int(end - moves);
    results[0] = TB_RESULT_FAILED;
    if (count == 0) return TB_RESULT_FAILED;

    int scores[TB_MOVE_LIST];
    int r = pos->rule50, drawingMoves = 0, written = 0;
    TbPosition next;
    for (int i = 0; i < count; i++) {
        if (!brontel_do_move(&next, pos, moves[i])) {
            scores[i] = ILLEGAL_SCORE;
            continue;
        }
        int v;
        unsigned code, distance;
        if (dtz > 0 && tbIsMate(&next)) {
            v = 1;
            code = winCode(v, r);
            distance = 1;
        } else if (next.rule50 != 0) {
            // The counter kept running, so the child's distance grows by one ply and changes sign:
            // -4 becomes 5, and 7 becomes -8.
            int e = probe_dtz(&next, &success);
            // INT_MAX is the marker of a won position without continuation.
            if (success == 0 || e == INT_MAX) return TB_RESULT_FAILED;
            if (e < 0) {
                v = 1 - e;
                code = winCode(v, r);
                distance = unsigned(v);
            } else if (e > 0) {
                v = -(e + 1);
                code = lossCode(e + 1, r);
                distance = unsigned(e + 1);
            } else {
                v = 0;
                code = TB_DRAW;
                distance = 0;
                drawingMoves++;
            }
        } else {
            // The move zeroed the counter, so the WDL value alone fixes the distance; 2 - w is the
            // negated value plus 2.
            int w = probe_wdl(&next, &success);
            if (success == 0) return TB_RESULT_FAILED;
            v = WdlToDtz[2 - w];
            if (v < 0) code = lossCode(-v, r), distance = unsigned(-v);
            else if (v > 0) code = winCode(v, r), distance = unsigned(v);
            else code = TB_DRAW, distance = 0, drawingMoves++;
        }
        scores[i] = v;
        // results skips illegal moves while scores keeps the index of moves, so the two must not
        // be indexed alike.
        results[written++] = code | moveBits(pos, moves[i]) | distance << 20;
    }
    results[written] = TB_RESULT_FAILED;

    int chosen = -1;
    if (dtz > 0) {
        for (int i = 0; i < count; i++)
            if (scores[i] != ILLEGAL_SCORE && scores[i] > 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
    } else if (dtz < 0) {
        // The most negative score is the longest resistance. Illegal moves drop out because
        // ILLEGAL_SCORE is positive.
        for (int i = 0; i < count; i++)
            if (scores[i] < 0 && (chosen < 0 || scores[i] < scores[chosen])) chosen = i;
    } else {
        if (drawingMoves == 0) return TB_RESULT_FAILED;
        // Choosing by key instead of at random gives the same move for the same position. k drops
        // only on drawing moves, so k = 2 takes the third of them.
        uint64_t k = brontel_calc_key(pos, !pos->whiteToMove) % uint64_t(drawingMoves);
        for (int i = 0; i < count && chosen < 0; i++)
            if (scores[i] == 0 && k-- == 0) chosen = i;
    }
    if (chosen < 0 || moves[chosen] == 0 || moves[chosen] == 0xFFFE || moves[chosen] == 0xFFFF) return TB_RESULT_FAILED;

    // The returned word carries the root's own distance, not the score of the chosen move.
    unsigned code, distance = unsigned(dtz < 0 ? -dtz : dtz);
    if (dtz > 0) code = winCode(dtz, r);
    else if (dtz < 0) code = lossCode(-dtz, r);
    else code = TB_DRAW;
    return code | moveBits(pos, moves[chosen]) | distance << 20;
}

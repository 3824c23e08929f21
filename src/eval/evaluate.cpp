/*
 * Turns a position into one number for the side to move. With USE_NNUE set, evaluateBoard takes
 * the network's value and adds networkContempt; otherwise it tries the cache of whole evaluations,
 * then the pawn-king cache, and has evaluateWhiteView sum what is still needed. The terms share
 * one EvalInfo that fills up as they run, so their order matters. Values stay in White's view
 * until fromSideToMove adds sign and tempo, which lets one cached number serve both sides to move.
 */
#include "eval/evaluate.h"

#include "eval/classical/networks.h"
#include "eval/classical/terms.h"
#include "nnue/stack.h"

// One rook each and no other pieces gives 24 - 4 = 20, which endgameShare turns into (20 * 256 +
// 12) / 24 = 213 of 256.
int gamePhase(const Board* board) {
    return 24 - 4 * popcount(board->pieces[QUEEN]) - 2 * popcount(board->pieces[ROOK]) -
           popcount(board->pieces[KNIGHT] | board->pieces[BISHOP]);
}

using ColourTerm = PackedScore (*)(EvalInfo*, const Board*, int);

// White's value minus Black's, White's first: later terms read maps filled here.
static inline PackedScore bothColours(ColourTerm term, EvalInfo* ei, const Board* board, EvalTrace* trace,
                                      EvalTerm row) {
    // Two statements, because C++ leaves open which operand of a subtraction is evaluated first.
    PackedScore white = term(ei, board, WHITE);
    PackedScore black = term(ei, board, BLACK);
    if (trace) traceColours(trace, row, white, black);
    return white - black;
}

static inline PackedScore single(PackedScore value, EvalTrace* trace, EvalTerm row) {
    if (trace) traceTotal(trace, row, value);
    return value;
}

// The blended evaluation from White's view, before the tempo bonus. With
// pawnKingHit the pawn and king-pawn work is taken from the cache; without
// it, it is computed and written to pawnKingMiss for storing. useNetworkCache
// lets the endgame network use its shared accumulator cache.
static int evaluateWhiteView(const Board* board, PackedScore contempt, const PawnKingEntry* pawnKingHit,
                             PawnKingEntry* pawnKingMiss, bool useNetworkCache, EvalTrace* trace) {
    EvalInfo ei;
    initEvalInfo(&ei, board, pawnKingHit);

    // On a hit these four fields replace both pawn functions and the pawn-king network, whose
    // output is already inside score.
    if (pawnKingHit) {
        ei.passers = pawnKingHit->passers;
        ei.pawnKingScore = pawnKingHit->score;
        ei.shelterSafety[WHITE] = pawnKingHit->safetyWhite;
        ei.shelterSafety[BLACK] = pawnKingHit->safetyBlack;
    } else {
        PackedScore white = evaluatePawns(&ei, board, WHITE);
        PackedScore black = evaluatePawns(&ei, board, BLACK);
        // Sets the shelter safety that evaluateKings needs, so it has to run before the king term.
        white += evaluateKingsPawns(&ei, board, WHITE);
        black += evaluateKingsPawns(&ei, board, BLACK);
        ei.pawnKingScore = white - black;
        if (trace) traceColours(trace, TERM_PAWNS, white, black);
    }

    // All piece attack maps must be complete before the king terms.
    PackedScore eval = 0;
    eval += bothColours(evaluateKnights, &ei, board, trace, TERM_KNIGHTS);
    eval += bothColours(evaluateBishops, &ei, board, trace, TERM_BISHOPS);
    eval += bothColours(evaluateRooks, &ei, board, trace, TERM_ROOKS);
    eval += bothColours(evaluateQueens, &ei, board, trace, TERM_QUEENS);
    eval += bothColours(evaluateKings, &ei, board, trace, TERM_KINGS);
    eval += bothColours(evaluatePassed, &ei, board, trace, TERM_PASSED);
    eval += bothColours(evaluateThreats, &ei, board, trace, TERM_THREATS);
    eval += bothColours(evaluateSpace, &ei, board, trace, TERM_SPACE);

    // Goes into pawnKingScore rather than eval, so that it is stored with the entry and not
    // computed again on a hit.
    if (!pawnKingHit) ei.pawnKingScore += single(computePKNetwork(board), trace, TERM_PK_NETWORK);

    eval += ei.pawnKingScore;
    eval += single(board->psqtmat, trace, TERM_MATERIAL);
    eval += single(contempt, trace, TERM_CONTEMPT);

    if (endgameNetworkApplies(board))
        eval += single(evaluateEndgames(board, useNetworkCache), trace, TERM_ENDGAME_NETWORK);
    else if (trace) traceTotal(trace, TERM_ENDGAME_NETWORK, 0);

    eval += single(evaluateClosedness(&ei, board), trace, TERM_CLOSEDNESS);
    // Complexity depends on the sum so far and the scale factor on the sum including complexity,
    // so new terms belong above this line.
    eval += single(evaluateComplexity(&ei, board, eval), trace, TERM_COMPLEXITY);

    int phase = gamePhase(board);
    int factor = evaluateScaleFactor(board, eval);
    // With halves 100 and 40, share 128 and full scale this gives (12800 + 5120) / 256 = 70; at
    // half scale it gives 60.
    int result = blendPhases(midgameOf(eval), endgameOf(eval), endgameShare(phase), factor);

    if (!pawnKingHit)
        *pawnKingMiss = PawnKingEntry{board->pawnKingHash, ei.passers, ei.pawnKingScore, ei.shelterSafety[WHITE],
                                      ei.shelterSafety[BLACK]};
    if (trace) {
        trace->phase = phase;
        trace->scaleFactor = factor;
        trace->whiteView = result;
    }
    return result;
}

// A White view of 50 becomes 70 with White to move and -30 with Black to move: the bonus goes to
// whoever moves.
static int fromSideToMove(const Board* board, int whiteView) {
    return board->turn == WHITE ? whiteView + Tempo : Tempo - whiteView;
}

// No tempo and no drawish scaling here: the contempt is blended at full weight, and only the sign
// follows the side to move.
int networkContempt(const Board* board, PackedScore contempt) {
    if (!contempt) return 0;
    const int whiteView =
        blendPhases(midgameOf(contempt), endgameOf(contempt), endgameShare(gamePhase(board)), SCALE_DEFAULT);
    return board->turn == WHITE ? whiteView : -whiteView;
}

int evaluateBoard(EvalState* state, int height, const Board* board) {
    if (USE_NNUE)
        return nnueEvaluateStack(state->nnueStack, &state->nnueCache, height, board) +
               networkContempt(board, state->contempt);

    int cached;
    if (getCachedEvaluation(state, board, &cached)) return fromSideToMove(board, cached);

    const PawnKingEntry* pawnKingHit = getCachedPawnKingEval(state, board);
    // Filled only on a miss, so the store below must stay under the same condition.
    PawnKingEntry pawnKingMiss;
    int eval = evaluateWhiteView(board, state->contempt, pawnKingHit, &pawnKingMiss, true, nullptr);

    storeCachedEvaluation(state, board, eval);
    if (!pawnKingHit) storeCachedPawnKingEval(state, &pawnKingMiss);
    return fromSideToMove(board, eval);
}

// The null hit forces every term to be computed, which also fills the trace's pawn and network
// rows. evaluateWhiteView then writes its entry, so it needs a real target even though the result
// is dropped.
int evaluateBoardUncached(const Board* board, PackedScore contempt, EvalTrace* trace) {
    if (trace) *trace = EvalTrace{};
    PawnKingEntry unused;
    int value = fromSideToMove(board, evaluateWhiteView(board, contempt, nullptr, &unused, false, trace));
    if (trace) trace->sideToMove = value;
    return value;
}

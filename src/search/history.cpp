/*
 * Keeps each thread's record of which moves caused fail highs and turns it into move-ordering
 * scores. Readers and updates share the same entry lookups, which derive their indices from the
 * board, moveStack and pieceStack at the current height. Both must therefore run while the board
 * shows the position in which the moves are played, before the move is made or after it is undone.
 */
#include "search/history.h"

#include <algorithm>

// An entry settles where both terms of updateHistory cancel, at 32 * 512 = 16384. With a bonus of
// 400 it climbs from 0 to 12800, then to 12800 + 12800 - 10000 = 15600.
static constexpr int HISTORY_DIVISOR = 512;
static constexpr int HISTORY_MULTIPLIER = 32;

static bool isRealMove(Move move) { return move != MOVE_NONE && move != MOVE_NULL; }

// Grows with the square of the depth up to 400, reached at depth 20. Staying below HISTORY_DIVISOR
// keeps a step from overshooting the limit, so entries fit in int16_t.
static int historyBonus(int depth) { return std::min(std::max(depth, 0) * std::max(depth, 0), 400); }

// Moves the entry toward +-16384 with steps that shrink near the limit.
static void updateHistory(int16_t* entry, int delta, int bonus) {
    *entry = int16_t(*entry + HISTORY_MULTIPLIER * delta - *entry * bonus / HISTORY_DIVISOR);
}

static int movingType(const SearchThread* thread, Move move) {
    return pieceType(thread->board.squares[moveFrom(move)]);
}

// En passant and promotions count as capturing a pawn.
static int capturedType(const SearchThread* thread, Move move) {
    return moveType(move) == NORMAL_MOVE ? pieceType(thread->board.squares[moveTo(move)]) : PAWN;
}

// The entry lookups serve both the readers (const thread) and the updates.
template <class Thread>
static auto* captureEntry(Thread* thread, Move move) {
    return &thread->chistory[movingType(thread, move)][moveTo(move)][capturedType(thread, move)];
}

// The continuation entry of move after the move `back` plies up, or null
// when there is no real move there.
template <class Thread>
static auto* continuationEntry(Thread* thread, int table, int back, Move move) {
    // The index is negative when height is less than back, so moveStack needs readable entries
    // before height 0.
    const int height = thread->height - back;
    const Move earlier = thread->moveStack[height];
    using Entry = decltype(&thread->continuation[0][0][0][0][0]);
    if (!isRealMove(earlier)) return Entry(nullptr);
    return &thread->continuation[table][thread->pieceStack[height]][moveTo(earlier)][movingType(thread, move)]
                                [moveTo(move)];
}

static int continuationValue(const SearchThread* thread, int table, int back, Move move) {
    const int16_t* entry = continuationEntry(thread, table, back, move);
    return entry ? *entry : 0;
}

void getRefutationMoves(const SearchThread* thread, Move* killer1, Move* killer2, Move* counter) {
    const int height = thread->height;
    // The previous move was the opponent's, hence the !turn index into cmtable.
    const Move previous = thread->moveStack[height - 1];
    *killer1 = thread->killers[height][0];
    *killer2 = thread->killers[height][1];
    *counter = isRealMove(previous)
                 ? thread->cmtable[!thread->board.turn][thread->pieceStack[height - 1]][moveTo(previous)]
                 : MOVE_NONE;
}

// Table 0 is paired with the move one ply back and table 1 with the move two plies back; the
// updates must use the same pairs.
int getHistory(const SearchThread* thread, Move move, int* cmhist, int* fmhist) {
    *cmhist = continuationValue(thread, 0, 1, move);
    *fmhist = continuationValue(thread, 1, 2, move);
    return thread->butterfly[thread->board.turn][moveFrom(move)][moveTo(move)] + *cmhist + *fmhist;
}

int getCaptureHistory(const SearchThread* thread, Move move) {
    const bool queenPromotion = moveType(move) == PROMOTION_MOVE && movePromoType(move) == QUEEN;
    // Entries stay within 16384 either way, so 64000 puts any queen promotion above every other
    // noisy move.
    return *captureEntry(thread, move) + (queenPromotion ? 64000 : 0);
}

void getHistoryScores(const SearchThread* thread, const Move* moves, int* scores, int count) {
    int cmhist, fmhist;
    for (int i = 0; i < count; i++) scores[i] = getHistory(thread, moves[i], &cmhist, &fmhist);
}

// Returns the bare entries without the queen promotion bonus of getCaptureHistory; scoreNoisyMoves
// adds its own offsets.
void getCaptureHistories(const SearchThread* thread, const Move* moves, int* scores, int count) {
    for (int i = 0; i < count; i++) scores[i] = *captureEntry(thread, moves[i]);
}

void updateKillerMoves(SearchThread* thread, Move move) {
    Move* killers = thread->killers[thread->height];
    // Returning early keeps the two slots different; otherwise a repeated killer would push out
    // the second one.
    if (killers[0] == move) return;
    killers[1] = killers[0];
    killers[0] = move;
}

void updateHistoryHeuristics(SearchThread* thread, const Move* quiets, int quietCount, int depth) {
    const int height = thread->height;
    // Needs quietCount of at least 1, since the last quiet move is taken as the best.
    const Move best = quiets[quietCount - 1];
    const Move previous = thread->moveStack[height - 1];

    updateKillerMoves(thread, best);
    if (isRealMove(previous))
        thread->cmtable[!thread->board.turn][thread->pieceStack[height - 1]][moveTo(previous)] = best;

    // A first quiet move failing high at shallow depth says little.
    if (depth <= 3 && quietCount == 1) return;

    const int bonus = historyBonus(depth);
    for (int i = 0; i < quietCount; i++) {
        const Move move = quiets[i];
        // At depth 5 the bonus is 25, so an empty entry moves to 800 for the best move and to -800
        // for the others.
        const int delta = move == best ? bonus : -bonus;
        updateHistory(&thread->butterfly[thread->board.turn][moveFrom(move)][moveTo(move)], delta, bonus);
        if (int16_t* entry = continuationEntry(thread, 0, 1, move)) updateHistory(entry, delta, bonus);
        if (int16_t* entry = continuationEntry(thread, 1, 2, move)) updateHistory(entry, delta, bonus);
    }
}

void updateCaptureHistories(SearchThread* thread, Move best, const Move* tacticals, int tacticalCount, int depth) {
    // When best is a quiet move it matches none of the tacticals, and all of them are penalised.
    const int bonus = historyBonus(depth);
    for (int i = 0; i < tacticalCount; i++)
        updateHistory(captureEntry(thread, tacticals[i]), tacticals[i] == best ? bonus : -bonus, bonus);
}

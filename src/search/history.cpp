/*
 * Reads and trains the tables that rank moves for one search thread. Capture and continuation
 * scores are read and updated through the same entry helpers, so training reaches the very slot a
 * later lookup reads. The helpers take the moving piece from the thread's board and earlier moves
 * from moveStack and pieceStack. Lookups and updates must therefore run with the board at the node
 * the moves belong to, before any of them is made or after it is taken back.
 */
#include "search/history.h"

#include <algorithm>

#include "search/params.h"

static bool isRealMove(Move move) { return move != MOVE_NONE && move != MOVE_NULL; }

// Grows with the square of the depth up to a cap: with the defaults, depth 5 gives 32 * 25 = 800
// and depth 20 just reaches 12800. A negative depth counts as 0, since squaring it would yield a
// positive bonus.
static int historyBonus(int depth) {
    const int d = std::max(depth, 0);
    return std::min(HistoryBonusScale * d * d, HistoryBonusMax);
}

static int movingType(const SearchThread* thread, Move move) {
    return pieceType(thread->board.squares[moveFrom(move)]);
}

// En passant and promotions count as capturing a pawn.
static int capturedType(const SearchThread* thread, Move move) {
    // The captures table has five victim slots and an empty square reads as type 6, so a
    // NORMAL_MOVE must land on a piece other than a king to stay in range.
    return moveType(move) == NORMAL_MOVE ? pieceType(thread->board.squares[moveTo(move)]) : PAWN;
}

// The entry lookups serve both the readers (const thread) and the updates.
template <class Thread>
static auto* captureEntry(Thread* thread, Move move) {
    return &thread->histories.captures[movingType(thread, move)][moveTo(move)][capturedType(thread, move)];
}

// The continuation entry of move after the move `back` plies up, or null
// when there is no real move there.
template <class Thread>
static auto* continuationEntry(Thread* thread, int table, int back, Move move) {
    const int height = thread->height - back;
    const Move earlier = thread->moveStack[height];
    auto& continuation = thread->histories.continuation;
    using Entry = decltype(&continuation[0][0][0][0][0]);
    // Both returns need one pointer type for auto* to deduce, hence the typed null; Entry points
    // to const when Thread is const. The earlier piece comes from pieceStack, because a promotion
    // or a capture since then may have changed what stands on its target square.
    if (!isRealMove(earlier)) return Entry(nullptr);
    return &continuation[table][thread->pieceStack[height]][moveTo(earlier)][movingType(thread, move)][moveTo(move)];
}

static int continuationValue(const SearchThread* thread, int table, int back, Move move) {
    const int16_t* entry = continuationEntry(thread, table, back, move);
    return entry ? *entry : 0;
}

void getRefutationMoves(const SearchThread* thread, Move* killer1, Move* killer2, Move* counter) {
    const int height = thread->height;
    const Move previous = thread->moveStack[height - 1];
    const SearchHistories& histories = thread->histories;
    *killer1 = histories.killers[height][0];
    *killer2 = histories.killers[height][1];
    *counter = isRealMove(previous)
                 ? histories.counterMoves[!thread->board.turn][thread->pieceStack[height - 1]][moveTo(previous)]
                 : MOVE_NONE;
}

int getHistory(const SearchThread* thread, Move move, int* cmhist, int* fmhist) {
    *cmhist = continuationValue(thread, 0, 1, move);
    *fmhist = continuationValue(thread, 1, 2, move);
    return thread->histories.butterfly[thread->board.turn][moveFrom(move)][moveTo(move)] + *cmhist + *fmhist;
}

int getCaptureHistory(const SearchThread* thread, Move move) {
    const bool queenPromotion = moveType(move) == PROMOTION_MOVE && movePromoType(move) == QUEEN;
    return *captureEntry(thread, move) + (queenPromotion ? 64000 : 0);
}

void getHistoryScores(const SearchThread* thread, const Move* moves, int* scores, int count) {
    int cmhist, fmhist;
    for (int i = 0; i < count; i++) scores[i] = getHistory(thread, moves[i], &cmhist, &fmhist);
}

// Plain table entries, without the 64000 that getCaptureHistory adds for a queen promotion;
// scoreNoisyMoves adds its own offsets.
void getCaptureHistories(const SearchThread* thread, const Move* moves, int* scores, int count) {
    for (int i = 0; i < count; i++) scores[i] = *captureEntry(thread, moves[i]);
}

void updateKillerMoves(SearchThread* thread, Move move) {
    Move* killers = thread->histories.killers[thread->height];
    // Without this test a repeated killer would fill both slots and push out the other one. With
    // {A, B} stored, a new B gives {B, A}.
    if (killers[0] == move) return;
    killers[1] = killers[0];
    killers[0] = move;
}

void updateHistoryHeuristics(SearchThread* thread, const Move* quiets, int quietCount, int depth) {
    const int height = thread->height;
    // Needs quietCount to be at least 1.
    const Move best = quiets[quietCount - 1];
    const Move previous = thread->moveStack[height - 1];
    SearchHistories& histories = thread->histories;

    updateKillerMoves(thread, best);
    if (isRealMove(previous))
        histories.counterMoves[!thread->board.turn][thread->pieceStack[height - 1]][moveTo(previous)] = best;

    // A first quiet move failing high at shallow depth says little.
    if (depth <= 3 && quietCount == 1) return;

    const int bonus = historyBonus(depth);
    for (int i = 0; i < quietCount; i++) {
        const Move move = quiets[i];
        // At depth 5 the best move gets +800 and each quiet move tried before it -800. Gravity
        // then scales the step: an entry at 8192 gains 800 - 8192 * 800 / 16384 = 400.
        const int delta = move == best ? bonus : -bonus;
        histories.butterfly.update(histories.butterfly[thread->board.turn][moveFrom(move)][moveTo(move)], delta);
        if (int16_t* entry = continuationEntry(thread, 0, 1, move)) histories.continuation.update(*entry, delta);
        if (int16_t* entry = continuationEntry(thread, 1, 2, move)) histories.continuation.update(*entry, delta);
    }
}

// When best is not among the tacticals, as after a fail high by a quiet move, every listed move is
// penalised.
void updateCaptureHistories(SearchThread* thread, Move best, const Move* tacticals, int tacticalCount, int depth) {
    const int bonus = historyBonus(depth);
    for (int i = 0; i < tacticalCount; i++)
        thread->histories.captures.update(*captureEntry(thread, tacticals[i]), tacticals[i] == best ? bonus : -bonus);
}

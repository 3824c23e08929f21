/*
 * Hands out a node's moves in stages and judges exchanges on a single square. The stage kept in
 * the picker tells the next call where to resume, and a stage with nothing left falls through to
 * the one after it. Noisy moves fill the front of one array and quiet moves follow them; a move
 * handed out from either part is replaced by the last live one there. The exchange test lets good
 * noisy moves out early and leaves the failed ones for the end. Each call needs the board back at
 * the position the picker was set up for.
 */
#include "search/movepicker.h"

#include <cassert>

#include "bitboards/attacks.h"
#include "board/board.h"
#include "movegen/movegen.h"
#include "search/history.h"

// Indexed by the victim's type. The steps are small enough for capture history to overrule them: a
// pawn capture whose history is 10000 higher goes before a queen capture, which adds 9600.
const int MVVAugment[5] = {0, 2400, 2400, 4800, 9600};

void initMovePicker(MovePicker* picker, SearchThread* thread, Move ttMove) {
    picker->noisySize = picker->noisyLeft = picker->quietLeft = 0;
    picker->stage = STAGE_TABLE;
    picker->type = NORMAL_PICKER;
    picker->threshold = 0;
    picker->tableMove = ttMove;
    // Copied once, at the thread's current height, so killers stored later while this node is
    // searched do not change the picker's choice or what it filters out.
    getRefutationMoves(thread, &picker->killer1, &picker->killer2, &picker->counter);
    picker->thread = thread;
}

void initSingularMovePicker(MovePicker* picker, SearchThread* thread, Move ttMove) {
    initMovePicker(picker, thread, ttMove);
    // tableMove stays set although its stage is skipped: the later stages compare against it and
    // drop the move when they meet it.
    picker->stage = STAGE_GENERATE_NOISY;
}

void initNoisyMovePicker(MovePicker* picker, SearchThread* thread, int threshold) {
    picker->noisySize = picker->noisyLeft = picker->quietLeft = 0;
    picker->stage = STAGE_GENERATE_NOISY;
    picker->type = NOISY_PICKER;
    picker->threshold = threshold;
    // With these cleared nothing is filtered out as already handed out. Moves that fail the
    // threshold are never returned, because the bad noisy stage serves only NORMAL_PICKER.
    picker->tableMove = picker->killer1 = picker->killer2 = picker->counter = MOVE_NONE;
    picker->thread = thread;
}

// Capture history, then the victim, and promotions above everything.
static void scoreNoisyMoves(MovePicker* picker, const Board* board) {
    getCaptureHistories(picker->thread, picker->moves, picker->values, picker->noisySize);
    for (int i = 0; i < picker->noisySize; i++) {
        const Move move = picker->moves[i];
        if (moveType(move) == NORMAL_MOVE) picker->values[i] += MVVAugment[pieceType(board->squares[moveTo(move)])];
        const bool queenPromotion = moveType(move) == PROMOTION_MOVE && movePromoType(move) == QUEEN;
        // The offset keeps every value positive, since history goes no lower than -16384 by
        // default, and so leaves -1 free to mark failed moves. Taking a rook with history -3000
        // scores -3000 + 4800 + 64000 = 65800. Promotions to other pieces get only the 64000.
        picker->values[i] += queenPromotion ? 128000 : 64000;
    }
}

// Index of the highest value in [begin, end); the lowest index on ties.
static int bestIndex(const int* values, int begin, int end) {
    int best = begin;
    for (int i = begin + 1; i < end; i++)
        if (values[i] > values[best]) best = i;
    return best;
}

// Removes the move at index, filling its slot with the move (and value) at last.
static Move takeMove(MovePicker* picker, int index, int last) {
    // The value travels with the move that fills the gap, so a -1 mark stays attached to its move.
    const Move move = picker->moves[index];
    picker->moves[index] = picker->moves[last];
    picker->values[index] = picker->values[last];
    return move;
}

static bool isSpecial(const MovePicker* picker, Move move) {
    return move == picker->tableMove || move == picker->killer1 || move == picker->killer2 || move == picker->counter;
}

// Called when a noisy move is handed out, so that a killer or counter move equal to it is not
// returned a second time by its own stage.
static void forgetSpecial(MovePicker* picker, Move move) {
    if (move == picker->killer1) picker->killer1 = MOVE_NONE;
    if (move == picker->killer2) picker->killer2 = MOVE_NONE;
    if (move == picker->counter) picker->counter = MOVE_NONE;
}

// skipQuiets may change between calls. Setting it while quiet moves remain ends their stage for
// good, and the picker goes on to the bad noisy moves.
Move selectNextMove(MovePicker* picker, Board* board, int skipQuiets) {
    if (picker->type == NOISY_PICKER) skipQuiets = 1;

    switch (picker->stage) {
    case STAGE_TABLE:
        // The stage is advanced before any return, here and in the killer and counter stages, or
        // the next call would hand out the same move again.
        picker->stage = STAGE_GENERATE_NOISY;
        if (moveIsPseudoLegal(board, picker->tableMove)) return picker->tableMove;
        [[fallthrough]];

    case STAGE_GENERATE_NOISY:
        picker->noisySize = picker->noisyLeft = genAllNoisyMoves(board, picker->moves);
        scoreNoisyMoves(picker, board);
        picker->stage = STAGE_GOOD_NOISY;
        [[fallthrough]];

    case STAGE_GOOD_NOISY:
        while (picker->noisyLeft > 0) {
            const int best = bestIndex(picker->values, 0, picker->noisyLeft);
            // Failed moves are marked -1; every other value is positive.
            if (picker->values[best] < 0) break;
            // The exchange test runs only when a move comes up as the best, so a search that stops
            // early never pays for the rest. A failed move stays in the live range with -1; once
            // the best value is negative, all that remain have failed.
            if (!staticExchangeEvaluation(board, picker->moves[best], picker->threshold)) {
                picker->values[best] = -1;
                continue;
            }
            const Move move = takeMove(picker, best, --picker->noisyLeft);
            if (move == picker->tableMove) continue;
            forgetSpecial(picker, move);
            return move;
        }
        picker->stage = STAGE_KILLER_1;
        [[fallthrough]];

    // While quiet moves are skipped, the killer and counter stages pass
    // without handing out their move and forget it, so that the bad noisy
    // stage does not drop a capture that happens to equal one of them.
    case STAGE_KILLER_1:
        picker->stage = STAGE_KILLER_2;
        if (skipQuiets) picker->killer1 = MOVE_NONE;
        else if (picker->killer1 != picker->tableMove && moveIsPseudoLegal(board, picker->killer1))
            return picker->killer1;
        [[fallthrough]];

    case STAGE_KILLER_2:
        picker->stage = STAGE_COUNTER_MOVE;
        if (skipQuiets) picker->killer2 = MOVE_NONE;
        else if (picker->killer2 != picker->tableMove && moveIsPseudoLegal(board, picker->killer2))
            return picker->killer2;
        [[fallthrough]];

    case STAGE_COUNTER_MOVE:
        picker->stage = STAGE_GENERATE_QUIET;
        if (skipQuiets) picker->counter = MOVE_NONE;
        else if (picker->counter != picker->tableMove && picker->counter != picker->killer1 &&
                 picker->counter != picker->killer2 && moveIsPseudoLegal(board, picker->counter))
            return picker->counter;
        [[fallthrough]];

    case STAGE_GENERATE_QUIET:
        if (!skipQuiets) {
            // Quiet moves start at noisySize, not noisyLeft, so their place stays fixed and the
            // failed noisy moves at the front are not overwritten.
            picker->quietLeft = genAllQuietMoves(board, picker->moves + picker->noisySize);
            assert(picker->noisySize + picker->quietLeft <= MOVE_LIST_SIZE);
            getHistoryScores(picker->thread, picker->moves + picker->noisySize, picker->values + picker->noisySize,
                             picker->quietLeft);
        }
        picker->stage = STAGE_QUIET;
        [[fallthrough]];

    case STAGE_QUIET:
        while (!skipQuiets && picker->quietLeft > 0) {
            const int begin = picker->noisySize, end = begin + picker->quietLeft;
            const Move move = takeMove(picker, bestIndex(picker->values, begin, end), end - 1);
            picker->quietLeft--;
            if (!isSpecial(picker, move)) return move;
        }
        picker->stage = STAGE_BAD_NOISY;
        [[fallthrough]];

    case STAGE_BAD_NOISY:
        // Handed out in list order: their values say only that they failed.
        while (picker->type == NORMAL_PICKER && picker->noisyLeft > 0) {
            // Slot 0 is refilled from the end of the live range, so failed moves a, b, c come out
            // as a, c, b.
            const Move move = takeMove(picker, 0, --picker->noisyLeft);
            if (!isSpecial(picker, move)) return move;
        }
        picker->stage = STAGE_DONE;
        [[fallthrough]];

    default: return MOVE_NONE;
    }
}

// Static exchange evaluation.
const int SEEPieceValues[8] = {100, 450, 450, 675, 1300, 0, 0, 0};

static int leastValuableType(const Board* board, Bitboard attackers) {
    for (int type = PAWN; type <= KING; type++)
        if (board->pieces[type] & attackers) return type;
    return KING;
}

bool staticExchangeEvaluation(const Board* board, Move move, int threshold) {
    const int from = moveFrom(move), to = moveTo(move), type = moveType(move);

    // The piece that will stand on the target square after the move, and so the first one open to
    // recapture: for a promotion, the new piece.
    int nextVictim = type == PROMOTION_MOVE ? movePromoType(move) : pieceType(board->squares[from]);

    int balance = type == CASTLE_MOVE ? 0 : SEEPieceValues[pieceType(board->squares[to])];
    if (type == PROMOTION_MOVE) balance += SEEPieceValues[movePromoType(move)] - SEEPieceValues[PAWN];
    if (type == ENPASS_MOVE) balance = SEEPieceValues[PAWN];

    // Even a free capture falls short, or even losing the mover keeps the threshold.
    balance -= threshold;
    // With threshold 0, a rook taking a queen has 1300 - 675 = 625 left even if it is lost, so the
    // answer is true without looking at attackers. A knight taking a pawn has 100 - 450 = -350 and
    // needs the loop.
    if (balance < 0) return false;
    balance -= SEEPieceValues[nextVictim];
    if (balance >= 0) return true;

    Bitboard occupied = (occupiedSquares(board) ^ bit(from)) | bit(to);
    // Removes the pawn taken en passant, which stands 8 squares below epSquare when turn is 0 and
    // 8 above when it is 1. Left in place, it could block a slider.
    if (type == ENPASS_MOVE) occupied ^= bit(board->epSquare - 8 + (board->turn << 4));

    const Bitboard diagonals = board->pieces[BISHOP] | board->pieces[QUEEN];
    const Bitboard straights = board->pieces[ROOK] | board->pieces[QUEEN];
    Bitboard attackers = allAttackersToSquare(board, occupied, to) & occupied;

    int colour = !board->turn;
    for (;;) {
        const Bitboard ours = attackers & board->colours[colour];
        if (!ours) break;

        nextVictim = leastValuableType(board, ours);
        occupied ^= bit(getlsb(ours & board->pieces[nextVictim]));

        // The capturer may have hidden a slider behind it.
        if (nextVictim == PAWN || nextVictim == BISHOP || nextVictim == QUEEN)
            attackers |= bishopAttacks(to, occupied) & diagonals;
        if (nextVictim == ROOK || nextVictim == QUEEN) attackers |= rookAttacks(to, occupied) & straights;
        // Drops the pieces already used, which the slider lookups may have added again.
        attackers &= occupied;

        colour = !colour;
        // Switches to the other side's view; the -1 makes an exact tie count for the side that
        // made the move. For a knight taking a defended pawn at threshold 0, the pawn's recapture
        // gives 350 - 1 - 100 = 249. That is enough even if the recapturing pawn is lost, so the
        // loop ends with the first mover to play and the result is false.
        balance = -balance - 1 - SEEPieceValues[nextVictim];
        if (balance >= 0) {
            // A king may not capture into a square the other side still attacks.
            if (nextVictim == KING && (attackers & board->colours[colour])) colour = !colour;
            break;
        }
    }
    // The side left to move is the one that gives up the exchange.
    return board->turn != colour;
}

// A pawn is the least assumed, even if the opponent has none. Against a queen, with a pawn on the
// seventh rank, the result is 1300 + 1300 - 100 = 2500.
int moveBestCaseValue(const Board* board) {
    const Bitboard them = board->colours[!board->turn];
    int value = SEEPieceValues[PAWN];
    for (int type = QUEEN; type >= KNIGHT; type--)
        if (board->pieces[type] & them) {
            value = SEEPieceValues[type];
            break;
        }
    const Bitboard seventh = board->turn == WHITE ? Ranks[6] : Ranks[1];
    if (board->pieces[PAWN] & board->colours[board->turn] & seventh)
        value += SEEPieceValues[QUEEN] - SEEPieceValues[PAWN];
    return value;
}

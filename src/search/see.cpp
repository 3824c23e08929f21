/*
 * Plays out the captures on one square without touching the board, the cheapest attacker first,
 * and tells whether the side to move comes out at or above the threshold. One running balance
 * changes sign with the side, and the loop stops when a side runs out of attackers or stays ahead
 * even if its capturer is lost. The same piece values give the quick upper limit used to rule out
 * captures.
 */
#include "search/see.h"

#include "bitboards/attacks.h"
#include "board/attackers.h"

const int SEEPieceValues[8] = {100, 450, 450, 675, 1300, 0, 0, 0};

static int leastValuableType(const Board* board, Bitboard attackers) {
    for (int type = PAWN; type <= KING; type++)
        if (board->pieces[type] & attackers) return type;
    return KING;
}

bool staticExchangeEvaluation(const Board* board, Move move, int threshold) {
    const int from = moveFrom(move), to = moveTo(move), type = moveType(move);

    int nextVictim = type == PROMOTION_MOVE ? movePromoType(move) : pieceType(board->squares[from]);

    // Castling counts as winning nothing, whatever stands on its target square.
    int balance = type == CASTLE_MOVE ? 0 : SEEPieceValues[pieceType(board->squares[to])];
    if (type == PROMOTION_MOVE) balance += SEEPieceValues[movePromoType(move)] - SEEPieceValues[PAWN];
    if (type == ENPASS_MOVE) balance = SEEPieceValues[PAWN];

    // Even a free capture falls short, or even losing the mover keeps the threshold.
    balance -= threshold;
    if (balance < 0) return false;
    balance -= SEEPieceValues[nextVictim];
    if (balance >= 0) return true;

    Bitboard occupied = (occupiedSquares(board) ^ bit(from)) | bit(to);
    // The pawn taken en passant is not on the target square but eight squares below it for turn 0
    // and eight above for turn 1; removing it may open a line.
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
        attackers &= occupied;

        colour = !colour;
        // Rook takes a pawn guarded by a pawn, threshold 0: 100 - 675 = -575, then 575 - 1 - 100 =
        // 474. The recapturing side is ahead, so the result is false. The extra 1 makes a tie
        // count against the side capturing now.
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

int moveBestCaseValue(const Board* board) {
    const Bitboard them = board->colours[!board->turn];
    // A pawn is the floor, even when the opponent has no piece left.
    int value = SEEPieceValues[PAWN];
    for (int type = QUEEN; type >= KNIGHT; type--)
        if (board->pieces[type] & them) {
            value = SEEPieceValues[type];
            break;
        }
    const Bitboard seventh = board->turn == WHITE ? Ranks[6] : Ranks[1];
    // With an enemy rook as best target, a pawn ready to promote raises 675 by 1200 to 1875.
    if (board->pieces[PAWN] & board->colours[board->turn] & seventh)
        value += SEEPieceValues[QUEEN] - SEEPieceValues[PAWN];
    return value;
}

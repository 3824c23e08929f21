/*
 * Scores the passed pawns of one colour by rank, by whether they can advance, by king distances
 * and by a clear run to promotion. It finds them in ei->passers, which evaluatePawns fills, and
 * also needs the enemy's finished attack set and both king squares.
 */
#include "bitboards/masks.h"
#include "eval/classical/terms.h"

const PackedScore PassedSafePromotionPath = S(-49, 57);

// [square ahead empty][square ahead not attacked][relative rank]
const PackedScore PassedPawn[2][2][8] = {
    {{S(0, 0), S(-39, -4), S(-43, 25), S(-62, 28), S(8, 19), S(97, -4), S(162, 46), S(0, 0)},
     {S(0, 0), S(-28, 13), S(-40, 42), S(-56, 44), S(-2, 56), S(114, 54), S(193, 94), S(0, 0)}},
    {{S(0, 0), S(-28, 29), S(-47, 36), S(-60, 54), S(8, 65), S(106, 76), S(258, 124), S(0, 0)},
     {S(0, 0), S(-28, 23), S(-40, 35), S(-55, 60), S(8, 89), S(95, 166), S(124, 293), S(0, 0)}},
};

// Per square of king distance, by relative rank.
const PackedScore PassedFriendlyDistance[8] = {
    S(0, 0), S(-3, 1), S(0, -4), S(5, -13), S(6, -19), S(-9, -19), S(-9, -7), S(0, 0),
};
const PackedScore PassedEnemyDistance[8] = {
    S(0, 0), S(5, -1), S(7, 0), S(9, 11), S(0, 25), S(1, 37), S(16, 37), S(0, 0),
};

PackedScore evaluatePassed(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    const Bitboard occupied = occupiedSquares(board);
    const Bitboard myPassers = ei->passers & board->colours[US];
    PackedScore eval = 0;

    for (Bitboard passers = myPassers; passers;) {
        int sq = poplsb(&passers);
        int rank = relativeRankOf(US, sq);
        int ahead = sq + (US == WHITE ? 8 : -8);

        bool canAdvance = !testBit(occupied, ahead);
        bool safeAdvance = !testBit(ei->attacksAll[THEM], ahead);
        // On relative rank 5, an unattacked square ahead gives (114, 54) when occupied and (95,
        // 166) when empty.
        eval += PassedPawn[canAdvance][safeAdvance][rank];

        // Only the front one of several passers on a file gets the rest.
        if (several(forwardFileMasks(US, sq) & myPassers)) continue;

        // On relative rank 5, our king at distance 3 gives (-27, -57) and the enemy king at
        // distance 4 gives (4, 148).
        eval += PassedFriendlyDistance[rank] * distanceBetween(sq, ei->kingSq[US]);
        eval += PassedEnemyDistance[rank] * distanceBetween(sq, ei->kingSq[THEM]);

        // The path includes the pawn's own square.
        Bitboard path = Files[fileOf(sq)] & forwardRanksMasks(US, rankOf(sq));
        // An enemy man or attack anywhere on the path cancels the bonus, including an attack on
        // the pawn itself. Our own men in the way do not.
        if (!(path & (board->colours[THEM] | ei->attacksAll[THEM]))) eval += PassedSafePromotionPath;
    }
    return eval;
}

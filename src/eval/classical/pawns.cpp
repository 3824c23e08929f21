/*
 * Scores pawn structure and the pawn cover around the king, one colour per call and from that
 * colour's view. Besides returning a score, both functions leave results in EvalInfo:
 * evaluatePawns adds passed pawns to passers for evaluatePassed, and evaluateKingsPawns sets
 * shelterSafety for evaluateKings. Both must therefore run before those readers, and passers must
 * start out empty because bits are only added.
 */
#include <algorithm>
#include <cstdlib>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "eval/classical/terms.h"

// Tables indexed by relative rank have eight entries, a pawn's first rank at 0.

const PackedScore PawnIsolated[8] = {
    S(-13, -12), S(-1, -16), S(1, -16), S(3, -18), S(7, -19), S(3, -15), S(-4, -14), S(-4, -17),
};

// Row 1: the pawn is stacked but could still be freed (see evaluatePawns).
const PackedScore PawnStacked[2][8] = {
    {S(10, -29), S(-2, -26), S(0, -23), S(0, -20), S(3, -20), S(5, -26), S(4, -30), S(8, -31)},
    {S(3, -14), S(0, -15), S(-6, -9), S(-7, -10), S(-4, -9), S(-2, -10), S(0, -13), S(0, -17)},
};

// Row 1: no enemy pawn on the pawn's file.
const PackedScore PawnBackwards[2][8] = {
    {S(0, 0), S(0, -7), S(7, -7), S(6, -18), S(-4, -29), S(0, 0), S(0, 0), S(0, 0)},
    {S(0, 0), S(-9, -32), S(-5, -30), S(3, -31), S(29, -41), S(0, 0), S(0, 0), S(0, 0)},
};

// Row 1: attacked by no more enemy pawns than it is defended by own pawns.
const PackedScore PawnCandidatePasser[2][8] = {
    {S(0, 0), S(-11, -18), S(-16, 18), S(-18, 29), S(-22, 61), S(21, 59), S(0, 0), S(0, 0)},
    {S(0, 0), S(-12, 21), S(-7, 27), S(2, 53), S(22, 116), S(49, 78), S(0, 0), S(0, 0)},
};

// By relative rank, then the file folded onto a to d.
const PackedScore PawnConnected32[32] = {
    S(0, 0),    S(0, 0),    S(0, 0),    S(0, 0),    S(-1, -11), S(12, -4), S(0, -2),  S(6, 8),
    S(14, 0),   S(20, -6),  S(19, 3),   S(17, 8),   S(6, -1),   S(20, 1),  S(6, 3),   S(14, 10),
    S(8, 14),   S(21, 17),  S(31, 23),  S(25, 18),  S(45, 40),  S(36, 64), S(58, 74), S(64, 88),
    S(108, 35), S(214, 45), S(216, 70), S(233, 61), S(0, 0),    S(0, 0),   S(0, 0),   S(0, 0),
};

// Indexed by the file distance from the king to the nearest pawn of either colour.
const PackedScore KingPawnFileProximity[8] = {
    S(36, 46), S(22, 31), S(13, 15), S(-8, -22), S(-5, -62), S(-3, -75), S(-15, -81), S(-12, -75),
};

// [on the king's file][file][distance to the nearest own pawn, 7 = none]
const PackedScore KingShelter[2][8][8] = {
    {{S(-5, -5), S(17, -31), S(26, -3), S(24, 8), S(4, 1), S(-12, 4), S(-16, -33), S(-59, 24)},
     {S(11, -6), S(3, -15), S(-5, -2), S(5, -4), S(-11, 7), S(-53, 70), S(81, 82), S(-19, 1)},
     {S(38, -3), S(5, -6), S(-34, 5), S(-17, -15), S(-9, -5), S(-26, 12), S(11, 73), S(-16, -1)},
     {S(18, 11), S(25, -18), S(0, -14), S(10, -21), S(22, -34), S(-48, 9), S(-140, 49), S(-5, -5)},
     {S(-11, 15), S(1, -3), S(-44, 6), S(-28, 10), S(-24, -2), S(-35, -5), S(40, -24), S(-13, 3)},
     {S(51, -14), S(15, -14), S(-24, 5), S(-10, -20), S(10, -34), S(34, -20), S(48, -38), S(-21, 1)},
     {S(40, -17), S(2, -24), S(-31, -1), S(-24, -8), S(-31, 2), S(-20, 29), S(4, 49), S(-16, 3)},
     {S(10, -20), S(4, -24), S(10, 2), S(2, 16), S(-10, 24), S(-10, 44), S(-184, 81), S(-17, 17)}},
    {{S(0, 0), S(-15, -39), S(9, -29), S(-49, 14), S(-36, 6), S(-8, 50), S(-168, -3), S(-59, 19)},
     {S(0, 0), S(17, -18), S(9, -11), S(-11, -5), S(-1, -24), S(26, 73), S(-186, 4), S(-32, 11)},
     {S(0, 0), S(19, -9), S(1, -11), S(9, -26), S(28, -5), S(-92, 56), S(-88, -74), S(-8, 1)},
     {S(0, 0), S(0, 3), S(-6, -6), S(-35, 10), S(-46, 13), S(-98, 33), S(-7, -45), S(-35, -5)},
     {S(0, 0), S(12, -3), S(17, -15), S(17, -15), S(-5, -14), S(-36, 5), S(-101, -52), S(-18, -1)},
     {S(0, 0), S(-8, -5), S(-22, 1), S(-16, -6), S(25, -22), S(-27, 10), S(52, 39), S(-14, -2)},
     {S(0, 0), S(32, -22), S(19, -15), S(-9, -6), S(-29, 13), S(-7, 23), S(-50, -39), S(-27, 18)},
     {S(0, 0), S(16, -57), S(17, -32), S(-18, -7), S(-31, 24), S(-11, 24), S(-225, -49), S(-30, 5)}},
};

// [blocked][folded file][distance to the nearest enemy pawn, 7 = none]
const PackedScore KingStorm[2][4][8] = {
    {{S(-6, 36), S(144, -4), S(-13, 26), S(-7, 1), S(-12, -3), S(-8, -7), S(-19, 8), S(-28, -2)},
     {S(-17, 60), S(64, 17), S(-9, 21), S(8, 12), S(3, 9), S(6, -2), S(-5, 2), S(-16, 8)},
     {S(2, 48), S(15, 30), S(-17, 20), S(-13, 10), S(-1, 6), S(7, 3), S(8, -7), S(7, 8)},
     {S(-1, 25), S(15, 22), S(-31, 10), S(-22, 1), S(-15, 4), S(13, -10), S(3, -5), S(-20, 8)}},
    {{S(0, 0), S(-18, -16), S(-18, -2), S(27, -24), S(10, -6), S(15, -24), S(-6, 9), S(9, 30)},
     {S(0, 0), S(-15, -42), S(-3, -15), S(53, -17), S(15, -5), S(20, -28), S(-12, -17), S(-34, 5)},
     {S(0, 0), S(-34, -62), S(-15, -13), S(9, -6), S(6, -2), S(-2, -17), S(-5, -21), S(-3, 3)},
     {S(0, 0), S(-1, -26), S(-27, -19), S(-21, 4), S(-10, -6), S(7, -35), S(66, -29), S(11, 25)}},
};

// Shelter and storm contributions to king safety rather than to the score.
const PackedScore SafetyShelter[2][8] = {
    {S(-2, 7), S(-1, 13), S(0, 8), S(4, 7), S(6, 2), S(-1, 0), S(2, 0), S(0, -13)},
    {S(0, 0), S(-2, 13), S(-2, 9), S(4, 5), S(3, 1), S(-3, 0), S(-2, 0), S(-1, -9)},
};

const PackedScore SafetyStorm[2][8] = {
    {S(-4, -1), S(-8, 3), S(0, 5), S(1, -1), S(3, 6), S(-2, 20), S(-2, 18), S(2, -12)},
    {S(0, 0), S(1, 0), S(-1, 4), S(0, 0), S(0, 5), S(-1, 1), S(1, 0), S(1, 0)},
};

PackedScore evaluatePawns(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    // Pawns never stand on their last rank, so the square one step forward is always on the board.
    const int forward = US == WHITE ? 8 : -8;
    const Bitboard myPawns = piecesOf(board, US, PAWN);
    const Bitboard enemyPawns = piecesOf(board, THEM, PAWN);
    PackedScore eval = 0;

    for (Bitboard pawns = myPawns; pawns;) {
        int sq = poplsb(&pawns);
        int file = fileOf(sq), rank = relativeRankOf(US, sq);

        Bitboard neighbours = myPawns & adjacentFilesMasks(file);
        // The other colour's passed-pawn mask points backwards from our side, so this finds own
        // pawns behind on the same and adjacent files.
        Bitboard backup = myPawns & passedPawnMasks(THEM, sq);
        Bitboard stoppers = enemyPawns & passedPawnMasks(US, sq);
        Bitboard threats = enemyPawns & pawnAttacks(US, sq);
        // Pawn attacks cast from sq in the enemy's direction reach the squares from which our own
        // pawns defend it. The push support below uses the same trick one square ahead.
        Bitboard support = myPawns & pawnAttacks(THEM, sq);
        Bitboard pushThreats = enemyPawns & pawnAttacks(US, sq + forward);
        Bitboard pushSupport = myPawns & pawnAttacks(THEM, sq + forward);

        // No stoppers makes the pawn passed. Otherwise it is a candidate when every stopper
        // attacks either the pawn or the square ahead of it, and own pawns cover that square at
        // least as often as enemy pawns attack it. A stopper on the same file always rules this
        // out, as pawns attack sideways. On relative rank 4 with one attacker, a candidate scores
        // (-22, 61) undefended and (22, 116) with one defender.
        if (!stoppers) ei->passers |= bit(sq);
        else if (!(stoppers & ~(threats | pushThreats)) && popcount(pushThreats) <= popcount(pushSupport))
            eval += PawnCandidatePasser[popcount(threats) <= popcount(support)][rank];

        // A pawn that can capture is not counted as isolated, since the capture would take it to
        // another file. The table is indexed by the actual file, not by rank.
        if (!neighbours && !threats) eval += PawnIsolated[file];

        // The test succeeds for each pawn on the file in turn, so a doubled pair is scored twice.
        if (several(myPawns & Files[file])) {
            // The pawn can hope to leave its file when it has neighbours, can capture now, or has
            // a stopper on an adjacent file.
            bool freeable = neighbours || threats || (stoppers & ~forwardFileMasks(US, sq));
            // Row 1 needs a stopper as well, so a stacked pawn that is already passed uses row 0.
            eval += PawnStacked[stoppers && freeable][file];
        }

        // Neighbours exist but none of our pawns is behind to help, and a step forward would meet
        // an enemy pawn's attack. On relative rank 3 this gives (6, -18), or (3, -31) when the
        // file holds no enemy pawn.
        if (neighbours && pushThreats && !backup) eval += PawnBackwards[!(enemyPawns & Files[file])][rank];

        // A connected pawn on file d or e at relative rank 5 reads entry 5 * 4 + 3 = 23, which is
        // (64, 88).
        if (myPawns & pawnConnectedMasks(US, sq)) eval += PawnConnected32[relativeSquare32(US, sq)];
    }
    return eval;
}

// Looks at the king's file and its neighbours, pairing the nearest own pawn (shelter) with the
// nearest enemy pawn (storm) on each. The table values go two ways: one sum is returned as score,
// the other is kept as king danger.
PackedScore evaluateKingsPawns(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    const Bitboard myPawns = piecesOf(board, US, PAWN);
    const Bitboard enemyPawns = piecesOf(board, THEM, PAWN);
    const int kingSq = ei->kingSq[US];
    const int kingFile = fileOf(kingSq), kingRank = rankOf(kingSq);
    PackedScore eval = 0, safety = 0;

    eval += KingPawnFileProximity[kingPawnFileDistance(board->pieces[PAWN], kingSq)];

    // Clamping at the board edge means a king on file a or h is judged on two files instead of
    // three.
    for (int file = std::max(kingFile - 1, 0); file <= std::min(kingFile + 1, 7); file++) {
        // Pawns level with the king count as well: the rank mask includes its rank.
        Bitboard ahead = Files[file] & forwardRanksMasks(US, kingRank);
        Bitboard ours = myPawns & ahead, theirs = enemyPawns & ahead;
        // Among pawns ahead, the backmost from our side is the one nearest the king. A real
        // distance is at most 6, from a king on its first rank to a pawn on its seventh, so 7 is
        // free to mean none.
        int ourDist = ours ? std::abs(kingRank - rankOf(backmost(US, ours))) : 7;
        int theirDist = theirs ? std::abs(kingRank - rankOf(backmost(US, theirs))) : 7;
        bool onKingFile = file == kingFile;

        // Distance 0 on the king's own file cannot occur, because the king stands there; those
        // table entries are zero.
        eval += KingShelter[onKingFile][file][ourDist];
        safety += SafetyShelter[onKingFile][ourDist];

        // An own pawn at distance 1 with an enemy pawn at distance 2 stands directly in its way
        // and selects row 1.
        int blocked = ourDist != 7 && ourDist == theirDist - 1;
        eval += KingStorm[blocked][mirrorFile(file)][theirDist];
        safety += SafetyStorm[blocked][theirDist];
    }

    // Overwrites rather than adds, so a repeated call for the same colour does not count the
    // shelter twice.
    ei->shelterSafety[US] = safety;
    return eval;
}

/*
 * Scores the king's surroundings for one colour: a bonus for nearby defenders, then a penalty that
 * grows with the enemy's attack. The danger is summed from attack data in EvalInfo and converted
 * to a penalty at the end. The attack sets of both sides and shelterSafety, which
 * evaluateKingsPawns writes, must therefore be complete before evaluateKings runs.
 */
#include <algorithm>

#include "bitboards/attacks.h"
#include "eval/classical/terms.h"

const PackedScore SafetyAttackValue = S(45, 34);
const PackedScore SafetyWeakSquares = S(42, 41);
// Together with the adjustment, the other terms must exceed 311 midgame or 285 endgame before a
// queenless attack costs anything.
const PackedScore SafetyNoEnemyQueens = S(-237, -259);
const PackedScore SafetySafeQueenCheck = S(93, 83);
const PackedScore SafetySafeRookCheck = S(90, 98);
const PackedScore SafetySafeBishopCheck = S(59, 59);
const PackedScore SafetySafeKnightCheck = S(112, 117);
const PackedScore SafetyAdjustment = S(-74, -26);

// By the number of own pawns, knights and bishops in the king area.
const PackedScore KingDefenders[12] = {
    S(-37, -3), S(-17, 2), S(0, 6),  S(11, 8), S(21, 8), S(32, 0),
    S(38, -14), S(10, -5), S(12, 6), S(12, 6), S(12, 6), S(12, 6),
};

// Attacks on the king area are scaled by the area's size.
constexpr double SafetyAttackCountScale = 9.0;

// The midgame penalty is quadratic and the endgame one linear: a danger of (120, 100) gives (-20,
// -5). Negative danger is clamped to zero, so it never turns into a bonus.
PackedScore kingDangerPenalty(PackedScore danger) {
    int mg = midgameOf(danger), eg = endgameOf(danger);
    return packScore(-mg * std::max(mg, 0) / 720, -std::max(eg, 0) / 20);
}

PackedScore evaluateKings(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    const int kingSq = ei->kingSq[US];
    const Bitboard occupied = occupiedSquares(board);
    const int enemyQueens = popcount(piecesOf(board, THEM, QUEEN));

    Bitboard defenders = board->colours[US] & (board->pieces[PAWN] | board->pieces[KNIGHT] | board->pieces[BISHOP]);
    PackedScore eval = KingDefenders[popcount(defenders & ei->kingZone[US])];

    // With an enemy queen one attacker is enough, without one it takes two.
    if (ei->zoneAttackers[US] <= 1 - enemyQueens) return eval;

    // Squares the enemy attacks that we either do not defend or defend once, with the king or
    // queen.
    Bitboard weak = ei->attacksAll[THEM] & ~ei->attacksTwice[US] &
                    (ei->attacksByType[US][KING] | ei->attacksByType[US][QUEEN] | ~ei->attacksAll[US]);

    // Four hits on a zone of twelve squares count as 3, on one of nine as 4. The zone must not be
    // empty, since its size is the divisor.
    int scaledCount = int(SafetyAttackCountScale * ei->zoneHits[US] / popcount(ei->kingZone[US]));

    // Squares where an enemy piece can land: not held by its own men, and undefended or weak with
    // a second attacker.
    Bitboard safe = ~board->colours[THEM] & (~ei->attacksAll[US] | (weak & ei->attacksTwice[THEM]));

    // Looking outwards from the king finds the squares from which a slider would give check, with
    // blockers already respected.
    Bitboard diagonal = bishopAttacks(kingSq, occupied), straight = rookAttacks(kingSq, occupied);
    Bitboard knightChecks = knightAttacks(kingSq) & safe & ei->attacksByType[THEM][KNIGHT];
    Bitboard bishopChecks = diagonal & safe & ei->attacksByType[THEM][BISHOP];
    Bitboard rookChecks = straight & safe & ei->attacksByType[THEM][ROOK];
    Bitboard queenChecks = (diagonal | straight) & safe & ei->attacksByType[THEM][QUEEN];

    PackedScore danger = ei->zoneAttackWeight[US] + SafetyAttackValue * scaledCount +
                         SafetyWeakSquares * popcount(weak & ei->kingZone[US]) +
                         SafetyNoEnemyQueens * (enemyQueens == 0) + SafetySafeQueenCheck * popcount(queenChecks) +
                         SafetySafeRookCheck * popcount(rookChecks) + SafetySafeBishopCheck * popcount(bishopChecks) +
                         SafetySafeKnightCheck * popcount(knightChecks) + ei->shelterSafety[US] + SafetyAdjustment;

    return eval + kingDangerPenalty(danger);
}

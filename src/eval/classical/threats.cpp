/*
 * Penalises a colour's pawns and pieces that are under attack and rewards pawn pushes that would
 * create new threats. It only reads the attack maps in EvalInfo, so the piece evaluators of both
 * colours must have run before; otherwise attacks and defences would be missing.
 */
#include "eval/classical/terms.h"

const PackedScore ThreatWeakPawn = S(-11, -38);
const PackedScore ThreatMinorAttackedByPawn = S(-55, -83);
const PackedScore ThreatMinorAttackedByMinor = S(-25, -45);
const PackedScore ThreatMinorAttackedByMajor = S(-30, -55);
const PackedScore ThreatRookAttackedByLesser = S(-48, -28);
const PackedScore ThreatMinorAttackedByKing = S(-43, -21);
const PackedScore ThreatRookAttackedByKing = S(-33, -18);
const PackedScore ThreatQueenAttackedByOne = S(-50, -7);
const PackedScore ThreatOverloadedPieces = S(-7, -16);
const PackedScore ThreatByPawnPush = S(15, 32);

PackedScore evaluateThreats(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    const Bitboard occupied = occupiedSquares(board);
    const Bitboard friendly = board->colours[US], enemy = board->colours[THEM];
    const Bitboard pawns = friendly & board->pieces[PAWN];
    const Bitboard knights = friendly & board->pieces[KNIGHT];
    const Bitboard bishops = friendly & board->pieces[BISHOP];
    const Bitboard rooks = friendly & board->pieces[ROOK];
    const Bitboard queens = friendly & board->pieces[QUEEN];

    const Bitboard attacksByPawns = ei->attacksByType[THEM][PAWN];
    const Bitboard attacksByMinors = ei->attacksByType[THEM][KNIGHT] | ei->attacksByType[THEM][BISHOP];
    const Bitboard attacksByMajors = ei->attacksByType[THEM][ROOK] | ei->attacksByType[THEM][QUEEN];

    // Attacked and not defended at all, or attacked twice while defended just once and not by a
    // pawn.
    const Bitboard poorlyDefended = (ei->attacksAll[THEM] & ~ei->attacksAll[US]) |
                                    (ei->attacksTwice[THEM] & ~ei->attacksTwice[US] & ~ei->attacksByType[US][PAWN]);

    const Bitboard minors = knights | bishops;
    const Bitboard weakMinors = minors & poorlyDefended;

    // Attacked once and defended once: one exchange away from being lost.
    const Bitboard overloaded = (minors | rooks | queens) & ei->attacksAll[THEM] & ~ei->attacksTwice[THEM] &
                                ei->attacksAll[US] & ~ei->attacksTwice[US];

    PackedScore eval = 0;
    eval += ThreatWeakPawn * popcount(pawns & ~attacksByPawns & poorlyDefended);
    // Terms add up: a minor attacked by a pawn and by a minor costs S(-80, -128). Defence does not
    // matter for these two, whereas attacks by majors and the king count only against weakMinors.
    eval += ThreatMinorAttackedByPawn * popcount(minors & attacksByPawns);
    eval += ThreatMinorAttackedByMinor * popcount(minors & attacksByMinors);
    eval += ThreatMinorAttackedByMajor * popcount(weakMinors & attacksByMajors);
    eval += ThreatRookAttackedByLesser * popcount(rooks & (attacksByPawns | attacksByMinors));
    eval += ThreatMinorAttackedByKing * popcount(weakMinors & ei->attacksByType[THEM][KING]);
    eval += ThreatRookAttackedByKing * popcount(rooks & poorlyDefended & ei->attacksByType[THEM][KING]);
    // Any attack on a queen counts, even when she is defended.
    eval += ThreatQueenAttackedByOne * popcount(queens & ei->attacksAll[THEM]);
    eval += ThreatOverloadedPieces * popcount(overloaded);

    // Pushes onto squares no enemy pawn attacks and we hold at least as well.
    Bitboard pushes = pawnAdvance(pawns, occupied, US);
    Bitboard doubleRank = US == WHITE ? Ranks[3] : Ranks[4];
    // The first step must be free of enemy pawn attacks too. Requiring the fourth rank, seen from
    // US, limits the second step to pawns still on their starting rank.
    pushes |= pawnAdvance(pushes & ~attacksByPawns, occupied, US) & doubleRank;
    // The target square must be attacked by us or left alone by the enemy.
    pushes &= ~attacksByPawns & (ei->attacksAll[US] | ~ei->attacksAll[THEM]);

    // Pieces our pawns already attack are left out, so only new threats score, and a piece hit by
    // two pushes counts once.
    Bitboard targets = enemy & ~ei->attacksByType[US][PAWN];
    eval += ThreatByPawnPush * popcount(pawnAttackSpan(pushes, targets, US));
    return eval;
}

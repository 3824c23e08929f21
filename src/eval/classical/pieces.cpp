/*
 * Scores the knights, bishops, rooks and queens of one colour and, in the same pass, records their
 * attacks in the shared EvalInfo. Each evaluator takes its pieces off a bitboard copy one by one,
 * adds positional terms, looks up mobility inside the colour's mobility zone and hands the attack
 * set to addAttacks. initEvalInfo must have filled the record first, since king squares, zones and
 * pawn attacks are read here. Run each evaluator once per colour and evaluation: a second run
 * would count the king-zone hits twice.
 */
#include <algorithm>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "board/board.h"
#include "eval/classical/terms.h"

const PackedScore KnightBehindPawn = S(3, 28);
const PackedScore BishopPair = S(22, 88);
const PackedScore BishopRammedPawns = S(-8, -17);
const PackedScore BishopBehindPawn = S(4, 24);
const PackedScore BishopLongDiagonal = S(26, 20);
const PackedScore RookOnSeventh = S(-1, 42);
const PackedScore QueenRelativePin = S(-22, -13);

// Added once per attacking piece, however many king-zone squares it hits.
const PackedScore SafetyKnightWeight = S(48, 41);
const PackedScore SafetyBishopWeight = S(24, 35);
const PackedScore SafetyRookWeight = S(36, 8);
const PackedScore SafetyQueenWeight = S(30, 6);

// [on file a or h][defended by an own pawn]
const PackedScore KnightOutpost[2][2] = {{S(12, -32), S(40, 0)}, {S(7, -24), S(21, -3)}};
// A defended bishop on the h-file gets S(-4, -4), one on the e-file S(50, -3).
const PackedScore BishopOutpost[2][2] = {{S(16, -16), S(50, -3)}, {S(9, -9), S(-4, -4)}};

// By distance to the nearer king, from 4 on.
const PackedScore KnightInSiberia[4] = {S(-9, -6), S(-12, -20), S(-27, -20), S(-47, -19)};

// [no pawn of either colour on the file]; only for files without own pawns.
const PackedScore RookFile[2] = {S(10, 9), S(34, 8)};

// Indexed by the number of attacked squares inside the mobility zone; a knight has 0 to 8, hence
// nine entries.
const PackedScore KnightMobility[9] = {
    S(-104, -139), S(-45, -114), S(-22, -37), S(-8, 3), S(6, 15), S(11, 34), S(19, 38), S(30, 37), S(43, 17),
};

const PackedScore BishopMobility[14] = {
    S(-99, -186), S(-46, -124), S(-16, -54), S(-4, -14), S(6, 1),   S(14, 20), S(17, 35),
    S(19, 39),    S(19, 49),    S(27, 48),   S(26, 48),  S(52, 32), S(55, 47), S(83, 2),
};

const PackedScore RookMobility[15] = {
    S(-127, -148), S(-56, -127), S(-25, -85), S(-12, -28), S(-10, 2), S(-12, 27), S(-11, 42), S(-4, 46),
    S(4, 52),      S(9, 55),     S(11, 64),   S(19, 68),   S(19, 73), S(37, 60),  S(97, 15),
};

// A queen attacks at most 27 squares, so the index runs from 0 to 27.
const PackedScore QueenMobility[28] = {
    S(-111, -273), S(-253, -401), S(-127, -228), S(-46, -236), S(-20, -173), S(-9, -86),  S(-1, -35),
    S(2, -1),      S(8, 8),       S(10, 31),     S(15, 37),    S(17, 55),    S(20, 46),   S(23, 57),
    S(22, 58),     S(21, 64),     S(24, 62),     S(16, 65),    S(13, 63),    S(18, 48),   S(25, 30),
    S(38, 8),      S(34, -12),    S(28, -29),    S(10, -44),   S(7, -79),    S(-42, -30), S(-23, -50),
};

// Both long diagonals without the four centre squares, which CenterSquares holds.
constexpr Bitboard LongDiagonals = 0x8142240000244281ull;
constexpr Bitboard CenterSquares = 0x0000001818000000ull;

// Records the attacks of one piece and counts its hits on the enemy king
// area; squares defended by two enemy pawns do not count as hits.
static void addAttacks(EvalInfo* ei, int US, int type, Bitboard attacks, PackedScore safetyWeight) {
    const int THEM = !US;
    addPieceAttacks(ei, US, type, attacks);
    Bitboard hits = attacks & ei->kingZone[THEM] & ~ei->pawnAttacksTwice[THEM];
    if (hits) {
        // The counters are indexed by the attacked king's colour. A knight hitting three zone
        // squares adds one attacker, three hits and one safety weight.
        ei->zoneAttackers[THEM]++;
        ei->zoneHits[THEM] += popcount(hits);
        ei->zoneAttackWeight[THEM] += safetyWeight;
    }
}

// Outpost: no enemy pawn can ever attack the square.
static PackedScore outpostBonus(const EvalInfo* ei, const Board* board, int US, int sq, const PackedScore table[2][2]) {
    if (!testBit(outpostRanksMasks(US), sq) || (outpostSquareMasks(US, sq) & piecesOf(board, !US, PAWN))) return 0;
    bool outside = fileOf(sq) == 0 || fileOf(sq) == 7;
    bool defended = testBit(ei->attacksByType[US][PAWN], sq);
    return table[outside][defended];
}

// Pawns of either colour count. For White, a pawn on e5 (36) shifts to e4 (28), so a knight on e4
// is behind it.
static bool behindPawn(const Board* board, int US, int sq) {
    // Shift the pawns back instead of the square forward: no square beyond the board.
    Bitboard pawnsBack = US == WHITE ? board->pieces[PAWN] >> 8 : board->pieces[PAWN] << 8;
    return testBit(pawnsBack, sq);
}

PackedScore evaluateKnights(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    PackedScore eval = 0;
    for (Bitboard knights = piecesOf(board, US, KNIGHT); knights;) {
        int sq = poplsb(&knights);
        Bitboard attacks = knightAttacks(sq);

        eval += outpostBonus(ei, board, US, sq, KnightOutpost);
        if (behindPawn(board, US, sq)) eval += KnightBehindPawn;

        int kingDistance = std::min(distanceBetween(sq, ei->kingSq[US]), distanceBetween(sq, ei->kingSq[THEM]));
        // Distances 4 to 7 map to entries 0 to 3; a nearer knight gets no penalty.
        if (kingDistance >= 4) eval += KnightInSiberia[kingDistance - 4];

        // Squares occupied by own pieces count as mobility too, unless the zone leaves them out.
        eval += KnightMobility[popcount(attacks & ei->mobilityZone[US])];
        addAttacks(ei, US, KNIGHT, attacks, SafetyKnightWeight);
    }
    return eval;
}

PackedScore evaluateBishops(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour;
    const Bitboard bishops = piecesOf(board, US, BISHOP);
    PackedScore eval = 0;

    // Needs one bishop on each square colour, so two bishops on the same colour earn nothing.
    // Added once, outside the loop.
    if ((bishops & LightSquares) && (bishops & ~LightSquares)) eval += BishopPair;

    for (Bitboard remaining = bishops; remaining;) {
        int sq = poplsb(&remaining);
        // Own bishops and queens are transparent: x-ray attacks.
        Bitboard attacks = bishopAttacks(sq, ei->xrayDiagonal[US]);

        // Grows with each own rammed pawn on the bishop's square colour: three of them cost S(-24,
        // -51).
        eval += BishopRammedPawns * popcount(ei->rammed[US] & squaresOfMatchingColour(sq));
        eval += outpostBonus(ei, board, US, sq, BishopOutpost);
        if (behindPawn(board, US, sq)) eval += BishopBehindPawn;

        // Only pawns block here. A bishop on g2 must reach both e4 and d5: a pawn on e4 spoils the
        // bonus, while one on d5 does not, as its square is still attacked.
        if (testBit(LongDiagonals, sq) && several(bishopAttacks(sq, board->pieces[PAWN]) & CenterSquares))
            eval += BishopLongDiagonal;

        eval += BishopMobility[popcount(attacks & ei->mobilityZone[US])];
        addAttacks(ei, US, BISHOP, attacks, SafetyBishopWeight);
    }
    return eval;
}

PackedScore evaluateRooks(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    PackedScore eval = 0;
    for (Bitboard rooks = piecesOf(board, US, ROOK); rooks;) {
        int sq = poplsb(&rooks);
        // Own rooks and queens are transparent: x-ray attacks.
        Bitboard attacks = rookAttacks(sq, ei->xrayStraight[US]);
        Bitboard file = Files[fileOf(sq)];

        // With no own pawn on the file, the index is 1 when the enemy has none there either,
        // giving S(34, 8), otherwise 0 and S(10, 9).
        if (!(piecesOf(board, US, PAWN) & file)) eval += RookFile[!(piecesOf(board, THEM, PAWN) & file)];

        // Ranks count from 0, so the rook must be on its seventh rank and the enemy king on the
        // seventh or eighth, seen from US.
        if (relativeRankOf(US, sq) == 6 && relativeRankOf(US, ei->kingSq[THEM]) >= 6) eval += RookOnSeventh;

        eval += RookMobility[popcount(attacks & ei->mobilityZone[US])];
        addAttacks(ei, US, ROOK, attacks, SafetyRookWeight);
    }
    return eval;
}

PackedScore evaluateQueens(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour;
    const Bitboard occupied = occupiedSquares(board);
    PackedScore eval = 0;
    for (Bitboard queens = piecesOf(board, US, QUEEN); queens;) {
        int sq = poplsb(&queens);
        // Full occupancy, unlike the bishop and rook loops: those see through a queen, but a queen
        // does not see through them.
        Bitboard attacks = queenAttacks(sq, occupied);

        // An enemy bishop or rook right behind the first piece on a queen line.
        if (discoveredAttacks(board, sq, US)) eval += QueenRelativePin;

        eval += QueenMobility[popcount(attacks & ei->mobilityZone[US])];
        addAttacks(ei, US, QUEEN, attacks, SafetyQueenWeight);
    }
    return eval;
}

#pragma once
// The hand-tuned evaluation's terms, and the scratch record they share.
#include "bitboards/bits.h"
#include "board/board.h"
#include "board/placement.h"
#include "eval/evalstate.h"
#include "eval/score.h"

// Scratch record of one evaluation: attack maps, king zones and king-attack
// counters filled by the term functions and read by the later ones.
struct EvalInfo {
    Bitboard attacksByType[2][6];
    Bitboard pawnAttacksTwice[2];
    Bitboard rammed[2];
    Bitboard pawnsBlocked[2];
    int kingSq[2];
    Bitboard kingZone[2];
    Bitboard mobilityZone[2];
    Bitboard attacksAll[2];
    Bitboard attacksTwice[2];
    Bitboard xrayDiagonal[2];
    Bitboard xrayStraight[2];
    int zoneHits[2];
    int zoneAttackers[2];
    PackedScore zoneAttackWeight[2];
    Bitboard passers;
    PackedScore pawnKingScore;
    PackedScore shelterSafety[2];
    const PawnKingEntry* pawnKingHit;
};

void initEvalInfo(EvalInfo* ei, const Board* board, const PawnKingEntry* pawnKingHit);

// Adds the attack set of one piece to its colour's maps.
inline void addPieceAttacks(EvalInfo* ei, int colour, int type, Bitboard attacks) {
    ei->attacksByType[colour][type] |= attacks;
    ei->attacksTwice[colour] |= ei->attacksAll[colour] & attacks;
    ei->attacksAll[colour] |= attacks;
}

// Pieces of one colour and type.
inline Bitboard piecesOf(const Board* board, int colour, int type) {
    return board->pieces[type] & board->colours[colour];
}

// Piece values and the combined material and piece-square table.
extern const PackedScore PawnValue, KnightValue, BishopValue, RookValue, QueenValue, KingValue;
extern const PackedScore PawnPSQT[64], KnightPSQT[64], BishopPSQT[64], RookPSQT[64], QueenPSQT[64], KingPSQT[64];

void initEval();

// Pawn structure and king-pawn (distance, shelter, storm) terms. They depend
// only on pawns and kings, so their results live in the pawn-king cache.
extern const PackedScore PawnIsolated[8];
extern const PackedScore PawnStacked[2][8];
extern const PackedScore PawnBackwards[2][8];
extern const PackedScore PawnCandidatePasser[2][8];
extern const PackedScore PawnConnected32[32];
extern const PackedScore KingPawnFileProximity[8];
extern const PackedScore KingShelter[2][8][8];
extern const PackedScore KingStorm[2][4][8];
extern const PackedScore SafetyShelter[2][8];
extern const PackedScore SafetyStorm[2][8];

// Also adds the colour's passed pawns to ei->passers.
PackedScore evaluatePawns(EvalInfo* ei, const Board* board, int colour);
// Also sets ei->shelterSafety[colour].
PackedScore evaluateKingsPawns(EvalInfo* ei, const Board* board, int colour);

// Passed pawns: rank, a free or safe square ahead, king distances and a
// promotion path nobody attacks.
extern const PackedScore PassedSafePromotionPath;
extern const PackedScore PassedPawn[2][2][8];
extern const PackedScore PassedFriendlyDistance[8], PassedEnemyDistance[8];

PackedScore evaluatePassed(EvalInfo* ei, const Board* board, int colour);

// Knight, bishop, rook and queen terms. Besides scoring, each fills its
// colour's attack maps and the attack counters on the enemy king area.
extern const PackedScore KnightBehindPawn, BishopPair, BishopRammedPawns, BishopBehindPawn;
extern const PackedScore BishopLongDiagonal, RookOnSeventh, QueenRelativePin;
extern const PackedScore SafetyKnightWeight, SafetyBishopWeight, SafetyRookWeight, SafetyQueenWeight;
extern const PackedScore KnightOutpost[2][2], BishopOutpost[2][2];
extern const PackedScore KnightInSiberia[4];
extern const PackedScore RookFile[2];
extern const PackedScore KnightMobility[9], BishopMobility[14], RookMobility[15], QueenMobility[28];

PackedScore evaluateKnights(EvalInfo* ei, const Board* board, int colour);
PackedScore evaluateBishops(EvalInfo* ei, const Board* board, int colour);
PackedScore evaluateRooks(EvalInfo* ei, const Board* board, int colour);
PackedScore evaluateQueens(EvalInfo* ei, const Board* board, int colour);

// King safety: defenders in the king area, and a danger score from the
// attacks counted by the piece terms, quadratic in its midgame half.
extern const PackedScore SafetyAttackValue, SafetyWeakSquares, SafetyNoEnemyQueens;
extern const PackedScore SafetySafeQueenCheck, SafetySafeRookCheck, SafetySafeBishopCheck, SafetySafeKnightCheck;
extern const PackedScore SafetyAdjustment;
extern const PackedScore KingDefenders[12];

// Needs every piece of both colours evaluated and the shelter safety set.
PackedScore evaluateKings(EvalInfo* ei, const Board* board, int colour);

// The penalty for a danger score: only positive halves cost anything.
PackedScore kingDangerPenalty(PackedScore danger);

// Threats: own pieces attacked or badly defended, and safe pawn pushes that
// attack enemy pieces.
extern const PackedScore ThreatWeakPawn, ThreatMinorAttackedByPawn, ThreatMinorAttackedByMinor;
extern const PackedScore ThreatMinorAttackedByMajor, ThreatRookAttackedByLesser, ThreatMinorAttackedByKing;
extern const PackedScore ThreatRookAttackedByKing, ThreatQueenAttackedByOne, ThreatOverloadedPieces;
extern const PackedScore ThreatByPawnPush;

PackedScore evaluateThreats(EvalInfo* ei, const Board* board, int colour);

// Space (squares held only weakly) and closedness (how closed pawns shift
// the worth of knights and rooks).
extern const PackedScore SpaceRestrictPiece, SpaceRestrictEmpty, SpaceCenterControl;
extern const PackedScore ClosednessKnightAdjustment[9], ClosednessRookAdjustment[9];

PackedScore evaluateSpace(EvalInfo* ei, const Board* board, int colour);
// From White's view, for both colours at once.
PackedScore evaluateClosedness(EvalInfo* ei, const Board* board);

// Last corrections of the endgame half before the blend: complexity moves it
// away from or towards zero, the scale factor damps drawish endgames.
extern const PackedScore ComplexityTotalPawns, ComplexityPawnFlanks, ComplexityPawnEndgame, ComplexityAdjustment;

constexpr int SCALE_DEFAULT = 128;
constexpr int SCALE_OPPOSITE_BISHOPS_KNIGHTS = 106;
constexpr int SCALE_OPPOSITE_BISHOPS_ROOKS = 96;
constexpr int SCALE_OPPOSITE_BISHOPS = 64;
constexpr int SCALE_QUEEN_VS_PIECES = 88;
constexpr int SCALE_BARE_MINOR = 0;
constexpr int SCALE_PAWN_SURPLUS = 144;

// A correction with a zero midgame half; eval is the evaluation so far.
PackedScore evaluateComplexity(EvalInfo* ei, const Board* board, PackedScore eval);
// Out of 128, for the endgame half of eval.
int evaluateScaleFactor(const Board* board, PackedScore eval);

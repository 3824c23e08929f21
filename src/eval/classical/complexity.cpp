/*
 * Adjusts the endgame half of a score for how winnable the position looks, in two separate ways.
 * One function returns an amount to add, built from the number and spread of the pawns; the other
 * picks a fixed scale factor from the material left. Both use the sign of the endgame half to tell
 * which side is ahead, and neither changes the board.
 */
#include <algorithm>
#include <cstdlib>

#include "eval/classical/terms.h"

const PackedScore ComplexityTotalPawns = S(0, 8);
const PackedScore ComplexityPawnFlanks = S(0, 82);
const PackedScore ComplexityPawnEndgame = S(0, 76);
const PackedScore ComplexityAdjustment = S(0, -157);

constexpr Bitboard QueenSide = 0x0F0F0F0F0F0F0F0Full;  // files a to d
constexpr Bitboard KingSide = ~QueenSide;

PackedScore evaluateComplexity(EvalInfo*, const Board* board, PackedScore eval) {
    const Bitboard pawns = board->pieces[PAWN];
    const bool bothFlanks = (pawns & QueenSide) && (pawns & KingSide);
    const bool pawnsOnly =
        !(board->pieces[KNIGHT] | board->pieces[BISHOP] | board->pieces[ROOK] | board->pieces[QUEEN]);

    // Eight pawns spread over both flanks, with pieces left, give 64 + 82 - 157 = -11. An endgame
    // of -40 then receives +11 and ends at -29, while one of 5 receives -5 and ends at 0.
    int complexity = endgameOf(ComplexityTotalPawns * popcount(pawns) + ComplexityPawnFlanks * bothFlanks +
                               ComplexityPawnEndgame * pawnsOnly + ComplexityAdjustment);

    // Never past zero: a simple position can only bring the value down to a draw.
    int eg = endgameOf(eval);
    // A level endgame has sign 0 and so gets no adjustment at all.
    int sign = (eg > 0) - (eg < 0);
    return packScore(0, sign * std::max(complexity, -std::abs(eg)));
}

int evaluateScaleFactor(const Board* board, PackedScore eval) {
    const Bitboard white = board->colours[WHITE], black = board->colours[BLACK];
    const Bitboard knights = board->pieces[KNIGHT], bishops = board->pieces[BISHOP];
    const Bitboard rooks = board->pieces[ROOK], queens = board->pieces[QUEEN];
    const Bitboard pieces = knights | bishops | rooks;

    const int strong = endgameOf(eval) >= 0 ? WHITE : BLACK;
    const Bitboard strongMen = board->colours[strong], weakMen = board->colours[!strong];

    // With one bishop per side, exactly one of them on a light square means they run on opposite
    // colours.
    if (onlyOne(white & bishops) && onlyOne(black & bishops) && onlyOne(bishops & LightSquares)) {
        if (!(rooks | queens) && onlyOne(white & knights) && onlyOne(black & knights))
            return SCALE_OPPOSITE_BISHOPS_KNIGHTS;
        if (!(knights | queens) && onlyOne(white & rooks) && onlyOne(black & rooks))
            return SCALE_OPPOSITE_BISHOPS_ROOKS;
        if (!(knights | rooks | queens)) return SCALE_OPPOSITE_BISHOPS;
    }

    // The equality holds when the side behind owns all the knights, bishops and rooks.
    if (onlyOne(queens) && several(pieces) && pieces == (weakMen & pieces)) return SCALE_QUEEN_VS_PIECES;

    if ((strongMen & (knights | bishops)) && popcount(strongMen) == 2) return SCALE_BARE_MINOR;

    // A difference above 2 means at least three extra pawns. Bare opposite-bishop endings have
    // already returned above, whatever their pawn count.
    if (!queens && popcount(white & pieces) <= 1 && popcount(black & pieces) <= 1 &&
        popcount(strongMen & board->pieces[PAWN]) - popcount(weakMen & board->pieces[PAWN]) > 2)
        return SCALE_PAWN_SURPLUS;

    return SCALE_DEFAULT;
}

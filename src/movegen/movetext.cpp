/*
 * Writes a move as origin and destination squares, plus a letter for the promotion piece.
 */
#include "movegen/movetext.h"

#include "bitboards/bits.h"

void moveToString(Move move, char* text, bool chess960) {
    int from = moveFrom(move), to = moveTo(move);
    // Castling is stored as king to rook; standard notation names the king's destination, so e1
    // (4) with the rook on h1 (7) becomes 6, g1.
    if (moveType(move) == CASTLE_MOVE && !chess960) to = (from & ~7) + (from < to ? 6 : 2);
    text[0] = char('a' + fileOf(from));
    text[1] = char('1' + rankOf(from));
    text[2] = char('a' + fileOf(to));
    text[3] = char('1' + rankOf(to));
    text[4] = '\0';
    if (moveType(move) == PROMOTION_MOVE) text[4] = "pnbrqk"[(move >> 14) + 1], text[5] = '\0';
}

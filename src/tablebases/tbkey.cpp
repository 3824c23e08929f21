/*
 * Turns the piece counts of a material signature into a pair of order-independent sums, one per
 * colour assignment, so exchanging the colours in the counts exchanges the two keys.
 */
#include "tablebases/tbkey.h"

#include "tablebases/tbtypes.h"

const char brontel_piece_to_char[] = " PNBRQK  pnbrqk";

// Multipliers of the white and black pawn, knight, bishop, rook and queen.
static const uint64_t KeyMultiplier[2][5] = {
    {0xEC0ADE190C0F6003ull, 0xD2FB81862830191Full, 0xAADC1A2BE446234Dull, 0x985DEB9FC49333F9ull, 0xA3EC1ABC71E90863ull},
    {0xA24F0F571BB202E7ull, 0xBAEB854CD3259441ull, 0xD5A4C95928F2FBE3ull, 0xFD7866B439B94495ull, 0xD6E4E47D24962951ull}};

void brontel_calc_key_from_pcs(const uint8_t counts[16], uint64_t* key, uint64_t* mirroredKey) {
    *key = *mirroredKey = 0;
    // Kings are left out, and the sums wrap modulo 2^64.
    for (int t = 0; t < 5; t++) {
        uint64_t whites = counts[TB_WPAWN + t], blacks = counts[TB_BPAWN + t];
        *key += whites * KeyMultiplier[0][t] + blacks * KeyMultiplier[1][t];
        *mirroredKey += blacks * KeyMultiplier[0][t] + whites * KeyMultiplier[1][t];
    }
}

/*
 * Packs a move into one integer and takes it apart again with masks and shifts. The type and
 * promotion constants are already shifted into place, so they are ORed in and compared without
 * further shifting.
 */
#pragma once
// The 16-bit move: from (bits 0-5), to (6-11), type (12-13), promotion (14-15).
// Castling is stored as the king's square to its own rook's square.
#include "core/types.h"

using Move = uint16_t;

constexpr int MOVE_LIST_SIZE = 256;
constexpr Move MOVE_NONE = 0;
// Decodes as d2 to a1, a step no piece can make, so it cannot collide with a real move.
constexpr Move MOVE_NULL = 11;

constexpr int NORMAL_MOVE = 0x0000;
constexpr int CASTLE_MOVE = 0x1000;
constexpr int ENPASS_MOVE = 0x2000;
constexpr int PROMOTION_MOVE = 0x3000;

constexpr int PROMOTE_TO_KNIGHT = 0x0000;
constexpr int PROMOTE_TO_BISHOP = 0x4000;
constexpr int PROMOTE_TO_ROOK = 0x8000;
constexpr int PROMOTE_TO_QUEEN = 0xC000;

// For example e2 to e4 is 12 | (28 << 6) = 1804. Both squares must be 0 to 63, or they spill into
// the neighbouring fields.
constexpr Move makeMove(int from, int to, int flags) { return Move(from | (to << 6) | flags); }
constexpr int moveFrom(Move move) { return move & 63; }
constexpr int moveTo(Move move) { return (move >> 6) & 63; }
constexpr int moveType(Move move) { return move & 0x3000; }
// PROMOTE_TO_ROOK gives 2 + 1 = 3, ROOK. Any other move type decodes as a knight here, so test
// moveType first.
constexpr int movePromoType(Move move) { return (move >> 14) + 1; }
constexpr int movePromoPiece(Move move, int colour) { return 4 * movePromoType(move) + colour; }

// The king's rank is kept and only the file is set: king 60 with rook 56 goes to 56 + 2 = 58, and
// the rook to 59.
constexpr int castleKingTo(int king, int rook) { return (king & ~7) + (rook > king ? 6 : 2); }
constexpr int castleRookTo(int king, int rook) { return (king & ~7) + (rook > king ? 5 : 3); }

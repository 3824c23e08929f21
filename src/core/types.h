#pragma once
// Basic codes shared by every subsystem: colours, piece types and codes,
// squares and the score constants of the search.
#include <cstdint>

using Bitboard = uint64_t;

enum Colour { WHITE = 0, BLACK = 1 };
enum PieceType { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5 };

// A piece code is 4 x type + colour; EMPTY is type 6, colour 2.
constexpr int EMPTY = 26;
constexpr int PIECE_CODES = 32;

constexpr int makePiece(int type, int colour) { return 4 * type + colour; }
constexpr int pieceType(int code) { return code / 4; }
constexpr int pieceColour(int code) { return code % 4; }

constexpr int NO_SQUARE = -1;

constexpr int MAX_PLY = 128;
constexpr int MATE = 32128;
constexpr int MATE_IN_MAX = MATE - MAX_PLY;
constexpr int TBWIN = MATE - 1000;
constexpr int TBWIN_IN_MAX = TBWIN - MAX_PLY;
constexpr int VALUE_NONE = 32129;

constexpr const char* StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

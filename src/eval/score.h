#pragma once
// A midgame and an endgame value packed into one 32-bit integer.
#include <cstdint>

using PackedScore = int;

constexpr PackedScore packScore(int mg, int eg) { return int(uint32_t(eg) << 16) + mg; }
constexpr PackedScore S(int mg, int eg) { return packScore(mg, eg); }
constexpr int midgameOf(PackedScore s) { return int16_t(uint16_t(uint32_t(s) & 0xFFFF)); }
constexpr int endgameOf(PackedScore s) { return int16_t(uint16_t((uint32_t(s) + 0x8000) >> 16)); }

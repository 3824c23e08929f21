#pragma once
// Index tables shared by the header reader and the position encoder.
#include <cstdint>

extern uint8_t Triangle[64];
extern uint8_t Diag[64];
extern uint8_t FlipDiag[64];
extern int8_t OffDiag[64];
extern uint8_t LowerIdx[64];
extern int16_t KKIdx[10][64];
extern uint8_t Flap[2][64];
extern uint8_t PawnTwist[2][64];
extern const uint8_t FileToFile[8];

extern uint64_t Binomial[7][64];
extern uint64_t PawnIdx[2][6][24];
extern uint64_t PawnFactorFile[6][4];
extern uint64_t PawnFactorRank[6][6];

// Builds every table above; called once before the first registration.
void initTbIndexTables();

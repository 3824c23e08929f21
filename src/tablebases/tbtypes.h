#pragma once
// Records of the Syzygy prober: its own position and move, the registry
// entries and the per-sub-table encoders and decoders.
#include <atomic>
#include <cstddef>
#include <cstdint>

// The prober's position record, filled by the engine for each probe.
struct TbPosition {
    uint64_t white;
    uint64_t black;
    uint64_t kings;
    uint64_t queens;
    uint64_t rooks;
    uint64_t bishops;
    uint64_t knights;
    uint64_t pawns;
    uint8_t rule50;
    uint8_t ep;  // 0 when there is no en-passant square
    uint8_t whiteToMove;
};

// Destination in bits 0-5, origin in 6-11, promotion in 12-14.
using TbMove = uint16_t;

constexpr int TB_PROMOTE_QUEEN = 1;
constexpr int TB_PROMOTE_ROOK = 2;
constexpr int TB_PROMOTE_BISHOP = 3;
constexpr int TB_PROMOTE_KNIGHT = 4;

constexpr TbMove tbMakeMove(int from, int to, int promotion) { return TbMove(to | (from << 6) | (promotion << 12)); }
constexpr int tbMoveTo(TbMove move) { return move & 63; }
constexpr int tbMoveFrom(TbMove move) { return (move >> 6) & 63; }
constexpr int tbMovePromotion(TbMove move) { return (move >> 12) & 7; }

constexpr int TB_CAPTURE_LIST = 64;
constexpr int TB_MOVE_LIST = 256;

enum TbKind { TB_WDL = 0, TB_DTM = 1, TB_DTZ = 2 };

// How an index becomes a value: a canonical prefix code over symbols that
// expand pairwise into runs of values. Everything points into the mapped file.
struct TbDecoder {
    const uint8_t* sparseIndex;
    const uint8_t* blockLengths;
    const uint8_t* blockData;
    const uint8_t* firstSymbol;  // u16 per code length from minCodeLength on
    const uint8_t* symbolPairs;
    const uint8_t* fileEnd;      // no read may reach past this
    uint8_t* symLen;
    uint64_t positions;          // index range of the sub-table
    uint32_t sparseEntries;
    uint32_t blocks;             // entries of blockLengths
    uint32_t realBlocks;         // blocks present in blockData
    uint32_t numSymbols;
    uint8_t blockSizeLog2;
    uint8_t indexBits;           // 0 marks a one-value sub-table
    uint8_t minCodeLength;
    uint8_t maxCodeLength;
    uint8_t constantValue[2];
    uint64_t codeBase[64];  // one per code length from minCodeLength on
};

// How a position becomes an index into one sub-table.
struct TbEncoding {
    TbDecoder* decoder;
    uint64_t factor[7];
    uint8_t pieceOrder[7];
    uint8_t groupSize[7];
};

struct TbEntry {
    uint64_t key;
    const uint8_t* fileData[3];
    size_t fileSize[3];
    std::atomic<uint8_t> ready[3];
    uint8_t pieceCount;
    bool symmetric;
    bool hasPawns;
    bool hasDtm;
    bool hasDtz;
    char name[16];          // the file name without suffix, white's pieces first
    uint8_t pieceCounts[16];  // men per table-file piece code
    std::atomic<uint8_t> corrupt;  // reported once, then withdrawn
};

// One DTZ value map per result class; counts guard the lookups.
struct TbDtzMaps {
    uint16_t index[4];
    uint16_t count[4];
};

struct TbPieceEntry : TbEntry {
    bool kkEncoding;
    TbEncoding wdl[2];  // per side to move
    TbEncoding dtz;
    const uint8_t* dtzMap;
    TbDtzMaps dtzMapIdx;
    uint8_t dtzFlags;
};

struct TbPawnEntry : TbEntry {
    uint8_t pawnCounts[2];  // leading colour, then the other
    TbEncoding wdl[8];      // file a-d, side 0; then file a-d, side 1
    TbEncoding dtz[4];
    const uint8_t* dtzMap;
    TbDtzMaps dtzMapIdx[4];
    uint8_t dtzFlags[4];
};

// Table-file piece codes: 1-6 white P N B R Q K, 9-14 black.
constexpr int TB_WPAWN = 1;
constexpr int TB_WKING = 6;
constexpr int TB_BPAWN = 9;

extern const char brontel_piece_to_char[];

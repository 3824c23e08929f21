#pragma once
// The Syzygy prober's internals: its own position and move, the registry
// entries, the per-sub-table encoders and decoders, and the functions of
// each stage (registry, headers, index, move generation, probing).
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
    const uint8_t* fileEnd;  // no read may reach past this
    uint8_t* symLen;
    uint64_t positions;  // index range of the sub-table
    uint32_t sparseEntries;
    uint32_t blocks;      // entries of blockLengths
    uint32_t realBlocks;  // blocks present in blockData
    uint32_t numSymbols;
    uint8_t blockSizeLog2;
    uint8_t indexBits;  // 0 marks a one-value sub-table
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
    char name[16];                 // the file name without suffix, white's pieces first
    uint8_t pieceCounts[16];       // men per table-file piece code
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

// Reading the table files' little- and big-endian integers at any alignment.
inline uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t readBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint64_t readBE64(const uint8_t* p) { return (uint64_t(readBE32(p)) << 32) | readBE32(p + 4); }

// Material keys of table signatures.

// counts: men per table-file piece code (1-6 white, 9-14 black).
void brontel_calc_key_from_pcs(const uint8_t counts[16], uint64_t* key, uint64_t* mirroredKey);

// Index tables shared by the header reader and the position encoder.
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

// Reading the headers of a mapped table file into encoders and decoders.

// Fills the entry's records for kind (WDL or DTZ) from the mapped bytes.
// Every field, offset and size is checked against the file's length;
// false (with nothing left allocated) when the file is not a sound table.
bool readTableHeaders(TbEntry* entry, int kind, const uint8_t* data, size_t size);
void freeTableDecoders(TbEntry* entry, int kind);

// Sub-tables: 1 for pawnless entries, 4 (leading pawn on file a-d) with pawns.
inline int subTableCount(const TbEntry* entry) { return entry->hasPawns ? 4 : 1; }
// The record of sub-table t; side selects the WDL side to move (DTZ: 0).
TbEncoding* tbEncoding(TbEntry* entry, int kind, int t, int side);
uint8_t tbDtzFlags(const TbEntry* entry, int t);
const TbDtzMaps* tbDtzMaps(const TbEntry* entry, int t);
const uint8_t* tbDtzMapBase(const TbEntry* entry);

// Read-only access to table files, in the operating system's own terms.

// Directory lists separate with ';' everywhere; elsewhere than on Windows,
// where ':' follows a drive letter, ':' separates as well.
bool tbIsPathSeparator(char c);

// Size of the file at path; false when it cannot be opened or measured.
bool tbFileSize(const char* path, uint64_t* size);

// Maps the whole file read-only and sets *size; nullptr when it is absent,
// empty or unmappable (the last reported on standard error under label).
const uint8_t* tbMapFile(const char* path, const char* label, size_t* size);
void tbUnmapFile(const uint8_t* data, size_t size);

// The registry of known tables: directory list, signature entries, the
// material-key hash and the lazy mapping of table files.
constexpr int TB_PIECE_ENTRIES = 650;
constexpr int TB_PAWN_ENTRIES = 861;
constexpr int TB_HASH_SLOTS = 4096;

extern const char* const tbSuffix[3];

extern TbPieceEntry* pieceEntry;
extern TbPawnEntry* pawnEntry;
extern int tbNumPiece, tbNumPawn;
extern int numWdl, numDtm, numDtz;
extern int TB_MaxCardinality, TB_MaxCardinalityDTM;

// Registers every table under the directory list (separators: tbIsPathSeparator).
void tb_init(const char* path);
void tb_free();
bool tbInitialised();

// Entry for a material key, or nullptr when unknown or withdrawn.
TbEntry* tbLookup(uint64_t key);

// Maps and decodes one kind of an entry on first use; key is the probing
// position's material key (its hash slot is withdrawn on failure). The fast
// path is one acquire load.
bool tbEnsureMapped(TbEntry* entry, uint64_t key, int kind);

// For faults found while probing an already decoded table: reports
// "Corrupted table." once and withdraws every key of the entry.
void tbReportCorrupt(TbEntry* entry);

// The prober's own move generator and move maker on TbPosition.
TbMove* brontel_gen_captures(const TbPosition* pos, TbMove* moves);
TbMove* brontel_gen_moves(const TbPosition* pos, TbMove* moves);
// Fills next in every case; returns false when the move leaves the mover in check.
bool brontel_do_move(TbPosition* next, const TbPosition* pos, TbMove move);
bool brontel_is_check(const TbPosition* pos);
uint64_t brontel_calc_key(const TbPosition* pos, bool swapColours);

// Predicates of the probes.
bool tbIsCapture(const TbPosition* pos, TbMove move);
bool tbIsPawnMove(const TbPosition* pos, TbMove move);
bool tbIsEnPassant(const TbPosition* pos, TbMove move);
bool tbIsMate(const TbPosition* pos);
// Keeps the legal moves of [moves, end) and returns the new end.
TbMove* tbFilterLegal(const TbPosition* pos, TbMove* moves, TbMove* end);

// The single place where a position meets a table file.

// kind TB_WDL (s = 0) or TB_DTZ (s = the position's WDL value). success is
// left alone on a result, set to 0 when no table answers and to -1 when the
// DTZ table stores only the other side to move.
int probe_table(const TbPosition* pos, int s, int* success, int kind);

// WDL and DTZ probes of any position of registered material, completing
// the tables with captures, en passant and zeroing moves.
constexpr unsigned TB_RESULT_FAILED = 0xFFFFFFFFu;
// WDL codes: the WDL value (side to move's view) plus 2.
constexpr unsigned TB_LOSS = 0, TB_BLESSED_LOSS = 1, TB_DRAW = 2, TB_CURSED_WIN = 3, TB_WIN = 4;

// Root result words: WDL code, destination, origin, promotion, en passant, DTZ.
constexpr unsigned tbResultWdl(unsigned r) { return r & 0xF; }
constexpr unsigned tbResultTo(unsigned r) { return (r >> 4) & 0x3F; }
constexpr unsigned tbResultFrom(unsigned r) { return (r >> 10) & 0x3F; }
constexpr unsigned tbResultPromotion(unsigned r) { return (r >> 16) & 0x7; }
constexpr unsigned tbResultEnPassant(unsigned r) { return (r >> 19) & 0x1; }
constexpr unsigned tbResultDtz(unsigned r) { return (r >> 20) & 0xFFF; }

extern const int WdlToDtz[5];

int probe_ab(const TbPosition* pos, int alpha, int beta, int* success);
int probe_wdl(const TbPosition* pos, int* success);
int probe_dtz(const TbPosition* pos, int* success);
// WDL code 0..4, or TB_RESULT_FAILED.
unsigned tb_probe_wdl(const TbPosition* pos);
// Ranks every root move into results (ended by TB_RESULT_FAILED); returns
// the chosen move's word or TB_RESULT_FAILED. results holds TB_MOVE_LIST + 1.
unsigned tb_probe_root(const TbPosition* pos, unsigned* results);

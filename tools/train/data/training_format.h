#pragma once
// The binary training data: 32-byte position records in shards.
//
// A record, little-endian:
//   bytes  0-7   occupancy, bit n for square n (a1 = 0, b1 = 1, ..., h8 = 63)
//   bytes  8-23  one nibble per occupied square in ascending order, the low
//                nibble first: colour x 8 + type (pawn 0 ... king 5), type 6
//                being a rook that still has its castling right; unused
//                nibbles are zero
//   bytes 24-25  score, int16, centipawns from White's view (the search's
//                value; mate scores as the engine reports them)
//   bytes 26-27  best move, the engine's 16-bit encoding: from (bits 0-5),
//                to (6-11), type (12-13: normal, castle as king takes own
//                rook, en passant, promotion), promotion piece (14-15)
//   byte  28     bit 0 Black to move, bits 1-2 result from White's view
//                (0 loss, 1 draw, 2 win), bit 3 Chess960, bits 4-7 the
//                en-passant file (8 when none; the rank follows from the side)
//   byte  29     fifty-move counter, saturated at 255
//   bytes 30-31  full-move number
// Whether the side to move is in check follows from the board; whether the
// move captures or promotes from the board and the move.
//
// A shard: a 32-byte header (magic "TSTD", uint32 version, uint64 record
// count, uint64 FNV-1a checksum of the record bytes, 8 zero bytes), then the
// records. A shard is read whole or refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t TRAINING_FORMAT_VERSION = 1;
constexpr size_t TRAINING_RECORD_BYTES = 32;
constexpr size_t TRAINING_HEADER_BYTES = 32;
constexpr int RECORD_CASTLE_ROOK = 6;  // the nibble type of a rook that may still castle
constexpr int RECORD_NO_EP_FILE = 8;

struct TrainingRecord {
    uint64_t occupancy;
    uint8_t pieces[16];
    int16_t score;
    uint16_t move;
    uint8_t flags;
    uint8_t halfMoves;
    uint16_t fullMoves;
};

enum RecordResult { RESULT_BLACK_WINS = 0, RESULT_DRAW = 1, RESULT_WHITE_WINS = 2 };

inline int recordSideToMove(const TrainingRecord& r) { return r.flags & 1; }  // 0 White, 1 Black
inline int recordResult(const TrainingRecord& r) { return (r.flags >> 1) & 3; }
inline bool recordIsChess960(const TrainingRecord& r) { return (r.flags >> 3) & 1; }
inline int recordEpFile(const TrainingRecord& r) { return r.flags >> 4; }
inline uint8_t recordFlags(int sideToMove, int result, bool chess960, int epFile) {
    return uint8_t(sideToMove | result << 1 | int(chess960) << 3 | epFile << 4);
}
inline void setRecordResult(TrainingRecord* r, int result) { r->flags = uint8_t((r->flags & ~6) | result << 1); }

// The nibble of the n-th occupied square (in ascending square order).
inline int recordNibble(const TrainingRecord& r, int n) { return (r.pieces[n / 2] >> (4 * (n % 2))) & 15; }

// The record's pieces: square and nibble of each, in ascending square order;
// returns their number.
int recordPieceList(const TrainingRecord& r, int squares[32], int nibbles[32]);

// The move's target holds a piece (castling excluded) or it is en passant.
bool recordMoveIsCapture(const TrainingRecord& r);
bool recordMoveIsPromotion(const TrainingRecord& r);

// The position as FEN, castling as K/Q letters in standard chess and as
// rook files in Chess960.
std::string recordToFEN(const TrainingRecord& r);

// A record's plausibility: a known nibble for every piece, zeros beyond,
// one king a side, a result and en-passant file in range.
bool recordIsValid(const TrainingRecord& r);

void encodeRecord(const TrainingRecord& r, uint8_t out[TRAINING_RECORD_BYTES]);
TrainingRecord decodeRecord(const uint8_t in[TRAINING_RECORD_BYTES]);

uint64_t fnv1a64(const uint8_t* bytes, size_t size, uint64_t hash = 0xCBF29CE484222325ull);

// The shard's bytes: header and records.
std::vector<uint8_t> encodeShard(const std::vector<TrainingRecord>& records);
// Decodes a whole shard; on a wrong magic, version, size or checksum or an
// invalid record returns false with the reason in error and records empty.
bool decodeShard(const std::vector<uint8_t>& bytes, std::vector<TrainingRecord>* records, std::string* error);
// Reads and decodes the shard at path, as decodeShard does.
bool readShard(const std::string& path, std::vector<TrainingRecord>* records, std::string* error);
// Checksum of a shard's records as its header states it.
uint64_t shardChecksum(const std::vector<TrainingRecord>& records);

// Writes bytes to path through a temporary name beside it ("path.tmp"),
// flushed to disk before the rename, so path is either absent or complete.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// A name ending in ".tmp": an unfinished write, never to be read.
bool isTemporaryName(const std::string& name);

// The shards (files ending in ".tstd") in a folder and its subfolders, sorted
// by path; a path that is not a folder is returned as it is.
std::vector<std::string> findShards(const std::string& path);

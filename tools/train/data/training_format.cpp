/*
 * Defines how training records look on disk and how shard files are written and read. A shard is a
 * header with magic, version, record count and checksum, followed by records of fixed size;
 * encodeShard and decodeShard mirror each other and must change together. Decoding tests size,
 * version and checksum before it unpacks a record, then tests each record. Files are replaced
 * through a temporary name, which readShard refuses and findShards leaves out of a folder's list.
 * The piece list, move tests and FEN output work on the packed form.
 */
#include "train/data/training_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr char MAGIC[4] = {'T', 'S', 'T', 'D'};
// Bits 12 and 13 hold the move type and bits 6 to 11 the destination, as recordMoveIsCapture reads
// them.
constexpr int MOVE_TYPE_MASK = 0x3000, CASTLE = 0x1000, EN_PASSANT = 0x2000, PROMOTION = 0x3000;

// Low byte first, whatever the machine: 0x1234 becomes 0x34, 0x12.
void put16(uint8_t* out, uint16_t v) { out[0] = uint8_t(v), out[1] = uint8_t(v >> 8); }
void put32(uint8_t* out, uint32_t v) { put16(out, uint16_t(v)), put16(out + 2, uint16_t(v >> 16)); }
void put64(uint8_t* out, uint64_t v) { put32(out, uint32_t(v)), put32(out + 4, uint32_t(v >> 32)); }
uint16_t get16(const uint8_t* in) { return uint16_t(in[0] | in[1] << 8); }
uint32_t get32(const uint8_t* in) { return get16(in) | uint32_t(get16(in + 2)) << 16; }
uint64_t get64(const uint8_t* in) { return get32(in) | uint64_t(get32(in + 4)) << 32; }

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

int recordPieceList(const TrainingRecord& r, int squares[32], int nibbles[32]) {
    int n = 0;
    // Piece n pairs with set bit n, counted from the lowest: occupancy 0x90 gives squares 4 and 7,
    // paired with half bytes 0 and 1. The n < 32 test protects the arrays from a record not yet
    // validated.
    for (uint64_t occupied = r.occupancy; occupied && n < 32; occupied &= occupied - 1, n++) {
        squares[n] = __builtin_ctzll(occupied);
        nibbles[n] = recordNibble(r, n);
    }
    return n;
}

bool recordMoveIsCapture(const TrainingRecord& r) {
    const int type = r.move & MOVE_TYPE_MASK, to = (r.move >> 6) & 63;
    // En passant lands on an empty square, so occupancy alone would miss it; castling takes
    // nothing, whatever stands on its destination.
    return type == EN_PASSANT || (type != CASTLE && ((r.occupancy >> to) & 1));
}

bool recordMoveIsPromotion(const TrainingRecord& r) { return (r.move & MOVE_TYPE_MASK) == PROMOTION; }

std::string recordToFEN(const TrainingRecord& r) {
    // Indexed by colour (nibble >> 3) and type (nibble & 7): 13 gives 'k'. A castling rook prints
    // as an ordinary rook here. The record must be one recordIsValid accepts, as type 7 has no
    // letter.
    static const char* const letters[2] = {"PNBRQKR", "pnbrqkr"};
    int squares[32], nibbles[32];
    const int count = recordPieceList(r, squares, nibbles);
    int board[64];
    std::memset(board, -1, sizeof board);
    for (int i = 0; i < count; i++) board[squares[i]] = nibbles[i];

    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int emptyRun = 0;
        for (int file = 0; file < 8; file++) {
            const int nibble = board[8 * rank + file];
            if (nibble < 0) {
                emptyRun++;
                continue;
            }
            if (emptyRun) fen += char('0' + emptyRun), emptyRun = 0;
            fen += letters[nibble >> 3][nibble & 7];
        }
        if (emptyRun) fen += char('0' + emptyRun);
        if (rank) fen += '/';
    }
    fen += recordSideToMove(r) ? " b " : " w ";

    std::string castling;
    // White first and squares from 63 down put the h-file rook before the a-file one, giving the
    // usual KQkq order.
    for (int colour = 0; colour < 2; colour++)
        for (int sq = 63; sq >= 0; sq--) {
            if (board[sq] != colour * 8 + RECORD_CASTLE_ROOK) continue;
            const int file = sq % 8;
            if (recordIsChess960(r)) castling += char((colour ? 'a' : 'A') + file);
            else if (file == 7) castling += colour ? 'k' : 'K';
            else if (file == 0) castling += colour ? 'q' : 'Q';
        }
    fen += castling.empty() ? "-" : castling;

    fen += ' ';
    // The record keeps just the file; the rank follows from the side to move. File 4 with White to
    // move gives e6.
    const int epFile = recordEpFile(r);
    if (epFile == RECORD_NO_EP_FILE) fen += '-';
    else fen += char('a' + epFile), fen += recordSideToMove(r) ? '3' : '6';
    fen += ' ' + std::to_string(r.halfMoves) + ' ' + std::to_string(r.fullMoves);
    return fen;
}

bool recordIsValid(const TrainingRecord& r) {
    const int count = __builtin_popcountll(r.occupancy);
    if (count > 32 || recordResult(r) > RESULT_WHITE_WINS || recordEpFile(r) > RECORD_NO_EP_FILE) return false;
    int squares[32], nibbles[32], kings[2] = {0, 0};
    recordPieceList(r, squares, nibbles);
    for (int i = 0; i < count; i++) {
        const int colour = nibbles[i] >> 3, type = nibbles[i] & 7;
        if (type > RECORD_CASTLE_ROOK) return false;
        // A rook with castling rights must stand on its own back rank: squares 0 to 7 for White,
        // 56 to 63 for Black.
        if (type == RECORD_CASTLE_ROOK && squares[i] / 8 != (colour ? 7 : 0)) return false;
        kings[colour] += type == 5;
    }
    // Half bytes past the last piece must be zero, so one set of pieces has one encoding.
    for (int n = count; n < 32; n++)
        if (recordNibble(r, n)) return false;
    return kings[0] == 1 && kings[1] == 1;
}

// Fields go to fixed offsets one by one, so neither struct padding nor the machine's byte order
// reaches the file. decodeRecord must use the same offsets.
void encodeRecord(const TrainingRecord& r, uint8_t out[TRAINING_RECORD_BYTES]) {
    put64(out, r.occupancy);
    std::memcpy(out + 8, r.pieces, 16);
    put16(out + 24, uint16_t(r.score));
    put16(out + 26, r.move);
    out[28] = r.flags;
    out[29] = r.halfMoves;
    put16(out + 30, r.fullMoves);
}

TrainingRecord decodeRecord(const uint8_t in[TRAINING_RECORD_BYTES]) {
    TrainingRecord r;
    r.occupancy = get64(in);
    std::memcpy(r.pieces, in + 8, 16);
    r.score = int16_t(get16(in + 24));
    r.move = get16(in + 26);
    r.flags = in[28];
    r.halfMoves = in[29];
    r.fullMoves = get16(in + 30);
    return r;
}

uint64_t fnv1a64(const uint8_t* bytes, size_t size, uint64_t hash) {
    for (size_t i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

std::vector<uint8_t> encodeShard(const std::vector<TrainingRecord>& records) {
    std::vector<uint8_t> bytes(TRAINING_HEADER_BYTES + TRAINING_RECORD_BYTES * records.size(), 0);
    for (size_t i = 0; i < records.size(); i++)
        encodeRecord(records[i], &bytes[TRAINING_HEADER_BYTES + TRAINING_RECORD_BYTES * i]);
    std::memcpy(bytes.data(), MAGIC, 4);
    put32(&bytes[4], TRAINING_FORMAT_VERSION);
    put64(&bytes[8], records.size());
    put64(&bytes[16], fnv1a64(&bytes[TRAINING_HEADER_BYTES], bytes.size() - TRAINING_HEADER_BYTES));
    return bytes;
}

// Encodes the whole shard again and reads the header field, so the manifest's checksum and the
// file's come from one computation.
uint64_t shardChecksum(const std::vector<TrainingRecord>& records) {
    const std::vector<uint8_t> bytes = encodeShard(records);
    return get64(&bytes[16]);
}

bool decodeShard(const std::vector<uint8_t>& bytes, std::vector<TrainingRecord>* records, std::string* error) {
    records->clear();
    if (bytes.size() < TRAINING_HEADER_BYTES || std::memcmp(bytes.data(), MAGIC, 4) != 0)
        return fail(error, "not a training data shard");
    if (get32(&bytes[4]) != TRAINING_FORMAT_VERSION)
        return fail(error, "training data version " + std::to_string(get32(&bytes[4])) + ", expected " +
                               std::to_string(TRAINING_FORMAT_VERSION));
    const uint64_t count = get64(&bytes[8]);
    // The division bounds count first; otherwise a huge count could wrap the product round to a
    // matching size.
    if (count > (bytes.size() - TRAINING_HEADER_BYTES) / TRAINING_RECORD_BYTES ||
        bytes.size() != TRAINING_HEADER_BYTES + TRAINING_RECORD_BYTES * count)
        return fail(error, "the shard's size does not match its record count");
    if (fnv1a64(&bytes[TRAINING_HEADER_BYTES], bytes.size() - TRAINING_HEADER_BYTES) != get64(&bytes[16]))
        return fail(error, "the shard's checksum does not match its records");
    records->reserve(count);
    for (uint64_t i = 0; i < count; i++) {
        records->push_back(decodeRecord(&bytes[TRAINING_HEADER_BYTES + TRAINING_RECORD_BYTES * i]));
        // The checksum shows the bytes are unchanged, not that they make sense. One bad record
        // empties the whole result.
        if (!recordIsValid(records->back())) {
            records->clear();
            return fail(error, "record " + std::to_string(i) + " is not a valid position");
        }
    }
    return true;
}

bool readShard(const std::string& path, std::vector<TrainingRecord>* records, std::string* error) {
    records->clear();
    if (isTemporaryName(path)) return fail(error, path + ": an unfinished write");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fail(error, path + ": cannot be opened");
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error; this must be asked before the close.
    const bool readError = std::ferror(file);
    std::fclose(file);
    if (readError) return fail(error, path + ": read error");
    std::string why;
    if (!decodeShard(bytes, records, &why)) return fail(error, path + ": " + why);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Same folder, so the rename stays within one file system and replaces the old file in one
    // step.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return fail(error, temporary + ": cannot be created");
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    // Data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool synced = written == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail(error, path + ": write failed");
    }
    // The rename itself lasts once the folder is flushed too.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY);
    if (dir >= 0) ::fsync(dir), ::close(dir);
    return true;
}

bool isTemporaryName(const std::string& name) {
    // The length test keeps size() - 4 from wrapping below zero.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

std::vector<std::string> findShards(const std::string& path) {
    std::error_code code;
    // A path that is no folder comes back as it is, even when nothing exists there; readShard then
    // reports it.
    if (!std::filesystem::is_directory(path, code)) return {path};
    std::vector<std::string> found;
    // Searches subfolders too; the extension of shard-000001.tstd.tmp is .tmp, so unfinished files
    // stay out.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, code))
        if (entry.is_regular_file(code) && entry.path().extension() == ".tstd") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

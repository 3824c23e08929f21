// Finds table files, registers their signatures and maps them lazily.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "tablebases/prober.h"

// Keeps the set of known tables and opens their files on demand. tb_init splits the directory
// list, tries each material signature and enters every table found in a hash under its key and its
// mirrored key. Probes then call tbLookup and tbEnsureMapped, which maps a file at its first use.
// A table that fails is withdrawn by clearing the entry pointer of its slot. Lookups run without a
// lock and rely on atomic loads, while mapping and corruption reports share tbMutex. tb_free must
// come before another tb_init, because the old path list and mappings would otherwise be lost.
const char* const tbSuffix[3] = {".rtbw", ".rtbm", ".rtbz"};

struct TbHashSlot {
    uint64_t key;
    std::atomic<TbEntry*> entry;
};

TbPieceEntry* pieceEntry = nullptr;
TbPawnEntry* pawnEntry = nullptr;
int tbNumPiece = 0, tbNumPawn = 0;
int numWdl = 0, numDtm = 0, numDtz = 0;
int TB_MaxCardinality = 0, TB_MaxCardinalityDTM = 0;

static char* pathString = nullptr;
static char** paths = nullptr;
static int numPaths = 0;
static TbHashSlot tbHash[TB_HASH_SLOTS];
static std::mutex tbMutex;

bool tbInitialised() { return pathString != nullptr; }

static void splitDirectoryList(const char* path) {
    size_t length = std::strlen(path);
    pathString = static_cast<char*>(std::malloc(length + 1));
    // A directory needs at least one character and a separator before the next, so length / 2 + 1
    // pointers are enough: five characters hold at most three names. The pointers lead into
    // pathString, so both blocks must be freed together.
    paths = static_cast<char**>(std::malloc((length / 2 + 1) * sizeof(char*)));
    if (!pathString || !paths) {
        std::fprintf(stderr, "Out of memory.\n");
        std::exit(1);
    }
    std::memcpy(pathString, path, length + 1);
    numPaths = 0;
    // Separators become terminators first. A name then starts wherever a character follows a
    // terminator, so doubled separators yield no empty names.
    for (size_t i = 0; i < length; i++)
        if (tbIsPathSeparator(pathString[i])) pathString[i] = '\0';
    for (size_t i = 0; i < length; i++)
        if (pathString[i] != '\0' && (i == 0 || pathString[i - 1] == '\0')) paths[numPaths++] = &pathString[i];
}

// The first directory's copy of name + suffix and its size; false when none exists.
static bool findTableFile(const char* name, const char* suffix, std::string* file, uint64_t* size) {
    // Earlier directories win. mapTableFile searches again in the same way instead of remembering
    // where the file was found.
    for (int i = 0; i < numPaths; i++) {
        *file = std::string(paths[i]) + "/" + name + suffix;
        if (tbFileSize(file->c_str(), size)) return true;
    }
    return false;
}

// 1 complete, 0 absent, -1 incomplete (reported).
static int probeFilePresence(const char* name, const char* suffix) {
    std::string file;
    uint64_t size = 0;
    if (!findTableFile(name, suffix, &file, &size)) return 0;
    // A file counts as complete when its size leaves 16 after division by 64: 80 bytes pass, 128
    // do not.
    if (size % 64 == 16) return 1;
    std::fprintf(stderr, "Incomplete tablebase file %s.%s\n", name, suffix);
    std::printf("info string Incomplete tablebase file %s.%s\n", name, suffix);
    return -1;
}

static void insertKey(uint64_t key, TbEntry* entry) {
    // The top 12 bits pick one of the 4096 slots, and collisions move on to the next slot,
    // wrapping at the end. The two entry arrays hold 650 + 861 = 1511 tables with at most two keys
    // each, so at most 3022 slots fill and the search for a free one ends.
    int slot = int(key >> 52);
    while (tbHash[slot].entry.load(std::memory_order_relaxed)) slot = (slot + 1) & (TB_HASH_SLOTS - 1);
    tbHash[slot].key = key;
    tbHash[slot].entry.store(entry, std::memory_order_relaxed);
}

// The search stops at an unused key, not at a null entry. A withdrawn slot keeps its key, so keys
// stored beyond it can still be found.
static TbHashSlot* findSlot(uint64_t key) {
    int slot = int(key >> 52);
    while (tbHash[slot].key != 0 && tbHash[slot].key != key) slot = (slot + 1) & (TB_HASH_SLOTS - 1);
    return &tbHash[slot];
}

TbEntry* tbLookup(uint64_t key) { return findSlot(key)->entry.load(std::memory_order_acquire); }

static void init_tb(const char* name) {
    // Without a complete WDL file the signature is not registered, even if a DTZ file exists.
    if (probeFilePresence(name, tbSuffix[TB_WDL]) != 1) return;
    // Letters count for white until the "v", then for black (codes + 8).
    uint8_t counts[16] = {};
    int colourOffset = 0;
    for (const char* c = name; *c; c++) {
        if (*c == 'v') colourOffset = 8;
        for (int code = TB_WPAWN; code <= TB_WKING; code++)
            if (*c == brontel_piece_to_char[code]) counts[code + colourOffset]++;
    }
    uint64_t key, mirrored;
    brontel_calc_key_from_pcs(counts, &key, &mirrored);
    bool hasPawns = counts[TB_WPAWN] + counts[TB_BPAWN] > 0;

    TbEntry* entry;
    if (hasPawns) {
        // Building the entry anew in its old storage resets everything from an earlier tb_init,
        // including the ready flags and the piece count that is summed below.
        TbPawnEntry* pawnEntryHere = new (&pawnEntry[tbNumPawn++]) TbPawnEntry();
        int white = counts[TB_WPAWN], black = counts[TB_BPAWN];
        // The colour with fewer pawns leads, and white leads when both have the same number:
        // KPPvKP stores 1, then 2. A colour without pawns cannot lead.
        bool blackLeads = black > 0 && (white == 0 || black < white);
        pawnEntryHere->pawnCounts[0] = uint8_t(blackLeads ? black : white);
        pawnEntryHere->pawnCounts[1] = uint8_t(blackLeads ? white : black);
        entry = pawnEntryHere;
    } else {
        TbPieceEntry* pieceEntryHere = new (&pieceEntry[tbNumPiece++]) TbPieceEntry();
        int unique = 0;
        // Both kings are always unique, so exactly two unique codes means that no other piece
        // stands alone. KQQvK uses the king-pair encoding, while KQvK has three unique pieces and
        // does not.
        for (int code = 0; code < 16; code++) unique += counts[code] == 1;
        pieceEntryHere->kkEncoding = unique == 2;
        entry = pieceEntryHere;
    }
    entry->key = key;
    entry->hasPawns = hasPawns;
    entry->symmetric = key == mirrored;
    for (int code = 0; code < 16; code++) entry->pieceCount = uint8_t(entry->pieceCount + counts[code]);
    std::memcpy(entry->pieceCounts, counts, sizeof counts);
    std::snprintf(entry->name, sizeof entry->name, "%s", name);
    numWdl++;
    entry->hasDtm = probeFilePresence(name, tbSuffix[TB_DTM]) == 1;
    entry->hasDtz = probeFilePresence(name, tbSuffix[TB_DTZ]) == 1;
    numDtm += entry->hasDtm;
    numDtz += entry->hasDtz;
    if (entry->pieceCount > TB_MaxCardinality) TB_MaxCardinality = entry->pieceCount;
    if (entry->hasDtm && entry->pieceCount > TB_MaxCardinalityDTM) TB_MaxCardinalityDTM = entry->pieceCount;
    insertKey(key, entry);
    // The mirrored key leads to the same entry, so a position with colours reversed is found too;
    // probe_table notices this by comparing its key with entry->key.
    if (mirrored != key) insertKey(mirrored, entry);
}

// Every signature of up to six men: white's pieces, then black's, each in
// the order Q R B N P with repeated letters kept together.
static void registerAllSignatures() {
    // Strongest first, so a loop that starts at the previous index yields each combination of
    // letters once.
    const char* letters = "QRBNP";
    char name[16];
    auto visit = [&](const int* white, int whiteCount, const int* black, int blackCount) {
        int length = 0;
        name[length++] = 'K';
        for (int i = 0; i < whiteCount; i++) name[length++] = letters[white[i]];
        name[length++] = 'v';
        name[length++] = 'K';
        for (int i = 0; i < blackCount; i++) name[length++] = letters[black[i]];
        name[length] = '\0';
        init_tb(name);
    };
    // "At most" means the same letter or a weaker one: a larger index.
    for (int x = 0; x < 5; x++) visit(&x, 1, nullptr, 0);
    // The second side starts at the first side's letter, so KQvKR is tried but KRvKQ is not; its
    // mirrored key covers that case.
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++) visit(&x, 1, &y, 1);
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++) {
            int w[2] = {x, y};
            visit(w, 2, nullptr, 0);
        }
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = 0; z < 5; z++) {
                int w[2] = {x, y};
                visit(w, 2, &z, 1);
            }
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++) {
                int w[3] = {x, y, z};
                visit(w, 3, nullptr, 0);
            }
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = x; z < 5; z++)
                for (int v = (z == x ? y : z); v < 5; v++) {
                    int w[2] = {x, y}, b[2] = {z, v};
                    visit(w, 2, b, 2);
                }
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int v = 0; v < 5; v++) {
                    int w[3] = {x, y, z};
                    visit(w, 3, &v, 1);
                }
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int v = z; v < 5; v++) {
                    int w[4] = {x, y, z, v};
                    visit(w, 4, nullptr, 0);
                }
}

void tb_init(const char* path) {
    tbNumPiece = tbNumPawn = 0;
    TB_MaxCardinality = TB_MaxCardinalityDTM = 0;
    // The arrays are allocated once and survive tb_free, so a later tb_init uses them again.
    if (!pieceEntry) pieceEntry = new (std::nothrow) TbPieceEntry[TB_PIECE_ENTRIES];
    if (!pawnEntry) pawnEntry = new (std::nothrow) TbPawnEntry[TB_PAWN_ENTRIES];
    if (!pieceEntry || !pawnEntry) {
        std::fprintf(stderr, "Out of memory.\n");
        std::exit(1);
    }
    // Old keys must be cleared before registration, since insertKey looks for slots without an
    // entry.
    for (TbHashSlot& slot : tbHash) {
        slot.key = 0;
        slot.entry.store(nullptr, std::memory_order_relaxed);
    }
    splitDirectoryList(path);
    registerAllSignatures();
}

static void free_tb_entry(TbEntry* entry) {
    // DTM files are counted but not mapped by the probing code, so only these two kinds hold
    // mappings and decoders.
    for (int kind : {TB_WDL, TB_DTZ}) {
        if (!entry->ready[kind].load(std::memory_order_relaxed)) continue;
        if (entry->fileData[kind]) tbUnmapFile(entry->fileData[kind], entry->fileSize[kind]);
        entry->fileData[kind] = nullptr;
        freeTableDecoders(entry, kind);
        entry->ready[kind].store(0, std::memory_order_relaxed);
    }
}

// No lock is taken, so no probe may be running. The hash keeps its pointers until the next
// tb_init, but with no directories left a probe of a table cannot map it again.
void tb_free() {
    std::free(pathString);
    std::free(paths);
    pathString = nullptr;
    paths = nullptr;
    numPaths = 0;
    for (int i = 0; i < tbNumPiece; i++) free_tb_entry(&pieceEntry[i]);
    for (int i = 0; i < tbNumPawn; i++) free_tb_entry(&pawnEntry[i]);
    numDtz = numDtm = numWdl = 0;
}

// Only the entry pointer is cleared. Release order pairs with the acquire load in tbLookup.
static void withdrawKey(uint64_t key) { findSlot(key)->entry.store(nullptr, std::memory_order_release); }

// Maps the whole file read-only; nullptr when absent or unmappable.
static const uint8_t* mapTableFile(const TbEntry* entry, int kind, size_t* size) {
    std::string file;
    uint64_t length = 0;
    if (!findTableFile(entry->name, tbSuffix[kind], &file, &length)) return nullptr;
    std::string label = std::string(entry->name) + tbSuffix[kind];
    return tbMapFile(file.c_str(), label.c_str(), size);
}

bool tbEnsureMapped(TbEntry* entry, uint64_t key, int kind) {
    // Once this flag is seen, the acquire load also makes the decoders written by the mapping
    // thread visible.
    if (entry->ready[kind].load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> lock(tbMutex);
    // Another thread may have mapped the file while this one waited for the lock.
    if (entry->ready[kind].load(std::memory_order_relaxed)) return true;
    size_t size = 0;
    const uint8_t* data = mapTableFile(entry, kind, &size);
    if (!data) {
        // The slot serves all kinds, so a DTZ file that cannot be mapped also ends WDL probes
        // under this key. The mirrored key keeps its slot until a probe through it fails.
        withdrawKey(key);
        return false;
    }
    if (!readTableHeaders(entry, kind, data, size)) {
        std::fprintf(stderr, "Corrupted table.\n");
        tbUnmapFile(data, size);
        withdrawKey(key);
        return false;
    }
    entry->fileData[kind] = data;
    entry->fileSize[kind] = size;
    // This must remain the last store: a thread that sees the flag goes on to use the mapping
    // without the lock.
    entry->ready[kind].store(1, std::memory_order_release);
    return true;
}

// Takes tbMutex, which is not recursive, so it must not be called with that lock held. The file
// stays mapped until tb_free, as other threads may still be reading it.
void tbReportCorrupt(TbEntry* entry) {
    std::lock_guard<std::mutex> lock(tbMutex);
    // Only the first caller gets past this exchange, so several threads meeting the same fault
    // produce one message.
    if (entry->corrupt.exchange(1)) return;
    std::fprintf(stderr, "Corrupted table.\n");
    for (TbHashSlot& slot : tbHash)
        if (slot.entry.load(std::memory_order_relaxed) == entry) slot.entry.store(nullptr, std::memory_order_release);
}

// Indexed by piece code: 1 to 6 for white and 9 to 14 for black, with blanks at the unused codes.
const char brontel_piece_to_char[] = " PNBRQK  pnbrqk";

// Multipliers of the white and black pawn, knight, bishop, rook and queen.
static const uint64_t KeyMultiplier[2][5] = {{0xEC0ADE190C0F6003ull, 0xD2FB81862830191Full, 0xAADC1A2BE446234Dull,
                                              0x985DEB9FC49333F9ull, 0xA3EC1ABC71E90863ull},
                                             {0xA24F0F571BB202E7ull, 0xBAEB854CD3259441ull, 0xD5A4C95928F2FBE3ull,
                                              0xFD7866B439B94495ull, 0xD6E4E47D24962951ull}};

// The key is a sum over piece counts, so it depends on material alone and may wrap around. Kings
// are left out. Exchanging the colours gives the mirrored key; for KPvKP the two sums are equal,
// which init_tb uses to mark the entry symmetric.
void brontel_calc_key_from_pcs(const uint8_t counts[16], uint64_t* key, uint64_t* mirroredKey) {
    *key = *mirroredKey = 0;
    for (int t = 0; t < 5; t++) {
        uint64_t whites = counts[TB_WPAWN + t], blacks = counts[TB_BPAWN + t];
        *key += whites * KeyMultiplier[0][t] + blacks * KeyMultiplier[1][t];
        *mirroredKey += blacks * KeyMultiplier[0][t] + whites * KeyMultiplier[1][t];
    }
}

// Header layout: magic, split flag, piece orders per sub-table, compression
// headers, DTZ value maps, then sparse indexes, block lengths and block data.
#include <cstdlib>
#include <cstring>

#include "tablebases/prober.h"

// Indexed by kind, so the order must follow the TB_ constants. A file of one kind offered as
// another is refused.
static const uint32_t tbMagic[3] = {0x5D23E871, 0x88AC504B, 0xA50C66D7};

// A read position in the mapped file that refuses to move past its end.
struct Cursor {
    const uint8_t* base;
    size_t size;
    size_t pos;
    // pos never exceeds size, so the subtraction cannot wrap, while pos + bytes could for a huge
    // request.
    bool fits(size_t bytes) const { return bytes <= size - pos; }
    const uint8_t* here() const { return base + pos; }
    bool skip(size_t bytes) {
        if (!fits(bytes)) return false;
        pos += bytes;
        return true;
    }
    // Alignment counts from the start of the file. At pos 70 with alignment 64 this skips 58 bytes
    // to 128; at pos 128 it skips none.
    bool alignTo(size_t alignment) { return skip((alignment - pos % alignment) % alignment); }
};

// The WDL records of a pawn entry hold four sub-tables for side 0, then four for side 1, so t = 2
// with side 1 is wdl[6]. Pawnless entries ignore t, and DTZ ignores side.
TbEncoding* tbEncoding(TbEntry* entry, int kind, int t, int side) {
    if (entry->hasPawns) {
        TbPawnEntry* e = static_cast<TbPawnEntry*>(entry);
        return kind == TB_WDL ? &e->wdl[t + 4 * side] : &e->dtz[t];
    }
    TbPieceEntry* e = static_cast<TbPieceEntry*>(entry);
    return kind == TB_WDL ? &e->wdl[side] : &e->dtz;
}

uint8_t tbDtzFlags(const TbEntry* entry, int t) {
    return entry->hasPawns ? static_cast<const TbPawnEntry*>(entry)->dtzFlags[t]
                           : static_cast<const TbPieceEntry*>(entry)->dtzFlags;
}

const TbDtzMaps* tbDtzMaps(const TbEntry* entry, int t) {
    return entry->hasPawns ? &static_cast<const TbPawnEntry*>(entry)->dtzMapIdx[t]
                           : &static_cast<const TbPieceEntry*>(entry)->dtzMapIdx;
}

const uint8_t* tbDtzMapBase(const TbEntry* entry) {
    return entry->hasPawns ? static_cast<const TbPawnEntry*>(entry)->dtzMap
                           : static_cast<const TbPieceEntry*>(entry)->dtzMap;
}

// Called twice for each DTZ sub-table: first with null pointers to keep the flags, then with the
// map base and indexes once all headers have been read. Null maps leave the stored indexes alone.
static void setDtzHeaderFields(TbEntry* entry, int t, uint8_t flags, const uint8_t* map, const TbDtzMaps* maps) {
    if (entry->hasPawns) {
        TbPawnEntry* e = static_cast<TbPawnEntry*>(entry);
        e->dtzFlags[t] = flags;
        e->dtzMap = map;
        if (maps) e->dtzMapIdx[t] = *maps;
    } else {
        TbPieceEntry* e = static_cast<TbPieceEntry*>(entry);
        e->dtzFlags = flags;
        e->dtzMap = map;
        if (maps) e->dtzMapIdx = *maps;
    }
}

// Ways to place k like men on n squares; n must stay below 64, the width of Binomial.
static uint64_t subfactor(uint64_t k, uint64_t n) { return Binomial[k][n]; }

// Reads the piece order of sub-table t and lays out its groups and factors.
// Returns the number of positions, 0 when the order does not fit the material.
static uint64_t init_enc_info(TbEncoding* enc, const TbEntry* entry, const uint8_t* bytes, int shift, int t) {
    int kind = entry->hasPawns ? 1 : 0;
    int count = entry->pieceCount;
    const uint8_t* pawnCounts = entry->hasPawns ? static_cast<const TbPawnEntry*>(entry)->pawnCounts : nullptr;
    int morePawns = kind != 0 && pawnCounts[1] > 0;
    uint8_t seen[16] = {};
    for (int i = 0; i < count; i++) {
        // Piece codes follow one order byte, or two when both colours have pawns. Each byte serves
        // two sides: shift 0 takes the low four bits, shift 4 the high ones.
        enc->pieceOrder[i] = uint8_t((bytes[i + 1 + morePawns] >> shift) & 15);
        enc->groupSize[i] = 0;
        seen[enc->pieceOrder[i]]++;
    }
    // The listed men must be a permutation of the entry's material, code by code, since the groups
    // below are built from this list.
    if (std::memcmp(seen, entry->pieceCounts, sizeof seen) != 0) return 0;
    int order = (bytes[0] >> shift) & 15;
    // Without a second pawn group, 15 is a slot number beyond those the groups can fill.
    int order2 = morePawns ? (bytes[1] >> shift) & 15 : 15;

    int k;
    // k counts the men already grouped. groupSize is set at a group's first man and stays 0 at its
    // other men.
    if (kind == 0) k = enc->groupSize[0] = uint8_t(static_cast<const TbPieceEntry*>(entry)->kkEncoding ? 2 : 3);
    else {
        // The leading pawns come first, then the other colour's pawns.
        int lead = enc->pieceOrder[0];
        // The mask drops the colour bit, so either colour may lead; pawnCounts[0] belongs to
        // whichever colour does.
        if ((lead & 7) != TB_WPAWN || entry->pieceCounts[lead] != pawnCounts[0]) return 0;
        for (int i = 0; i < pawnCounts[0]; i++)
            if (enc->pieceOrder[i] != lead) return 0;
        for (int i = 0; i < pawnCounts[1]; i++)
            if (enc->pieceOrder[pawnCounts[0] + i] != (lead ^ 8)) return 0;
        k = enc->groupSize[0] = pawnCounts[0];
    }
    if (morePawns) {
        enc->groupSize[k] = pawnCounts[1];
        k += pawnCounts[1];
    }
    // Each run of equal neighbouring codes becomes one group. With k = 2 and codes 5, 5, 13 next,
    // groupSize[2] is 2, groupSize[3] stays 0 and groupSize[4] is 1.
    for (int i = k; i < count;) {
        int j = i;
        while (j < count && enc->pieceOrder[j] == enc->pieceOrder[i]) j++;
        enc->groupSize[i] = uint8_t(j - i);
        i = j;
    }

    bool placed[7] = {};
    uint64_t f = 1;
    // Squares left for the remaining groups once the leading men and pawns are placed.
    int n = 64 - k;
    // Walks the slots in the file's order; a group's factor is the product of the sizes of the
    // groups before it. With two kings leading, two single men and order 0, the factors are 1, 462
    // and 462 * 62 = 28644, and the result is 28644 * 61 = 1747284. The extra conditions keep the
    // loop going when a leading group comes after the last free one.
    for (int i = 0; k < count || i == order || i == order2; i++) {
        if (i == order) {
            enc->factor[0] = f;
            placed[0] = true;
            // 462 is the number of king pairs that initKingPairIndex numbers; 31332 takes its
            // place when three men lead.
            if (kind == 0) f *= static_cast<const TbPieceEntry*>(entry)->kkEncoding ? 462 : 31332;
            else f *= PawnFactorFile[enc->groupSize[0] - 1][t];
        } else if (i == order2) {
            enc->factor[enc->groupSize[0]] = f;
            placed[enc->groupSize[0]] = true;
            // Pawns have 48 squares, less those taken by the leading pawns.
            f *= subfactor(enc->groupSize[enc->groupSize[0]], 48 - enc->groupSize[0]);
        } else {
            enc->factor[k] = f;
            placed[k] = true;
            f *= subfactor(enc->groupSize[k], uint64_t(n));
            n -= enc->groupSize[k];
            k += enc->groupSize[k];
        }
    }
    // An order beyond the last slot is never met in the loop, which leaves its group without a
    // factor.
    for (int i = 0; i < count; i++)
        if (enc->groupSize[i] && !placed[i]) return 0;
    return f;
}

// symLen of s from its two halves; state 1 marks symbols on the current
// path so that a cyclic (hostile) pair table is refused instead of looping.
static bool calc_symLen(TbDecoder* d, uint32_t s, uint8_t* state) {
    // State 2 means finished, so a symbol shared by several pairs is computed once.
    if (state[s] == 2) return true;
    if (state[s] == 1) return false;
    state[s] = 1;
    const uint8_t* w = d->symbolPairs + 3 * s;
    // Three bytes pack two 12-bit symbols: 23 61 45 in hex gives left 0x123 and right 0x456. A
    // right half of 0xFFF marks a leaf.
    uint32_t right = (uint32_t(w[2]) << 4) | (w[1] >> 4);
    if (right == 0xFFF) d->symLen[s] = 0;
    else {
        uint32_t left = ((w[1] & 15u) << 8) | w[0];
        if (left >= d->numSymbols || right >= d->numSymbols) return false;
        if (!calc_symLen(d, left, state) || !calc_symLen(d, right, state)) return false;
        // symLen is the number of values a symbol expands to, minus one: two leaves give 0 + 0 + 1
        // = 1, meaning two values.
        d->symLen[s] = uint8_t(d->symLen[left] + d->symLen[right] + 1);
    }
    state[s] = 2;
    return true;
}

// Leaves of a WDL table must hold a result code 0..4.
static bool wdlLeavesValid(const TbDecoder* d) {
    for (uint32_t s = 0; s < d->numSymbols; s++) {
        const uint8_t* w = d->symbolPairs + 3 * s;
        bool leaf = ((uint32_t(w[2]) << 4) | (w[1] >> 4)) == 0xFFF;
        if (leaf && w[0] > 4) return false;
    }
    return true;
}

// Reads one compression header. sizes: sparse index, block lengths, block data.
static TbDecoder* setup_pairs(Cursor* cur, uint64_t positions, int kind, uint8_t* flags, uint64_t sizes[3]) {
    if (!cur->fits(2)) return nullptr;
    const uint8_t* b = cur->here();
    TbDecoder* d = static_cast<TbDecoder*>(std::calloc(1, sizeof(TbDecoder)));
    if (!d) return nullptr;
    d->fileEnd = cur->base + cur->size;
    d->positions = positions;
    *flags = b[0];
    sizes[0] = sizes[1] = sizes[2] = 0;
    // A constant sub-table has a two-byte header and no data, so its three sizes stay 0. indexBits
    // 0 identifies it later, as ordinary headers with that value are refused.
    if (b[0] & 128) {
        d->indexBits = 0;
        d->constantValue[0] = kind == TB_WDL ? b[1] : 0;
        cur->skip(2);
        if (kind == TB_WDL && d->constantValue[0] > 4) {
            std::free(d);
            return nullptr;
        }
        return d;
    }
    // Usable before symLen is allocated, because calloc left it null and free accepts null.
    auto fail = [&]() -> TbDecoder* {
        std::free(d->symLen);
        std::free(d);
        return nullptr;
    };
    if (!cur->fits(12)) return fail();
    d->blockSizeLog2 = b[1];
    d->indexBits = b[2];
    d->realBlocks = readU32(b + 4);
    // b[3] adds blocks that have a length entry but no data, hence blocks in sizes[1] and
    // realBlocks in sizes[2]. The 64-bit sum lets the limit below catch an overflow.
    uint64_t blocks = uint64_t(d->realBlocks) + b[3];
    d->maxCodeLength = b[8];
    d->minCodeLength = b[9];
    // Only what keeps shifts and sizes defined is enforced; reads are
    // checked against the file's end when decoding.
    if (d->indexBits == 0 || d->indexBits > 63 || d->blockSizeLog2 > 32 || blocks > 0xFFFFFFFFull ||
        d->minCodeLength == 0 || d->minCodeLength > d->maxCodeLength || d->maxCodeLength > 63)
        return fail();
    d->blocks = uint32_t(blocks);
    int h = d->maxCodeLength - d->minCodeLength + 1;
    // Must precede the read of numSymbols, whose place depends on h, the number of code lengths.
    if (!cur->fits(12 + 2 * size_t(h))) return fail();
    d->firstSymbol = b + 10;
    d->numSymbols = readU16(b + 10 + 2 * h);
    d->symbolPairs = b + 12 + 2 * h;
    // A pad byte after an odd number of three-byte pairs keeps the length even: h = 4 with 5
    // symbols gives 12 + 8 + 15 + 1 = 36.
    size_t headerBytes = 12 + 2 * size_t(h) + 3 * size_t(d->numSymbols) + (d->numSymbols & 1);
    // 4096 is the range of a 12-bit symbol and the size of the state array below.
    if (d->numSymbols == 0 || d->numSymbols > 4096 || !cur->fits(headerBytes)) return fail();

    // Rounds up, so a partial last span gets an entry: 1000 positions with indexBits 8 give 4.
    uint64_t entries = (positions + (uint64_t(1) << d->indexBits) - 1) >> d->indexBits;
    if (entries > 0xFFFFFFFFull) return fail();
    d->sparseEntries = uint32_t(entries);
    sizes[0] = 6 * entries;
    sizes[1] = 2 * blocks;
    sizes[2] = uint64_t(d->realBlocks) << d->blockSizeLog2;

    d->symLen = static_cast<uint8_t*>(std::calloc(d->numSymbols, 1));
    uint8_t state[4096] = {};
    if (!d->symLen) return fail();
    for (uint32_t s = 0; s < d->numSymbols; s++)
        if (!calc_symLen(d, s, state)) return fail();
    if (kind == TB_WDL && !wdlLeavesValid(d)) return fail();

    const uint8_t* first = d->firstSymbol;
    // First code of each length, worked out from the longest down. With lengths 1 and 2, and first
    // symbols 2 and 0, the bases are (0 + 2 - 0) / 2 = 1 and 0: codes 00 and 01, then 1.
    d->codeBase[h - 1] = 0;
    for (int i = h - 2; i >= 0; i--)
        d->codeBase[i] = (d->codeBase[i + 1] + readU16(first + 2 * i) - readU16(first + 2 * (i + 1))) / 2;
    // Moves each base to the top of 64 bits so that codes of different lengths compare as plain
    // numbers. Lengths of 1 to 63 keep the shift in range.
    for (int i = 0; i < h; i++) d->codeBase[i] <<= 64 - (d->minCodeLength + i);
    cur->skip(headerBytes);
    return d;
}

// The four value maps of one DTZ sub-table: a count, then that many byte
// values, or with flag 16 the same in 16-bit words. index is where a map's
// first value sits, in bytes or words from mapBase.
static bool readDtzMaps(Cursor* cur, uint8_t flags, const uint8_t* mapBase, TbDtzMaps* maps) {
    bool wide = flags & 16;
    // mapBase is at an even offset too, since every header has an even length, so offset / 2 below
    // is exact.
    if (wide && !cur->alignTo(2)) return false;
    for (int i = 0; i < 4; i++) {
        if (!cur->fits(wide ? 2 : 1)) return false;
        size_t offset = size_t(cur->here() - mapBase);
        // The added 1 steps over the count. At offset 10 with count 3, a byte map has index 11 and
        // the next starts at 14; a wide map has index 6 and the next starts at 18.
        size_t index = wide ? offset / 2 + 1 : offset + 1;
        if (index > 0xFFFF) return false;
        maps->index[i] = uint16_t(index);
        maps->count[i] = wide ? readU16(cur->here()) : *cur->here();
        if (!cur->skip(wide ? 2 + 2 * size_t(maps->count[i]) : 1 + size_t(maps->count[i]))) return false;
    }
    return true;
}

// Frees what setup_pairs allocated, not the mapped bytes. Null decoders are skipped and freed ones
// reset, so it also works on a partly read entry or when called again.
void freeTableDecoders(TbEntry* entry, int kind) {
    for (int t = 0; t < subTableCount(entry); t++)
        for (int side = 0; side < (kind == TB_WDL ? 2 : 1); side++) {
            TbEncoding* enc = tbEncoding(entry, kind, t, side);
            if (!enc->decoder) continue;
            std::free(enc->decoder->symLen);
            std::free(enc->decoder);
            enc->decoder = nullptr;
        }
}

static bool readHeaders(TbEntry* entry, int kind, const uint8_t* data, size_t size) {
    // The length test also guarantees at least 16 bytes, enough for the magic and the flag byte
    // read below.
    if (size % 64 != 16 || readU32(data) != tbMagic[kind]) return false;
    int num = subTableCount(entry);
    bool split = kind == TB_WDL && (data[4] & 1);
    int sides = split ? 2 : 1;
    Cursor cur{data, size, 5};
    uint64_t positions[4][2] = {};
    int morePawns = entry->hasPawns && static_cast<TbPawnEntry*>(entry)->pawnCounts[1] > 0;
    size_t orderBytes = size_t(entry->pieceCount) + 1 + size_t(morePawns);
    for (int t = 0; t < num; t++) {
        if (!cur.fits(orderBytes)) return false;
        for (int side = 0; side < sides; side++) {
            positions[t][side] = init_enc_info(tbEncoding(entry, kind, t, side), entry, cur.here(), 4 * side, t);
            if (positions[t][side] == 0) return false;
        }
        cur.skip(orderBytes);
    }
    if (!cur.alignTo(2)) return false;

    uint64_t sizes[4][2][3] = {};
    for (int t = 0; t < num; t++)
        for (int side = 0; side < sides; side++) {
            uint8_t flags = 0;
            // Each decoder is attached to the entry at once, so that readTableHeaders can free it
            // if a later step fails.
            TbDecoder* d = setup_pairs(&cur, positions[t][side], kind, &flags, sizes[t][side]);
            if (!d) return false;
            tbEncoding(entry, kind, t, side)->decoder = d;
            if (kind == TB_DTZ) setDtzHeaderFields(entry, t, flags, nullptr, nullptr);
        }

    if (kind == TB_DTZ) {
        const uint8_t* mapBase = cur.here();
        for (int t = 0; t < num; t++) {
            // Flags come from the header pass, because the maps of all sub-tables follow the last
            // header. Without flag 2 the indexes and counts are zero.
            uint8_t flags = tbDtzFlags(entry, t);
            TbDtzMaps maps = {};
            if ((flags & 2) && !readDtzMaps(&cur, flags, mapBase, &maps)) return false;
            setDtzHeaderFields(entry, t, flags, mapBase, &maps);
        }
        if (!cur.alignTo(2)) return false;
    }

    // The area is the outer loop because the file stores all sparse indexes first, then all block
    // lengths, then all block data.
    for (int area = 0; area < 3; area++)
        for (int t = 0; t < num; t++)
            for (int side = 0; side < sides; side++) {
                TbDecoder* d = tbEncoding(entry, kind, t, side)->decoder;
                uint64_t bytes = sizes[t][side][area];
                if (area == 2 && !cur.alignTo(64)) return false;
                // Compared in 64 bits, before the cast to size_t could cut the value short.
                if (bytes > cur.size - cur.pos) return false;
                const uint8_t* start = cur.here();
                if (area == 0) d->sparseIndex = start;
                if (area == 1) d->blockLengths = start;
                if (area == 2) d->blockData = start;
                cur.skip(size_t(bytes));
            }
    return true;
}

bool readTableHeaders(TbEntry* entry, int kind, const uint8_t* data, size_t size) {
    if (readHeaders(entry, kind, data, size)) return true;
    // A failure may come after some sub-tables already have decoders; these are released here.
    freeTableDecoders(entry, kind);
    return false;
}

// Reduces a position by symmetry to an index into one sub-table and
// decompresses the value stored there.
#include <utility>

#include "bitboards/bits.h"
#include "tablebases/prober.h"

// Turns a position into a stored WDL or DTZ value. probe_table finds the entry by material key,
// has it mapped, and decides whether colours must be swapped and which side's sub-table applies.
// gatherSquares then lists the squares in the table's piece order, encodePieces or encodePawns
// folds them by symmetry into an index, and decompress fetches the bytes at that index. For DTZ,
// dtzValue turns those bytes into a distance. The square array p is rewritten in place along the
// way, so these steps depend on their order.
static const int WdlToMap[5] = {1, 3, 0, 2, 0};
static const uint8_t PAFlags[5] = {8, 0, 0, 0, 4};

// Codes from 8 up are black; flip exchanges the colours when the position is the mirror of the
// material the table was built for.
static uint64_t piecesOfCode(const TbPosition* pos, int code, bool flip) {
    uint64_t colour = ((code >> 3) != 0) != flip ? pos->black : pos->white;
    const uint64_t types[8] = {0, pos->pawns, pos->knights, pos->bishops, pos->rooks, pos->queens, pos->kings, 0};
    return colour & types[code & 7];
}

// Squares of the pieces at positions [from, count) of the encoding order.
static bool gatherSquares(const TbPosition* pos, const TbEncoding* enc, int from, int count, bool flip, int mirror,
                          int* p) {
    // One pass stores all pieces of a code, so i moves on by a whole group. A code without pieces
    // means that the position does not match the table.
    for (int i = from; i < count;) {
        uint64_t b = piecesOfCode(pos, enc->pieceOrder[i], flip);
        if (!b) return false;
        while (b && i < count) p[i++] = poplsb(&b) ^ mirror;
    }
    return true;
}

// Adds the groups of equal pieces from position k on; each group's squares
// are a combination counted without the squares of earlier groups.
static void encodeRemainingGroups(const TbEncoding* enc, int* p, int k, int count, uint64_t* idx) {
    while (k < count) {
        int g = enc->groupSize[k];
        // Equal pieces are interchangeable, so sorting gives each set of squares a single index.
        for (int i = k; i < k + g; i++)
            for (int j = i + 1; j < k + g; j++)
                if (p[i] > p[j]) std::swap(p[i], p[j]);
        uint64_t s = 0;
        for (int l = 0; l < g; l++) {
            int c = 0;
            for (int j = 0; j < k; j++) c += p[j] < p[k + l];
            // Squares taken by earlier groups are left out of the count. With 5, 9 and 20 taken, a
            // pair on 10 and 30 becomes 8 and 27, giving Binomial[1][8] + Binomial[2][27].
            s += Binomial[l + 1][p[k + l] - c];
        }
        *idx += s * enc->factor[k];
        k += g;
    }
}

static uint64_t encodePieces(const TbPieceEntry* entry, const TbEncoding* enc, int* p) {
    int count = entry->pieceCount;
    // Reflections bring the first piece into one quarter of the board, and all pieces must move
    // with it: square 62 becomes 57, then 1.
    if (p[0] & 4)
        for (int i = 0; i < count; i++) p[i] ^= 7;
    if (p[0] & 32)
        for (int i = 0; i < count; i++) p[i] ^= 56;
    int i = 0;
    while (i < count && !OffDiag[p[i]]) i++;
    // The first piece off the diagonal decides the last reflection, but only if it is among the
    // two or three leading pieces that are encoded together.
    if (i < (entry->kkEncoding ? 2 : 3) && OffDiag[p[i]] > 0)
        for (int j = 0; j < count; j++) p[j] = FlipDiag[p[j]];

    uint64_t idx;
    int next;
    if (entry->kkEncoding) {
        int pair = KKIdx[Triangle[p[0]]][p[1]];
        // The all-ones index lies outside any sub-table, so probe_table turns it into a failed
        // probe.
        if (pair < 0) return ~uint64_t(0);
        idx = uint64_t(pair);
        next = 2;
    } else {
        // s1 and s2 close the gaps left by earlier pieces, leaving 63 and then 62 squares, hence
        // 3906 = 63 * 62. The four cases fill consecutive ranges: 23436 = 6 * 3906, 30380 = 23436
        // + 4 * 1736, and 31164 = 30380 + 4 * 196.
        int s1 = p[1] > p[0];
        int s2 = (p[2] > p[0]) + (p[2] > p[1]);
        if (OffDiag[p[0]]) idx = Triangle[p[0]] * 3906 + (p[1] - s1) * 62 + (p[2] - s2);
        else if (OffDiag[p[1]]) idx = 23436 + Diag[p[0]] * 1736 + LowerIdx[p[1]] * 62 + (p[2] - s2);
        else if (OffDiag[p[2]]) idx = 30380 + Diag[p[0]] * 196 + (Diag[p[1]] - s1) * 28 + LowerIdx[p[2]];
        else idx = 31164 + Diag[p[0]] * 42 + (Diag[p[1]] - s1) * 6 + (Diag[p[2]] - s2);
        next = 3;
    }
    idx *= enc->factor[0];
    encodeRemainingGroups(enc, p, next, count, &idx);
    return idx;
}

// Index of a pawn table after the leading pawns sit in p[0..n-1] and the
// rest of the pieces behind them, all on the file-reduced board.
static uint64_t encodePawns(const TbPawnEntry* entry, const TbEncoding* enc, int* p) {
    int count = entry->pieceCount, n = entry->pawnCounts[0];
    if (p[0] & 4)
        for (int i = 0; i < count; i++) p[i] ^= 7;
    // p[0] stays where it is because probe_table chose it as the leading pawn; the others are
    // sorted by falling PawnTwist so that their order cannot change the index.
    for (int i = 1; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (PawnTwist[0][p[i]] < PawnTwist[0][p[j]]) std::swap(p[i], p[j]);
    uint64_t idx = PawnIdx[0][n - 1][Flap[0][p[0]]];
    for (int i = 1; i < n; i++) idx += Binomial[n - i][PawnTwist[0][p[i]]];
    idx *= enc->factor[0];

    int k = n;
    if (entry->pawnCounts[1] > 0) {
        int g = entry->pawnCounts[1];
        for (int i = k; i < k + g; i++)
            for (int j = i + 1; j < k + g; j++)
                if (p[i] > p[j]) std::swap(p[i], p[j]);
        uint64_t s = 0;
        for (int m = 0; m < g; m++) {
            int c = 0;
            for (int j = 0; j < k; j++) c += p[j] < p[k + m];
            // Pawns cannot stand on the first eight squares, so these are subtracted as well: a
            // pawn on 12 behind a leading pawn on 8 gets slot 3. A negative slot marks an
            // impossible pawn.
            int slot = p[k + m] - c - 8;
            if (slot < 0) return ~uint64_t(0);
            s += Binomial[m + 1][slot];
        }
        idx += s * enc->factor[k];
        k += g;
    }
    encodeRemainingGroups(enc, p, k, count, &idx);
    return idx;
}

enum DecodeResult { DECODED, DECODE_FAILED };

// Finds the symbol at idx; *w receives its pair bytes (or the constant).
static DecodeResult decompress(const TbDecoder* d, uint64_t idx, const uint8_t** w) {
    if (d->indexBits == 0) {
        *w = d->constantValue;
        return DECODED;
    }
    const uint8_t* sparse = d->sparseIndex + 6 * (idx >> d->indexBits);
    // Each sparse entry refers to the middle of its span, so the offset may be negative. With
    // indexBits 10, index 2100 uses entry 2 and starts at 52 - 512 = -460, before the stored
    // 16-bit offset is added.
    int64_t lit = int64_t(idx & ((uint64_t(1) << d->indexBits) - 1)) - (int64_t(1) << (d->indexBits - 1));
    uint32_t block = readU32(sparse);
    lit += readU16(sparse + 4);
    if (block >= d->blocks) return DECODE_FAILED;
    // Walks back or forward to the block that holds the value. A block's length word is its number
    // of values minus one, hence the + 1.
    while (lit < 0) {
        if (block == 0) return DECODE_FAILED;
        block--;
        lit += readU16(d->blockLengths + 2 * block) + 1;
    }
    while (lit > readU16(d->blockLengths + 2 * block)) {
        lit -= readU16(d->blockLengths + 2 * block) + 1;
        if (++block >= d->blocks) return DECODE_FAILED;
    }
    // blockLengths may have more entries than there are blocks of data, so this second limit is
    // needed before the data is addressed.
    if (block >= d->realBlocks) return DECODE_FAILED;

    const uint8_t* ptr = d->blockData + (uint64_t(block) << d->blockSizeLog2);
    if (d->fileEnd - ptr < 8) return DECODE_FAILED;
    uint64_t code = readBE64(ptr);
    ptr += 8;
    int bits = 0;
    uint32_t sym;
    for (;;) {
        // The code is left-aligned in 64 bits, so the first length whose base is not above it is
        // the length of the next symbol.
        int l = d->minCodeLength;
        while (code < d->codeBase[l - d->minCodeLength])
            if (++l > d->maxCodeLength) return DECODE_FAILED;
        sym = readU16(d->firstSymbol + 2 * (l - d->minCodeLength)) +
              uint32_t((code - d->codeBase[l - d->minCodeLength]) >> (64 - l));
        if (sym >= d->numSymbols) return DECODE_FAILED;
        // symLen is also one less than the number of values. Whole symbols are skipped until lit
        // falls inside one.
        if (lit < d->symLen[sym] + 1) break;
        lit -= d->symLen[sym] + 1;
        code <<= l;
        bits += l;
        if (bits >= 32) {
            bits -= 32;
            // Sound codes are short enough for one refill per symbol.
            if (bits >= 32 || d->fileEnd - ptr < 4) return DECODE_FAILED;
            code |= uint64_t(readBE32(ptr)) << bits;
            ptr += 4;
        }
    }
    while (d->symLen[sym] > 0) {
        const uint8_t* pair = d->symbolPairs + 3 * sym;
        // Three bytes hold two 12-bit symbols: 0x34, 0x12, 0x56 give left 0x234 and right 0x561.
        // lit chooses the half to follow until a symbol with a single value remains.
        uint32_t left = ((pair[1] & 15u) << 8) | pair[0];
        if (lit < d->symLen[left] + 1) sym = left;
        else {
            lit -= d->symLen[left] + 1;
            sym = (uint32_t(pair[2]) << 4) | (pair[1] >> 4);
        }
    }
    *w = d->symbolPairs + 3 * sym;
    return DECODED;
}

// DTZ value through the sub-table's value maps and doubling rule; -1 when
// a map is too short for the stored value.
static int dtzValue(const TbEntry* entry, int t, int s, const uint8_t* w) {
    int v = w[0] | ((w[1] & 15) << 8);
    uint8_t flags = tbDtzFlags(entry, t);
    // With this flag the stored number is only a position in the map of the result class, so it is
    // checked against that map's count first.
    if (flags & 2) {
        int m = WdlToMap[s + 2];
        const TbDtzMaps* maps = tbDtzMaps(entry, t);
        if (v >= maps->count[m]) return -1;
        const uint8_t* base = tbDtzMapBase(entry);
        v = (flags & 16) ? readU16(base + 2 * (size_t(maps->index[m]) + v)) : base[maps->index[m] + v];
    }
    // Without the matching flag the distance is stored in units of two plies, so 7 becomes 14.
    // Cursed wins and blessed losses have odd s and are always doubled.
    if (!((flags & PAFlags[s + 2]) && (s & 1) == 0)) v *= 2;
    return v;
}

// The 0 returned here looks like a draw, so callers must test success.
static int failProbe(int* success) {
    *success = 0;
    return 0;
}

int probe_table(const TbPosition* pos, int s, int* success, int kind) {
    uint64_t key = brontel_calc_key(pos, false);
    // Kings add nothing to the material key, so zero means bare kings, a draw that needs no table.
    if (kind == TB_WDL && key == 0) return 0;
    TbEntry* entry = tbLookup(key);
    if (!entry || (kind == TB_DTZ && !entry->hasDtz)) return failProbe(success);
    if (!tbEnsureMapped(entry, key, kind)) return failProbe(success);

    bool flip, bside;
    if (entry->symmetric) {
        // With equal material, the side to move is always treated as white, so one side's table is
        // enough.
        flip = !pos->whiteToMove;
        bside = false;
    } else {
        flip = key != entry->key;
        // bside is true when the table's black is to move, which with exchanged colours means that
        // white moves on the board.
        bside = (pos->whiteToMove != 0) == flip;
    }

    int p[8] = {};  // 7 squares at most: a whole vector, zeroed, so that no compiler warns of its vector loops
    int count = entry->pieceCount, t = 0;
    const TbEncoding* enc;
    uint64_t idx;
    if (!entry->hasPawns) {
        enc = tbEncoding(entry, kind, 0, kind == TB_WDL ? bside : 0);
        if (kind == TB_DTZ && (tbDtzFlags(entry, 0) & 1) != bside && !entry->symmetric) {
            *success = -1;
            return 0;
        }
        if (!enc->decoder || !gatherSquares(pos, enc, 0, count, flip, 0, p)) return failProbe(success);
        idx = encodePieces(static_cast<const TbPieceEntry*>(entry), enc, p);
    } else {
        const TbPawnEntry* pawnEntryHere = static_cast<const TbPawnEntry*>(entry);
        int mirror = flip ? 56 : 0, n = pawnEntryHere->pawnCounts[0];
        // The file is not known yet, so the leading pawns are read through the first encoding; the
        // pawn with the smallest Flap value then selects the file's sub-table.
        if (!gatherSquares(pos, tbEncoding(entry, kind, 0, 0), 0, n, flip, mirror, p)) return failProbe(success);
        for (int i = 1; i < n; i++)
            if (Flap[0][p[0]] > Flap[0][p[i]]) std::swap(p[0], p[i]);
        t = FileToFile[p[0] & 7];
        enc = tbEncoding(entry, kind, t, kind == TB_WDL ? bside : 0);
        if (kind == TB_DTZ && (tbDtzFlags(entry, t) & 1) != bside && !entry->symmetric) {
            *success = -1;
            return 0;
        }
        // The remaining pieces follow the order of the chosen sub-table, so they can be gathered
        // only now.
        if (!enc->decoder || !gatherSquares(pos, enc, n, count, flip, mirror, p)) return failProbe(success);
        idx = encodePawns(pawnEntryHere, enc, p);
    }
    // Only an impossible position lands outside the sub-table.
    if (enc->decoder->indexBits != 0 && idx >= enc->decoder->positions) return failProbe(success);

    const uint8_t* w;
    if (decompress(enc->decoder, idx, &w) != DECODED) {
        tbReportCorrupt(entry);
        return failProbe(success);
    }
    // Stored values 0 to 4 become -2 to 2.
    if (kind == TB_WDL) return w[0] - 2;
    int v = dtzValue(entry, t, s, w);
    if (v < 0) {
        tbReportCorrupt(entry);
        return failProbe(success);
    }
    return v;
}

#pragma once
// Reading the headers of a mapped table file into encoders and decoders.
#include <cstddef>

#include "tablebases/tbtypes.h"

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

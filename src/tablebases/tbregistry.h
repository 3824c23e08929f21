#pragma once
// The registry of known tables: directory list, signature entries, the
// material-key hash and the lazy mapping of table files.
#include "tablebases/tbtypes.h"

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

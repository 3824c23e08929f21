#pragma once
// Helpers of the tablebase tests: the shipped tables, positions and
// temporary directories of table files.
#include <random>
#include <string>
#include <vector>

#include "tablebases/prober.h"

std::string syzygyDir();
bool syzygyAvailable();
// What a test that needs the tables says when it skips.
std::string missingTablesReason();
// Loads the directory list quietly (the summary line is swallowed).
void loadTablebases(const std::string& paths);
// The shipped signatures, for example "KRPvKR".
std::vector<std::string> shippedTables();
TbPosition tbPositionFrom(const std::string& fen);

// A fresh directory under the system's temporary directory, removed with its files.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Copies a file in under name, writable so that tests can damage it.
    void copyIn(const std::string& source, const std::string& name) const;
    std::string file(const std::string& name) const;
};

// A random legal placement of the table's men (pawns off the back ranks,
// the side that just moved not in check), as a FEN.
std::string randomPosition(const std::string& table, std::mt19937& random);

// Moves of pos that are legal.
std::vector<TbMove> legalTbMoves(const TbPosition& pos);

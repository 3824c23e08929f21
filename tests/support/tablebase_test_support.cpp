/*
 * Finds the Syzygy directory fixed at build time, loads tables into the engine and makes positions
 * and scratch directories for tests that probe them. One table, KQvK.rtbw, stands for the whole
 * set when availability is judged. Helpers that build boards or test for check set up the engine
 * tables themselves, but loading tablebases is a separate step left to the caller.
 */
#include "tablebase_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "bitboards/bits.h"
#include "tablebases/tablebases.h"
#include "tablebases/prober.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Found by tests/support/resources.py when the build was configured.
std::string syzygyDir() { return TESSARYN_SYZYGY_DIR; }

bool syzygyAvailable() { return !syzygyDir().empty() && fs::exists(syzygyDir() + "/KQvK.rtbw"); }

std::string missingTablesReason() {
    return syzygyDir().empty() ? TESSARYN_SYZYGY_MISSING : "no KQvK.rtbw in " + syzygyDir();
}

// Capture is process-wide and cannot be nested in GoogleTest, so a test must not be capturing
// stdout when it calls this.
void loadTablebases(const std::string& paths) {
    initEngineOnce();
    testing::internal::CaptureStdout();
    tablebasesSetPath(paths.c_str());
    testing::internal::GetCapturedStdout();
}

std::vector<std::string> shippedTables() {
    std::vector<std::string> names;
    if (!syzygyAvailable()) return names;
    for (const auto& file : fs::directory_iterator(syzygyDir()))
        if (file.path().extension() == ".rtbw") names.push_back(file.path().stem().string());
    // Directory iteration has no defined order; sorting keeps test order repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

TbPosition tbPositionFrom(const std::string& fen) {
    Board board = boardFrom(fen);
    return tbPositionFromBoard(&board, board.halfMoveCounter);
}

TempDir::TempDir() {
    // One generator per process, seeded once, so successive directories draw different names.
    static std::mt19937_64 random{std::random_device{}()};
    path = (fs::temp_directory_path() / ("tessaryn-tb-" + std::to_string(random()))).string();
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // The error-code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void TempDir::copyIn(const std::string& source, const std::string& name) const {
    fs::copy_file(source, path + "/" + name, fs::copy_options::overwrite_existing);
    // copy_file also copies the permissions, so a read-only source would give a read-only copy.
    fs::permissions(path + "/" + name, fs::perms::owner_read | fs::perms::owner_write);
}

std::string TempDir::file(const std::string& name) const { return path + "/" + name; }

// Works by rejection: scatter the men, then start over if a pawn stands on a back rank or the
// check test fails. Letters before the 'v' are White's and those after it Black's, so "KRPvKR"
// places K, R, P and then k, r.
std::string randomPosition(const std::string& table, std::mt19937& random) {
    initEngineOnce();  // the check test below uses the attack tables
    for (;;) {
        char squares[64];
        std::fill(squares, squares + 64, '.');
        bool white = true, placed = true;
        for (char letter : table) {
            if (letter == 'v') {
                white = false;
                continue;
            }
            int sq;
            do sq = int(random() % 64);
            while (squares[sq] != '.');
            if (letter == 'P' && (sq < 8 || sq >= 56)) placed = false;
            squares[sq] = white ? letter : char(letter - 'A' + 'a');
        }
        if (!placed) continue;
        std::string fen;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                char c = squares[8 * rank + file];
                if (c == '.') empty++;
                else {
                    if (empty) fen += char('0' + empty);
                    empty = 0;
                    fen += c;
                }
            }
            if (empty) fen += char('0' + empty);
            if (rank) fen += '/';
        }
        fen += random() % 2 ? " w - - 0 1" : " b - - 0 1";
        // The side that just moved may not be in check.
        TbPosition pos = {};
        // Only the bitboards and the side are filled in, enough for the check test.
        for (int sq = 0; sq < 64; sq++) {
            char c = squares[sq];
            if (c == '.') continue;
            (c >= 'a' ? pos.black : pos.white) |= bit(sq);
            uint64_t* kind[6] = {&pos.kings, &pos.queens, &pos.rooks, &pos.bishops, &pos.knights, &pos.pawns};
            *kind[std::string("kqrbnp").find(char(c | 32))] |= bit(sq);
        }
        // Deliberately the opposite side: a FEN with " w " sets whiteToMove to false, so the test
        // looks at Black's king.
        pos.whiteToMove = fen.find(" w ") == std::string::npos;
        if (!brontel_is_check(&pos)) return fen;
    }
}

std::vector<TbMove> legalTbMoves(const TbPosition& pos) {
    TbMove moves[TB_MOVE_LIST];
    TbMove* end = brontel_gen_moves(&pos, moves);
    // The filter returns a new end; entries beyond it are not legal moves.
    end = tbFilterLegal(&pos, moves, end);
    return std::vector<TbMove>(moves, end);
}

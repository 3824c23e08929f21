/*
 * Locates the Syzygy tables under the shared directory, loads them and supplies positions, legal
 * moves and scratch directories for tablebase tests. Loading is left to the caller, while
 * tbPositionFrom initialises the engine through boardFrom.
 */
#include "tablebase_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tablebases/tablebases.h"
#include "tablebases/tbmovegen.h"
#include "test_support.h"

namespace fs = std::filesystem;

std::string syzygyDir() { return std::string(TESSARYN_SHARED_DIR) + "/syzygy"; }

bool syzygyAvailable() { return fs::exists(syzygyDir() + "/KQvK.rtbw"); }

void loadTablebases(const std::string& paths) {
    initEngineOnce();
    testing::internal::CaptureStdout();
    tablebasesSetPath(paths.c_str());
    // Ends the capture begun above; the text is dropped.
    testing::internal::GetCapturedStdout();
}

std::vector<std::string> shippedTables() {
    std::vector<std::string> names;
    // Needs only the directory, not KQvK.rtbw, so this can list tables while syzygyAvailable() is
    // false.
    if (!fs::exists(syzygyDir())) return names;
    for (const auto& file : fs::directory_iterator(syzygyDir()))
        if (file.path().extension() == ".rtbw") names.push_back(file.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TbPosition tbPositionFrom(const std::string& fen) {
    Board board = boardFrom(fen);
    return tbPositionFromBoard(&board, board.halfMoveCounter);
}

TempDir::TempDir() {
    static std::mt19937_64 random{std::random_device{}()};
    path = (fs::temp_directory_path() / ("tessaryn-tb-" + std::to_string(random()))).string();
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void TempDir::copyIn(const std::string& source, const std::string& name) const {
    fs::copy_file(source, path + "/" + name, fs::copy_options::overwrite_existing);
    // Replaces the permissions copied from the source, which may be read-only.
    fs::permissions(path + "/" + name, fs::perms::owner_read | fs::perms::owner_write);
}

std::string TempDir::file(const std::string& name) const { return path + "/" + name; }

std::vector<TbMove> legalTbMoves(const TbPosition& pos) {
    TbMove moves[TB_MOVE_LIST];
    TbMove* end = brontel_gen_moves(&pos, moves);
    // Generation may include illegal moves; the filter's returned end bounds the legal ones.
    end = tbFilterLegal(&pos, moves, end);
    return std::vector<TbMove>(moves, end);
}

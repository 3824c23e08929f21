// Perft along every reference line, to the depths that stay quick.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "movegen/movegen.h"
#include "test_support.h"

// Checks the move counter against stored leaf counts, both in whole and split by root move.
// readPerftFile turns the lines of a data file into positions with their counts per depth, and two
// tests walk those lines from depth 1 upwards. The counting makes and takes back its moves on the
// caller's board, so the tests compare the FEN afterwards. The other tests cover positions without
// a legal move and a stop flag set before and during a count.
struct PerftLine {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

static std::vector<PerftLine> readPerftFile() {
    std::ifstream in(std::string(TESSARYN_TEST_DATA_DIR) + "/perft.epd");
    std::vector<PerftLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::stringstream parts(text);
        PerftLine line;
        std::string field;
        // The FEN is the text up to the first ';'. Each later field is a label, a space and a
        // number, so "D1 20" adds 20 to the counts.
        std::getline(parts, line.fen, ';');
        while (std::getline(parts, field, ';')) line.counts.push_back(std::stoull(field.substr(field.find(' ') + 1)));
        // A line without counts, such as a blank one, is dropped, so counts[0] exists for every
        // line the tests receive.
        if (!line.counts.empty()) lines.push_back(line);
    }
    return lines;
}

TEST(Perft, ReferenceLinesToShallowDepth) {
    std::vector<PerftLine> lines = readPerftFile();
    // An unreadable file gives an empty list, and the loop below would then pass without having
    // checked a position.
    ASSERT_GE(lines.size(), 20u);
    for (const PerftLine& line : lines) {
        Board board = boardFrom(line.fen);
        for (size_t depth = 1; depth <= line.counts.size() && line.counts[depth - 1] <= 200000; depth++)
            EXPECT_EQ(perft(&board, int(depth)), line.counts[depth - 1]) << line.fen << " depth " << depth;
        EXPECT_EQ(fenOf(board), fenOf(boardFrom(line.fen))) << "perft must leave the board as it found it";
    }
}

TEST(Perft, MatedAndStalematedPositionsHaveNoLeaves) {
    // White is checkmated in the first position and Black stalemated in the second. Depth 3 shows
    // that a line ending early adds nothing to the leaves.
    for (const char* fen :
         {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        Board board = boardFrom(fen);
        EXPECT_EQ(perft(&board, 1), 0u) << fen;
        EXPECT_EQ(perft(&board, 3), 0u) << fen;
    }
}

TEST(Perft, StopFlagEndsTheCountEarly) {
    initEngineOnce();
    Board board = boardFrom(StartPosition);
    std::atomic<int> stop{0};
    EXPECT_EQ(perft(&board, 3, &stop), 8902u);
    stop = 1;
    EXPECT_EQ(perft(&board, 3, &stop), 0u);

    // Set while a deep count runs: the count ends, short of the 3195901860 leaves.
    stop = 0;
    // A plain integer is enough: only the counter thread writes it, and it is read after join,
    // which orders the two accesses.
    uint64_t count = 0;
    std::thread counter([&] { count = perft(&board, 7, &stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = 1;
    counter.join();
    EXPECT_LT(count, 3195901860u);
    EXPECT_EQ(fenOf(board), StartPosition);  // every move taken back
}

// The split names every legal move once, its counts add up to perft's, and
// the board is left as it was.
TEST(Perft, SplitByRootMoveAddsUpToTheCount) {
    for (const PerftLine& line : readPerftFile()) {
        Board board = boardFrom(line.fen);
        for (size_t depth = 1; depth <= line.counts.size() && line.counts[depth - 1] <= 200000; depth++) {
            Move moves[MOVE_LIST_SIZE];
            uint64_t counts[MOVE_LIST_SIZE];
            int moveCount = perftSplit(&board, int(depth), moves, counts);
            // The count for depth 1 is the number of legal moves, so the split must list that many
            // whatever the depth.
            EXPECT_EQ(uint64_t(moveCount), line.counts[0]) << line.fen;
            EXPECT_EQ(std::set<Move>(moves, moves + moveCount).size(), size_t(moveCount)) << line.fen;
            uint64_t total = 0;
            for (int i = 0; i < moveCount; i++) total += counts[i];
            EXPECT_EQ(total, line.counts[depth - 1]) << line.fen << " depth " << depth;
        }
        EXPECT_EQ(fenOf(board), fenOf(boardFrom(line.fen)));
    }

    // Known counts of single moves from the start position at depth 3.
    Board board = boardFrom(StartPosition);
    Move moves[MOVE_LIST_SIZE];
    uint64_t counts[MOVE_LIST_SIZE];
    int moveCount = perftSplit(&board, 3, moves, counts);
    std::map<std::string, uint64_t> split;
    for (int i = 0; i < moveCount; i++) {
        char text[8];
        moveToString(moves[i], text, false);
        split[text] = counts[i];
    }
    const std::map<std::string, uint64_t> known = {{"e2e4", 600}, {"d2d3", 539}, {"e2e3", 599}, {"b2b4", 421},
                                                   {"g1f3", 440}, {"a2a3", 380}, {"b1a3", 400}};
    // Looking up a move that the split lacks inserts a count of 0, so a missing move fails here as
    // 0 against its known count.
    for (const auto& [move, count] : known) EXPECT_EQ(split[move], count) << move;
}

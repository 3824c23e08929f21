// Move generators, the legality test and the pseudo-legality test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "test_support.h"

namespace {

// Runs the move generators on chosen positions and compares their output, turned into text, with
// expected lists, mostly in exact order. The noisy and quiet generators emit pseudo-legal moves,
// which may leave the king attacked, and the legal generator filters those out. A walk through
// pseudo-random games then holds the pseudo-legality test against the generators for each possible
// move value. The last tests cover single rejections, the written form of moves and which moves
// count as tactical.
std::vector<std::string> names(const Move* moves, int size, bool chess960 = false) {
    std::vector<std::string> out;
    for (int i = 0; i < size; i++) {
        // Room for five characters, as in "b7b8q", and the terminating zero.
        char text[6];
        moveToString(moves[i], text, chess960);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> noisy(const char* fen) {
    Board board = boardFrom(fen);
    Move moves[MOVE_LIST_SIZE];
    // The generator fills the array while the arguments are evaluated, so names() finds the moves
    // in place whichever argument comes first.
    return names(moves, genAllNoisyMoves(&board, moves));
}

// Castling comes from this generator. Promotions do not, even without a capture: those are noisy.
std::vector<std::string> quiet(const char* fen) {
    Board board = boardFrom(fen);
    Move moves[MOVE_LIST_SIZE];
    return names(moves, genAllQuietMoves(&board, moves));
}

using Names = std::vector<std::string>;

}  // namespace

TEST(MoveGen, DoubleCheckAllowsOnlyKingMoves) {
    const char* fen = "4k3/8/8/8/1b6/5n2/4n3/R3K2R w KQ - 0 1";  // bishop b4 and knight f3 check
    EXPECT_EQ(noisy(fen), (Names{"e1e2"}));
    // d2 is covered by both the bishop and the knight and is still listed, because king moves are
    // not tested for attacks at this stage.
    EXPECT_EQ(quiet(fen), (Names{"e1d1", "e1f1", "e1d2", "e1f2"}));
}

TEST(MoveGen, SingleCheckRestrictsTargetsButNotPromotionsOrEnPassant) {
    // Rook e8 checks; promotions capture anything, en passant stays listed.
    const char* fen = "n3r1k1/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1";
    // The order is part of the check: en passant first, then the four pieces of the push to b8,
    // then the four of the capture on a8.
    EXPECT_EQ(noisy(fen), (Names{"e5d6", "b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8r", "b7a8b", "b7a8n"}));
    Names interpositions = quiet(fen);
    EXPECT_EQ(interpositions, (Names{"e5e6", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}));
}

TEST(MoveGen, KnightCheckLeavesOnlyKingQuietMoves) {
    // A knight's check cannot be blocked, so neither rook has a quiet move, and castling is out
    // while in check. The king's step to d2 is listed although the knight covers it.
    EXPECT_EQ(quiet("4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1"), (Names{"e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}));
}

TEST(MoveGen, PromotionOrderIsPushThenLeftThenRight) {
    // Left means towards the a-file: c7b8 comes before c7d8, each in the order queen, rook,
    // bishop, knight.
    EXPECT_EQ(noisy("1n1n4/2P5/8/8/8/8/8/k3K3 w - - 0 1"),
              (Names{"c7c8q", "c7c8r", "c7c8b", "c7c8n", "c7b8q", "c7b8r", "c7b8b", "c7b8n", "c7d8q", "c7d8r", "c7d8b",
                     "c7d8n"}));
}

TEST(MoveGen, PawnPushesNeedEmptySquares) {
    Names moves = quiet("4k3/8/8/8/8/4n3/4P3/K7 w - - 0 1");
    // A piece on e3 stops both steps of the pawn, while one on e4, in the second position, stops
    // only the double step.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e2e3") + std::count(moves.begin(), moves.end(), "e2e4"), 0);
    moves = quiet("4k3/8/8/8/4n3/8/4P3/K7 w - - 0 1");
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e2e3"), 1);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e2e4"), 0);
}

TEST(MoveGen, ChessCastlingSpecialCases) {
    struct Case {
        const char* fen;
        const char* castle;
        // Expected number of times the castling move appears among the pseudo-legal moves, and
        // below among the legal ones. Compared with a count, true means exactly once, so a
        // duplicate fails too.
        bool generated;
        bool legal;
    } cases[] = {
        // King f1 and rook g1 swap places; nothing lies between.
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true, true},
        // King already on g1: only the legality test decides; h1 rook goes to f1.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, true},
        // Only the king's squares matter: an attacked rook destination does not.
        {"4kr2/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, true},
        // Passing an attacked square is never generated; landing on one is rejected later.
        {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", false, false},
        {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", true, false},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen, 1);
        Move moves[MOVE_LIST_SIZE];
        // The text is copied out before the next call overwrites the same array.
        Names pseudo = names(moves, genAllQuietMoves(&board, moves), 1);
        Names legal = names(moves, genAllLegalMoves(&board, moves), 1);
        EXPECT_EQ(std::count(pseudo.begin(), pseudo.end(), c.castle), c.generated) << c.fen;
        EXPECT_EQ(std::count(legal.begin(), legal.end(), c.castle), c.legal) << c.fen;
    }
}

TEST(MoveGen, PseudoLegalTestAgreesWithTheGenerators) {
    // Out of check, a move passes the test exactly when a generator emits it;
    // in check the generators emit a subset of what passes.
    std::mt19937 random(7);
    const char* starts[] = {StartPosition, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    int positions = 0;
    for (const char* start : starts)
        for (int game = 0; game < 6; game++) {
            Board board = boardFrom(start);
            for (int ply = 0; ply < 60; ply++) {
                Move moves[MOVE_LIST_SIZE];
                int size = genAllNoisyMoves(&board, moves);
                // Quiet moves are appended behind the noisy ones, so the array must hold both
                // lists together.
                size += genAllQuietMoves(&board, moves + size);
                std::set<Move> generated(moves, moves + size);
                // A set drops repeats, so a smaller size means that a move was emitted twice,
                // within one generator or by both.
                ASSERT_EQ(generated.size(), size_t(size)) << "duplicate move in " << fenOf(board);
                // Tries all 16-bit values, including those that no generator would ever form,
                // since the test has to reject these as well.
                for (int m = 0; m < 65536; m++) {
                    bool passes = moveIsPseudoLegal(&board, Move(m));
                    bool emitted = generated.count(Move(m));
                    // In check only an emitted move that fails the test is an error, because a
                    // passing move may be left out there. Otherwise any difference is one.
                    if (board.kingAttackers ? (emitted && !passes) : (emitted != passes)) {
                        char text[6];
                        moveToString(Move(m), text, 1);
                        FAIL() << fenOf(board) << " move " << text << " (" << m << ") emitted " << emitted;
                    }
                }
                positions++;
                // Overwrites the array, which is fine now that the set holds its own copy. Zero
                // legal moves end the game before the modulo below.
                int legal = genAllLegalMoves(&board, moves);
                if (!legal) break;
                UndoInfo undo;
                applyMove(&board, moves[random() % legal], &undo);
            }
        }
    // At most 4 starts * 6 games * 60 plies = 1,440 positions. The bound makes sure that early
    // mates do not hollow out the test.
    EXPECT_GT(positions, 500);
}

TEST(MoveGen, PseudoLegalRejections) {
    Board board = boardFrom("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    // Squares are numbered rank * 8 + file from a1 = 0: 36 is 4 * 8 + 4, e5, and 43 is d6, the en
    // passant square. Castling runs from the king's square to its own rook's, 4 to 7. Near misses
    // stand beside the valid moves: the same castling with a promotion field set must be refused.
    struct Case {
        Move move;
        int expected;
        const char* why;
    } cases[] = {
        {MOVE_NONE, 0, "none"},
        {MOVE_NULL, 0, "null"},
        {makeMove(4, 7, CASTLE_MOVE), 1, "castle"},
        {makeMove(4, 7, CASTLE_MOVE | PROMOTE_TO_QUEEN), 0, "castle with promotion field"},
        {makeMove(49, 57, NORMAL_MOVE), 0, "normal push onto the last rank"},
        {makeMove(36, 44, PROMOTION_MOVE), 0, "promotion onto a non-last rank"},
        {makeMove(36, 43, ENPASS_MOVE), 1, "en passant on the ep square"},
        {makeMove(36, 45, ENPASS_MOVE), 0, "en passant elsewhere"},
        {makeMove(60, 59, NORMAL_MOVE), 0, "move of the side not to move"},
        {makeMove(0, 8, NORMAL_MOVE | PROMOTE_TO_ROOK), 0, "promotion field on a normal move"},
    };
    for (const Case& c : cases) EXPECT_EQ(moveIsPseudoLegal(&board, c.move), c.expected) << c.why;

    // The rook on e2 gives check, so castling is refused although f1 and g1 are empty and the
    // right is held.
    Board inCheck = boardFrom("r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1");
    EXPECT_EQ(moveIsPseudoLegal(&inCheck, makeMove(4, 7, CASTLE_MOVE)), 0);
}

TEST(MoveText, NotationAndTacticalMoves) {
    initEngineOnce();
    // Castling is stored as king to rook, and only the mode decides the text: 4 to 7 reads e1g1
    // normally and e1h1 in Chess960. A king already on g1 gives g1g1 in the normal form. MOVE_NONE
    // and MOVE_NULL have no text of their own and print as plain squares.
    struct Case {
        Move move;
        bool chess960;
        const char* text;
    } cases[] = {
        {makeMove(4, 7, CASTLE_MOVE), 0, "e1g1"},
        {makeMove(4, 7, CASTLE_MOVE), 1, "e1h1"},
        {makeMove(60, 56, CASTLE_MOVE), 0, "e8c8"},
        {makeMove(60, 56, CASTLE_MOVE), 1, "e8a8"},
        {makeMove(6, 7, CASTLE_MOVE), 1, "g1h1"},
        {makeMove(6, 7, CASTLE_MOVE), 0, "g1g1"},
        {makeMove(52, 60, PROMOTION_MOVE | PROMOTE_TO_KNIGHT), 0, "e7e8n"},
        {makeMove(52, 60, PROMOTION_MOVE | PROMOTE_TO_QUEEN), 0, "e7e8q"},
        {makeMove(12, 4, PROMOTION_MOVE | PROMOTE_TO_ROOK), 0, "e2e1r"},
        {MOVE_NONE, 0, "a1a1"},
        {MOVE_NULL, 0, "d2a1"},
    };
    for (const Case& c : cases) {
        char text[6];
        moveToString(c.move, text, c.chess960);
        EXPECT_STREQ(text, c.text);
    }

    Board board = boardFrom("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    // The target h1 is occupied, but by the king's own rook, so an occupied target alone does not
    // make a move tactical.
    EXPECT_FALSE(moveIsTactical(&board, makeMove(4, 7, CASTLE_MOVE)));
    EXPECT_TRUE(moveIsTactical(&board, makeMove(49, 57, PROMOTION_MOVE | PROMOTE_TO_BISHOP)));
    // En passant lands on an empty square and still counts as a capture.
    EXPECT_TRUE(moveIsTactical(&board, makeMove(36, 43, ENPASS_MOVE)));
    EXPECT_TRUE(moveIsTactical(&board, makeMove(0, 56, NORMAL_MOVE)));
    EXPECT_FALSE(moveIsTactical(&board, makeMove(0, 8, NORMAL_MOVE)));
}

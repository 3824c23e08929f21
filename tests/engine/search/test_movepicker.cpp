// The staged move picker: every move exactly once, from the stage it claims,
// in the order its scores ask for; and the noisy-only and singular pickers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "movegen/movegen.h"
#include "search/history.h"
#include "search/movepicker.h"
#include "search/thread.h"
#include "pool_support.h"

namespace {

// Tests the move picker against the plain move generators. Random walks from a set of positions
// fill the thread's stacks, random killers, counter moves and histories are planted, and a picker
// is then drained and its moves compared with the generated ones. The picker hands out
// pseudo-legal moves, so the tests filter for legality before they compare with the legal list.
// Hand-made positions then pin down single rules, such as the order of captures, ties and skipped
// quiets. A picker has to be initialised after the position and the planted moves are in place.
std::vector<Move> legalMoves(Board board) {
    Move moves[MOVE_LIST_SIZE];
    const int count = genAllLegalMoves(&board, moves);
    return std::vector<Move>(moves, moves + count);
}

std::vector<Move> generated(const Board& board, bool quiet) {
    Move moves[MOVE_LIST_SIZE];
    const int count = quiet ? genAllQuietMoves(&board, moves) : genAllNoisyMoves(&board, moves);
    return std::vector<Move>(moves, moves + count);
}

// Works on its own copy of the board, so the move is never undone. The pseudo-legal test has to
// come first, because the move is applied before moveWasLegal can judge the position it leaves.
bool isLegal(Board board, Move move) {
    if (!moveIsPseudoLegal(&board, move)) return false;
    UndoInfo undo;
    applyMove(&board, move, &undo);
    return moveWasLegal(&board);
}

// Finds the move by comparing printed names, so castling and promotions need the spelling of
// moveToString. An unknown text records a failure and yields MOVE_NONE, and the test runs on.
Move parse(const Board& board, const std::string& text) {
    for (Move move : legalMoves(board)) {
        char name[8];
        moveToString(move, name, board.chess960);
        if (text == name) return move;
    }
    ADD_FAILURE() << "no move " << text;
    return MOVE_NONE;
}

// The stage is read from the picker just after it returned the move, so it may already be the
// stage that comes next.
struct Picked {
    Move move;
    int stage;
};

// Takes moves until MOVE_NONE and keeps them in order. The board is not changed between calls, as
// the picker must see the same position throughout.
std::vector<Picked> drain(MovePicker* picker, Board* board, int skipQuiets) {
    std::vector<Picked> picked;
    for (Move move; (move = selectNextMove(picker, board, skipQuiets)) != MOVE_NONE;) {
        picked.push_back({move, picker->stage});
        // Ends the loop for a picker that repeats itself for ever; the check for STAGE_DONE below
        // then reports it.
        if (picked.size() > 2 * MOVE_LIST_SIZE) break;
    }
    EXPECT_EQ(picker->stage, STAGE_DONE);
    EXPECT_EQ(selectNextMove(picker, board, skipQuiets), MOVE_NONE) << "an exhausted picker stays exhausted";
    return picked;
}

// Chosen for moves that are easily lost or wrongly allowed: castling, promotions, en passant, pins
// and checks. One has a double check from a rook and a knight, and in the last the black king on
// c5 is attacked by the pawn that en passant can take.
const char* const Fens[] = {
    StartPosition,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",
    "3k4/8/8/2q5/8/4N3/1r6/R3K2R w KQ - 0 1",
    "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1",
    "3k4/8/8/8/8/8/3q4/R3K2R w KQ - 0 1",
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
};

// A random pseudo-legal or garbage move, for special moves that may not fit.
Move randomSpecial(std::mt19937& random, const Board& board, const std::vector<Move>& elsewhere) {
    std::vector<Move> noisy = generated(board, false), quiet = generated(board, true);
    // Of six equal chances, one gives no move, one a noisy move, two a quiet move, one a move from
    // another position and one raw bits that may be no move at all.
    switch (random() % 6) {
    case 0: return MOVE_NONE;
    case 1: return noisy.empty() ? MOVE_NONE : noisy[random() % noisy.size()];
    case 2:
    case 3: return quiet.empty() ? MOVE_NONE : quiet[random() % quiet.size()];
    case 4: return elsewhere.empty() ? MOVE_NONE : elsewhere[random() % elsewhere.size()];
    default: return Move(random());
    }
}

// Fills the three int16_t tables as flat arrays, over the range -16384 to 16384 that updates can
// reach. Killers and counter moves hold moves, not scores, and are planted separately.
void randomiseHistories(SearchThread* thread, std::mt19937& random) {
    std::uniform_int_distribution<int> value(-16384, 16384);
    auto randomise = [&](auto& table) {
        auto* entries = reinterpret_cast<int16_t*>(table.entries);
        for (size_t i = 0; i < sizeof table.entries / sizeof *entries; i++) entries[i] = int16_t(value(random));
    };
    randomise(thread->histories.butterfly);
    randomise(thread->histories.captures);
    randomise(thread->histories.continuation);
}

// The stage a move was handed out at agrees with what the move is.
void expectStageFits(const SearchThread* thread, const Picked& p, Move table, Move killer1, Move killer2, Move counter,
                     int threshold) {
    const Board& board = thread->board;
    // The picker steps on before it returns a single special move, so the table move shows the
    // stage that generates noisy moves, the first killer shows STAGE_KILLER_2, and so on. The list
    // stages stay put while their moves last, so there the stage names the list itself.
    switch (p.stage) {
    case STAGE_GENERATE_NOISY: EXPECT_EQ(p.move, table); break;
    case STAGE_GOOD_NOISY:
        EXPECT_TRUE(moveIsTactical(&board, p.move) || moveType(p.move) == PROMOTION_MOVE);
        EXPECT_TRUE(staticExchangeEvaluation(&board, p.move, threshold));
        break;
    case STAGE_KILLER_2: EXPECT_EQ(p.move, killer1); break;
    case STAGE_COUNTER_MOVE: EXPECT_EQ(p.move, killer2); break;
    case STAGE_GENERATE_QUIET: EXPECT_EQ(p.move, counter); break;
    case STAGE_QUIET: EXPECT_FALSE(moveIsTactical(&board, p.move) || moveType(p.move) == PROMOTION_MOVE); break;
    case STAGE_BAD_NOISY: EXPECT_FALSE(staticExchangeEvaluation(&board, p.move, threshold)); break;
    default: ADD_FAILURE() << "move handed out at stage " << p.stage;
    }
}

class MovePickerWalk : public ::testing::Test {
protected:
    void SetUp() override {
        pool = makeThreadPool();
        ASSERT_NE(pool, nullptr);
        thread = pool.get();
    }

    // Calls check(thread) at many positions reached by random legal moves,
    // with the stacks holding the moves that led there.
    template <class Check>
    void forRandomPositions(uint32_t seed, Check check) {
        std::mt19937 random(seed);
        randomiseHistories(thread, random);
        for (const char* fen : Fens) {
            const Board root = boardFrom(fen);
            // Ten of the 40 walks have length zero and test the listed position itself; the other
            // 30 play up to 15 plies.
            for (int walk = 0; walk < 40; walk++) {
                thread->board = root;
                thread->height = 0;
                const int length = walk % 4 == 0 ? 0 : int(random() % 16);
                for (int ply = 0; ply < length; ply++) {
                    Move moves[MOVE_LIST_SIZE];
                    const int count = genAllLegalMoves(&thread->board, moves);
                    // Mate or stalemate ends the walk early, but the position is still checked:
                    // the picker must then yield no legal move.
                    if (count == 0) break;
                    // About one ply in eight is a null move, so the lookups also meet an earlier
                    // move without piece or target. It is left out in check, where passing would
                    // leave the king to be taken.
                    if (!thread->board.kingAttackers && random() % 8 == 0) applyNullMove(thread, &thread->board);
                    else applyLegal(thread, &thread->board, moves[random() % count]);
                }
                positions++;
                checks += thread->board.kingAttackers != 0;
                check(random, elsewhere);
                // Added after the check, so the pool offers moves from positions visited before
                // this one, many of which do not fit here.
                std::vector<Move> here = legalMoves(thread->board);
                elsewhere.insert(elsewhere.end(), here.begin(), here.end());
            }
        }
        EXPECT_GE(checks, 50) << "the walks must reach positions in check";
    }

    // Random special moves in the thread record and a random table move.
    Move setSpecials(std::mt19937& random) {
        const Board& board = thread->board;
        Move* killers = thread->histories.killers[thread->height];
        killers[0] = randomSpecial(random, board, elsewhere);
        // Draws again until the killers differ, as updateKillerMoves would keep them; only two
        // empty slots may be equal. The loop ends because an empty move can always be drawn.
        do killers[1] = randomSpecial(random, board, elsewhere);
        while (killers[1] == killers[0] && killers[0] != MOVE_NONE);
        const Move previous = thread->moveStack[thread->height - 1];
        // Plants the counter move under the key the picker will look up: the side that just moved,
        // its piece and its target square. A null move has no such key.
        if (previous != MOVE_NONE && previous != MOVE_NULL)
            thread->histories.counterMoves[!board.turn][thread->pieceStack[thread->height - 1]][moveTo(previous)] =
                randomSpecial(random, board, elsewhere);
        return randomSpecial(random, board, elsewhere);
    }

    ThreadPool pool;
    SearchThread* thread = nullptr;
    // Legal moves gathered from earlier positions of the walk, used as ill-fitting special moves.
    std::vector<Move> elsewhere;
    int positions = 0, checks = 0;
};

TEST_F(MovePickerWalk, NormalPickerHandsOutEveryLegalMoveOnceInOrder) {
    forRandomPositions(1, [&](std::mt19937& random, const std::vector<Move>&) {
        for (int round = 0; round < 3; round++) {
            const Move table = setSpecials(random);
            MovePicker picker;
            initMovePicker(&picker, thread, table);
            // Copied before the drain, because the picker may clear a special move once it has
            // come out in another stage.
            const Move killer1 = picker.killer1, killer2 = picker.killer2, counter = picker.counter;
            const std::vector<Picked> picked = drain(&picker, &thread->board, 0);

            std::set<Move> seen, legal;
            int lastStage = 0, lastScore = 0;
            for (const Picked& p : picked) {
                EXPECT_TRUE(seen.insert(p.move).second)
                    << "handed out twice: " << p.move << " " << fenOf(thread->board);
                EXPECT_TRUE(moveIsPseudoLegal(&thread->board, p.move)) << p.move;
                expectStageFits(thread, p, table, killer1, killer2, counter, 0);
                EXPECT_GE(p.stage, lastStage) << "stages only advance";
                int cmhist, fmhist;
                const int score = p.stage == STAGE_QUIET ? getHistory(thread, p.move, &cmhist, &fmhist) : 0;
                // Scores are compared only between neighbours within the quiet stage; the first
                // quiet move has no predecessor there.
                if (p.stage == lastStage && p.stage == STAGE_QUIET) {
                    EXPECT_LE(score, lastScore) << "best history first among the quiet moves";
                }
                lastStage = p.stage;
                lastScore = score;
                if (isLegal(thread->board, p.move)) legal.insert(p.move);
            }
            const std::vector<Move> expected = legalMoves(thread->board);
            // Equal sets mean that no legal move is lost. Duplicates cannot show in a set and are
            // caught by the insert above.
            EXPECT_EQ(legal, std::set<Move>(expected.begin(), expected.end())) << fenOf(thread->board);
        }
    });
}

TEST_F(MovePickerWalk, SingularPickerNeverHandsOutTheTableMove) {
    forRandomPositions(2, [&](std::mt19937& random, const std::vector<Move>&) {
        std::vector<Move> expected = legalMoves(thread->board);
        setSpecials(random);
        // Unlike in the normal test, the excluded move is a real legal one, so an ordinary picker
        // would hand it out. Without legal moves it is MOVE_NONE.
        const Move table = expected.empty() ? MOVE_NONE : expected[random() % expected.size()];
        MovePicker picker;
        initSingularMovePicker(&picker, thread, table);
        // A multiset keeps duplicates, so a move handed out twice makes the comparison fail.
        std::multiset<Move> legal;
        for (const Picked& p : drain(&picker, &thread->board, 0))
            if (isLegal(thread->board, p.move)) legal.insert(p.move);
        expected.erase(std::remove(expected.begin(), expected.end(), table), expected.end());
        EXPECT_EQ(legal, std::multiset<Move>(expected.begin(), expected.end())) << fenOf(thread->board);
    });
}

TEST_F(MovePickerWalk, NoisyPickerHandsOutExactlyTheNoisyMovesThatPassItsThreshold) {
    forRandomPositions(3, [&](std::mt19937& random, const std::vector<Move>&) {
        setSpecials(random);
        const int thresholds[] = {-2000, -450, 0, 1, 101, 500, 1300};
        const int threshold = thresholds[random() % 7];
        MovePicker picker;
        initNoisyMovePicker(&picker, thread, threshold);
        std::multiset<Move> picked, expected;
        // The skip flag is random because it must make no difference to a picker that has no quiet
        // stage.
        for (const Picked& p : drain(&picker, &thread->board, int(random() % 2))) {
            EXPECT_EQ(p.stage, STAGE_GOOD_NOISY);
            picked.insert(p.move);
        }
        // No legality filter on either side: the picker must match the generator move for move,
        // whatever killers and counter move were planted.
        for (Move move : generated(thread->board, false))
            if (staticExchangeEvaluation(&thread->board, move, threshold)) expected.insert(move);
        EXPECT_EQ(picked, expected) << fenOf(thread->board) << " threshold " << threshold;
    });
}

// Quiet moves skipped from the start, or from a random point on: every
// noisy move still comes out exactly once, even one equal to a killer.
TEST_F(MovePickerWalk, SkippingQuietsLosesNoNoisyMove) {
    forRandomPositions(4, [&](std::mt19937& random, const std::vector<Move>&) {
        const Move table = setSpecials(random);
        Board& board = thread->board;
        std::vector<Move> noisy = generated(board, false);
        // In about half the positions with noisy moves one of them becomes a killer, which tempts
        // the picker to hold it back for a quiet stage that is then skipped.
        if (!noisy.empty() && random() % 2)
            thread->histories.killers[thread->height][0] = noisy[random() % noisy.size()];
        MovePicker picker;
        initMovePicker(&picker, thread, table);
        const int skipFrom = int(random() % 4);
        std::multiset<Move> picked;
        int calls = 0;
        // The first skipFrom calls allow quiets and later ones do not: with 2, calls 0 and 1 may
        // return a quiet and call 2 onward must not.
        for (Move move; (move = selectNextMove(&picker, &board, calls++ >= skipFrom)) != MOVE_NONE;)
            if (moveIsTactical(&board, move) || moveType(move) == PROMOTION_MOVE) picked.insert(move);
        for (Move move : picked) EXPECT_EQ(picked.count(move), 1u) << "twice: " << move;
        for (Move move : noisy) EXPECT_EQ(picked.count(move), 1u) << "lost " << move << " " << fenOf(board);
    });
}

class MovePickerCases : public ::testing::Test {
protected:
    void SetUp() override {
        pool = makeThreadPool();
        ASSERT_NE(pool, nullptr);
        thread = pool.get();
    }
    // Height 0 makes killers[0] the slot the picker reads. Histories are left as they are, so a
    // test that sets a second position keeps its earlier entries.
    void setPosition(const char* fen) {
        thread->board = boardFrom(fen);
        thread->height = 0;
    }
    ThreadPool pool;
    SearchThread* thread = nullptr;
};

TEST_F(MovePickerCases, TableMoveThatDoesNotFitIsSkipped) {
    setPosition(StartPosition);
    MovePicker picker;
    // No pawn can go from e2 to e5, so the move has to be rejected against the board before it is
    // returned.
    initMovePicker(&picker, thread, makeMove(12, 36, NORMAL_MOVE));  // e2e5
    const Move first = selectNextMove(&picker, &thread->board, 0);
    EXPECT_NE(first, makeMove(12, 36, NORMAL_MOVE));
    EXPECT_EQ(picker.stage, STAGE_QUIET) << "no noisy moves, no killers: straight to the quiet moves";

    initMovePicker(&picker, thread, parse(thread->board, "g1f3"));
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 0), parse(thread->board, "g1f3"));
    EXPECT_EQ(picker.stage, STAGE_GENERATE_NOISY);
}

TEST_F(MovePickerCases, KillerThatIsAGoodCaptureComesOutOnceAsACapture) {
    setPosition("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    const Move capture = parse(thread->board, "e4d5");
    thread->histories.killers[0][0] = capture;
    MovePicker picker;
    initMovePicker(&picker, thread, MOVE_NONE);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 0), capture);
    EXPECT_EQ(picker.stage, STAGE_GOOD_NOISY);
    // The killer is cleared when the same move comes out as a capture; otherwise the killer stage
    // would offer it again.
    EXPECT_EQ(picker.killer1, MOVE_NONE);
    for (const Picked& p : drain(&picker, &thread->board, 0)) EXPECT_NE(p.move, capture);
}

TEST_F(MovePickerCases, GoodCapturesComeOutByVictimThenByCaptureHistory) {
    setPosition("7k/8/8/2q1r3/3P4/8/8/K7 w - - 0 1");  // dxc5 wins the queen, dxe5 the rook
    MovePicker picker;
    initNoisyMovePicker(&picker, thread, 0);
    // The histories are still zero here, so the victim alone decides and the queen comes before
    // the rook.
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d4c5"));
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d4e5"));

    setPosition("7k/8/8/2n1n3/3P4/8/8/K7 w - - 0 1");     // two knights, equal victims
    // Square 36 is e5. With two knights as victims the history is the only difference, and it puts
    // dxe5 first.
    thread->histories.captures[PAWN][36][KNIGHT] = 2000;  // dxe5 has cut off before
    initNoisyMovePicker(&picker, thread, 0);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d4e5"));
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d4c5"));
}

TEST_F(MovePickerCases, EqualScoresComeOutInGenerationOrder) {
    setPosition("4k3/8/8/2p1p3/8/3N4/8/4K3 w - - 0 1");  // Nxc5 and Nxe5, equal pawns
    const std::vector<Move> captures = generated(thread->board, false);
    ASSERT_EQ(captures.size(), 2u);
    MovePicker picker;
    initNoisyMovePicker(&picker, thread, 0);
    // Compared with the generator's own order rather than with fixed squares, so the test demands
    // a stable choice among ties and not a certain generation order.
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), captures[0]);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), captures[1]);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), MOVE_NONE);
}

TEST_F(MovePickerCases, QueenPromotionComesBeforeAnyOtherNoisyMove) {
    // A quiet queen promotion against a capture of the queen with the best history.
    setPosition("4k3/1P6/8/2q5/8/3N4/8/4K3 w - - 0 1");
    // The capture on c5 (34) gets the highest history and the promotion on b8 (57) the lowest, so
    // the promotion must lead by its kind and not by its history.
    thread->histories.captures[KNIGHT][34][QUEEN] = 16384;
    thread->histories.captures[PAWN][57][PAWN] = -16384;
    MovePicker picker;
    // The threshold is far below zero, so the exchange test rejects neither move and only the
    // order is tested.
    initNoisyMovePicker(&picker, thread, -10000);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "b7b8q"));
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d3c5"));
}

TEST_F(MovePickerCases, SkippingQuietsAfterTheFirstGoesStraightToBadCaptures) {
    // Qxd5 loses the queen to the c6 pawn; plenty of quiet moves besides.
    setPosition("4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1");
    MovePicker picker;
    initMovePicker(&picker, thread, MOVE_NONE);
    const Move first = selectNextMove(&picker, &thread->board, 0);
    EXPECT_EQ(picker.stage, STAGE_QUIET);
    EXPECT_FALSE(moveIsTactical(&thread->board, first));
    // The flag changes between two calls of the same picker: the remaining quiets are dropped at
    // once, and the capture set aside as losing still comes out.
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d2d5"));
    EXPECT_EQ(picker.stage, STAGE_BAD_NOISY);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), MOVE_NONE);
}

TEST_F(MovePickerCases, NoisyPickerNeverGeneratesQuietMoves) {
    setPosition("4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1");
    MovePicker picker;
    initNoisyMovePicker(&picker, thread, 0);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 0), MOVE_NONE) << "the only capture loses the queen";
    // Quiets were allowed in the call above, so the zero shows that this picker made none, not
    // that they were skipped.
    EXPECT_EQ(picker.quietLeft, 0);
    // A threshold of -1300 accepts the loss of a queen for a pawn, so the capture refused at 0 now
    // comes out.
    initNoisyMovePicker(&picker, thread, -1300);
    EXPECT_EQ(selectNextMove(&picker, &thread->board, 1), parse(thread->board, "d2d5"));
}

}  // namespace

// The evaluation driver: caches, contempt, the blend, and the symmetry of
// the whole evaluation under a colour flip.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "eval/evaluate.h"
#include "eval_fixture.h"
#include "eval_symmetric_weights.h"
#include "movegen/movegen.h"
#include "board/makemove.h"

namespace {

// Tests the path from a board to its final score: the two caches, the sum of the terms, contempt,
// and the blend by phase and scale. The tests compare evaluateBoard, which uses the caches in an
// evaluation state, with evaluateBoardUncached, which can record each term in an EvalTrace. Scores
// are kept from White's view and turned to the side to move at the end, where Tempo is added.
// Cached state carries over between calls, so a test clears, refills or replaces it deliberately
// before each comparison.
const char* const MiddlegameFen = "4rrk1/2p1b1p1/p1p3q1/4p3/2P2n1p/1P1NR2P/PB3PP1/3R1QK1 w - - 2 24";

// Replaces the one letter after the first space, the side to move, and leaves the other fields as
// they are. The string is taken by value, so the caller's text does not change.
std::string withTurn(std::string fen, char turn) {
    fen[fen.find(' ') + 1] = turn;
    return fen;
}

// Varied starting points: middlegames, endgames with every scale factor,
// rook endgames for the endgame network, promoted pieces.
const char* const SymmetryFens[] = {
    StartPosition,
    "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
    "4rrk1/2p1b1p1/p1p3q1/4p3/2P2n1p/1P1NR2P/PB3PP1/3R1QK1 b - - 2 24",
    "r3qbrk/6p1/2b2pPp/p3pP1Q/PpPpP2P/3P1B2/2PB3K/R5R1 w - - 16 42",
    "6k1/1R3p2/6p1/2Bp3p/3P2q1/P7/1P2rQ1K/5R2 b - - 4 44",
    "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54",
    "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10",
    "2r4r/1p4k1/1Pnp4/3Qb1pq/8/4BpPp/5P2/2RR1BK1 w - - 0 42",
    "r3kbbr/pp1n1p1P/3ppnp1/q5N1/1P1pP3/P1N1B3/2P1QP2/R3KB1R b KQkq b3 0 17",
    "8/p2B4/PkP5/4p1pK/4Pb1p/5P2/8/8 w - - 29 68",
    "r1bqk2r/pppp1ppp/5n2/4b3/4P3/P1N5/1PP2PPP/R1BQKB1R w KQkq - 0 5",
    "8/1p2pk1p/p1p1r1p1/3n4/8/5R2/PP3PPP/4R1K1 b - - 3 27",
    "8/8/1p1k2p1/p1prp2p/P2n3P/6P1/1P1R1PK1/4R3 b - - 5 49",
    "2r2k2/8/4P1R1/1p6/8/P4K1N/7b/2B5 b - - 0 55",
    "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2",
    "2rr2k1/1p4bp/p1q1p1p1/4Pp1n/2PB4/1PN3P1/P3Q2P/2RR2K1 w - f6 0 20",
    "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 40",
    "8/8/4k3/3p4/8/3RK3/8/7r b - - 0 50",
    "4k3/ppp5/8/8/8/8/PPPPP3/R3K2r w - - 0 1",
    "2b1k3/4p3/8/8/8/8/3P4/2B1K3 w - - 0 1",
    "7k/6pp/8/2qqq3/2QQQ3/8/PP6/K7 w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKQNR w KQkq - 0 1",
};

}  // namespace

TEST(EvalDriver, BothSidesToMoveShareOneEvalCacheEntry) {
    HandTunedEvaluation handTuned;
    initEngineOnce();
    auto state = makeEvalState();
    Board white = boardFrom(MiddlegameFen), black = boardFrom(withTurn(MiddlegameFen, 'b'));
    int fromWhite = evaluateBoard(state.get(), 0, &white);
    // White is to move, so removing Tempo leaves the value from White's view. For Black the same
    // value is negated and then gains Tempo, which gives Tempo - e below.
    int e = fromWhite - Tempo;

    // A recomputation would add this contempt; the cache hit does not.
    state->contempt = S(300, 300);
    EXPECT_EQ(evaluateBoard(state.get(), 0, &black), Tempo - e);

    // The value is stored as White's view although the board has Black to move. White therefore
    // reads 1234 + Tempo and Black Tempo - 1234 from the same entry.
    storeCachedEvaluation(state.get(), &black, 1234);
    EXPECT_EQ(evaluateBoard(state.get(), 0, &white), 1234 + Tempo);
    EXPECT_EQ(evaluateBoard(state.get(), 0, &black), Tempo - 1234);
}

// Storing keeps the low sixteen bits and reading extends their sign. Both ends of the range, 32767
// and -32768, survive, while 40000 comes back as 40000 - 65536 = -25536, so callers must stay
// within the range.
TEST(EvalDriver, EvalCacheKeepsSixteenSignedBits) {
    initEngineOnce();
    auto state = makeEvalState();
    Board board = boardFrom(MiddlegameFen);
    struct Case {
        int stored, read;
    } cases[] = {{-5, -5}, {32767, 32767}, {-32768, -32768}, {40000, 40000 - 65536}};
    for (const Case& c : cases) {
        storeCachedEvaluation(state.get(), &board, c.stored);
        int value = 0;
        ASSERT_TRUE(getCachedEvaluation(state.get(), &board, &value));
        EXPECT_EQ(value, c.read);
    }
    // A position that was never stored must miss, even though the cache already holds an entry for
    // another board.
    Board other = boardFrom(StartPosition);
    int value;
    EXPECT_FALSE(getCachedEvaluation(state.get(), &other, &value));
}

TEST(EvalDriver, PawnKingEntryHoldsTermsNetworkAndSafety) {
    HandTunedEvaluation handTuned;
    SyntheticNetworks networks(symmetricPKWeights(), symmetricEGWeights());
    auto state = makeEvalState();
    for (const char* fen : SymmetryFens) {
        Board board = boardFrom(fen);
        // Each position must start with a miss, so that the entry read below was written by this
        // evaluation. Clearing the pawn-king cache at the end of the loop body ensures this.
        ASSERT_EQ(getCachedPawnKingEval(state.get(), &board), nullptr);
        int first = evaluateBoard(state.get(), 0, &board);

        const PawnKingEntry* entry = getCachedPawnKingEval(state.get(), &board);
        ASSERT_NE(entry, nullptr) << fen;
        // The passers and shelter values are worked out afresh from the board, so the entry is
        // compared with an independent result and not with itself.
        EvalInfo ei = evalInfoAfterPawns(board);
        EvalTrace trace;
        evaluateBoardUncached(&board, 0, &trace);
        EXPECT_EQ(entry->key, board.pawnKingHash);
        EXPECT_EQ(entry->passers, ei.passers) << fen;
        EXPECT_EQ(entry->safetyWhite, ei.shelterSafety[WHITE]) << fen;
        EXPECT_EQ(entry->safetyBlack, ei.shelterSafety[BLACK]) << fen;
        // One packed score holds both the classical pawn terms and the pawn-king network's output,
        // so a hit replaces the two together.
        EXPECT_EQ(entry->score, trace.total[TERM_PAWNS] + trace.total[TERM_PK_NETWORK]) << fen;

        // Evaluated again through the pawn-king entry alone, the result is the same.
        std::memset(state->evalCache, 0, sizeof state->evalCache);
        // The evaluation cache has just been zeroed, so this call has to add up the terms again,
        // with the pawn-king entry still in place.
        EXPECT_EQ(evaluateBoard(state.get(), 0, &board), first) << fen;
        EXPECT_EQ(first, trace.sideToMove) << fen;
        std::memset(state->pawnKingCache, 0, sizeof state->pawnKingCache);
    }
}

TEST(EvalDriver, BlendByPhaseAndScale) {
    HandTunedEvaluation handTuned;
    initEngineOnce();
    struct Case {
        const char* fen;
        int phase;
    } cases[] = {
        {StartPosition, 0},
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 24},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 22},
        {"7k/6pp/8/2qqq3/2QQQ3/8/PP6/K7 w - - 0 1", 0},
        {"7k/6pp/8/1qqqq3/1QQQQ3/8/PP6/K7 w - - 0 1", -8},  // promotions: below zero, no clamp
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        // The phase starts at 24 and falls by 4 for a queen and 2 for a rook. One rook gives 22,
        // six queens give 0 and eight queens give 24 - 32 = -8.
        EXPECT_EQ(gamePhase(&board), c.phase) << c.fen;
        EvalTrace trace;
        evaluateBoardUncached(&board, 0, &trace);
        PackedScore v = 0;
        for (PackedScore t : trace.total) v += t;
        // For phase -8 this is (-2048 + 12) / 24 = -84 after truncation. The midgame half then
        // weighs 256 + 84 = 340 and the endgame half -84, and the weights still add up to 256.
        int p = (c.phase * 256 + 12) / 24;
        int expected = (midgameOf(v) * (256 - p) + endgameOf(v) * p * trace.scaleFactor / 128) / 256;
        EXPECT_EQ(trace.whiteView, expected) << c.fen;
    }
    // Bare kings: every term cancels.
    Board kings = boardFrom("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    auto state = makeEvalState();
    EXPECT_EQ(evaluateBoard(state.get(), 0, &kings), Tempo);
}

TEST(EvalDriver, ContemptIsAddedFromWhitesView) {
    HandTunedEvaluation handTuned;
    initEngineOnce();
    Board board = boardFrom("4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1");  // phase 24: endgame half only
    EvalTrace base, shifted;
    evaluateBoardUncached(&board, 0, &base);
    // At phase 24 the share is (6144 + 12) / 24 = 256, so the midgame half has no weight. The
    // contempt must sit in the endgame half to be seen at all.
    evaluateBoardUncached(&board, S(0, 40), &shifted);
    EXPECT_EQ(shifted.total[TERM_CONTEMPT], S(0, 40));
    // Only a change is required here, not one of exactly 40, because the scale factor and the
    // truncation also shape the blended value.
    EXPECT_NE(shifted.whiteView, base.whiteView);
    auto state = makeEvalState();
    state->contempt = S(0, 40);
    EXPECT_EQ(evaluateBoard(state.get(), 0, &board), shifted.sideToMove);
}

// The cached evaluations include the contempt: a search with another one
// starts without them, a search with the same one keeps them.
TEST(EvalDriver, ANewContemptEmptiesTheEvalCache) {
    HandTunedEvaluation handTuned;
    auto state = makeEvalState();
    const Board board = boardFrom(MiddlegameFen);
    // The first evaluation fills the cache under a contempt of 0. If the next beginEvaluations
    // kept that entry, the comparison with the uncached value would show the old contempt.
    beginEvaluations(state.get(), 0);
    evaluateBoard(state.get(), 0, &board);
    beginEvaluations(state.get(), S(50, 30));
    EXPECT_EQ(evaluateBoard(state.get(), 0, &board), evaluateBoardUncached(&board, S(50, 30), nullptr));
    // The number 1234 serves as a marker: reading it back after another beginEvaluations with the
    // same contempt shows that the entry was kept.
    storeCachedEvaluation(state.get(), &board, 1234);
    beginEvaluations(state.get(), S(50, 30));
    EXPECT_EQ(evaluateBoard(state.get(), 0, &board), 1234 + Tempo);
}

// Under the network the contempt moves the value as it moves the hand-tuned
// one: blended by game phase, from White's view.
TEST(EvalDriver, ContemptMovesTheNetworksValue) {
    NetworkEvaluation network;
    auto plain = makeEvalState(), shifted = makeEvalState();
    struct Case {
        const char* fen;
        PackedScore contempt;
        // The blend is the one used for the hand-tuned score, truncated toward zero. At phase 22
        // the shares are 21 and 235, so S(48, 24) gives (48 * 21 + 24 * 235) / 256 = 6648 / 256 =
        // 25. With Black to move the sign turns, so an endgame half of 60 at phase 24 becomes -60.
        int shift;  // for the side to move
    } cases[] = {
        {StartPosition, S(100, 100), 100},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", S(100, 100), -100},
        {StartPosition, S(100, 0), 100},                          // phase 0: the midgame half alone
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", S(100, 0), 0},  // phase 24: the endgame half alone
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 b - - 0 1", S(-30, 60), -60},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", S(48, 24), 25},  // phase 22: share 235 of 256
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        shifted->contempt = c.contempt;
        // Slot 0 is used again for each new board, so what it holds from the previous position
        // must be marked stale in both states.
        nnueMarkStale(&plain->nnueStack[0]);
        nnueMarkStale(&shifted->nnueStack[0]);
        // The network's own output is the same in both calls and cancels, which leaves only the
        // contempt's share.
        EXPECT_EQ(evaluateBoard(shifted.get(), 0, &board) - evaluateBoard(plain.get(), 0, &board), c.shift) << c.fen;
    }
}

// The flipped position must evaluate the same for its side to move, term by
// term, along random games from varied positions.
TEST(EvalDriver, ColourFlipSymmetry) {
    SyntheticNetworks networks(symmetricPKWeights(), symmetricEGWeights());
    auto state = makeEvalState(), flippedState = makeEvalState();
    // The fixed seed and the plain remainder below make the games repeatable, since the standard
    // fixes the output of mt19937 but not that of its distributions.
    std::mt19937 rng(12345);
    int positions = 0, pkNonZero = 0, egNonZero = 0;

    for (const char* fen : SymmetryFens)
        for (int game = 0; game < 3; game++) {
            Board board = boardFrom(fen);
            for (int ply = 0; ply < 40; ply++) {
                std::string current = fenOf(board);
                Board flipped = boardFrom(flipFen(current));
                EvalTrace trace, flippedTrace;
                evaluateBoardUncached(&board, 0, &trace);
                evaluateBoardUncached(&flipped, 0, &flippedTrace);
                ASSERT_EQ(trace.sideToMove, flippedTrace.sideToMove) << current;
                for (int t = 0; t < TERM_COUNT; t++) {
                    // Totals are from White's view, so swapping the colours negates them. The
                    // values per colour below are each side's own score, so they change places and
                    // keep their sign.
                    ASSERT_EQ(halves(trace.total[t]), halves(-flippedTrace.total[t]))
                        << current << " " << EvalTermNames[t];
                    if (trace.perColour[t]) {
                        ASSERT_EQ(trace.byColour[t][WHITE], flippedTrace.byColour[t][BLACK])
                            << current << " " << EvalTermNames[t];
                        ASSERT_EQ(trace.byColour[t][BLACK], flippedTrace.byColour[t][WHITE])
                            << current << " " << EvalTermNames[t];
                    }
                }
                // The uncached comparison above bypasses the caches, so this one repeats it
                // through them. Each side has its own state, which keeps one from reading an entry
                // the other wrote.
                ASSERT_EQ(evaluateBoard(state.get(), 0, &board), evaluateBoard(flippedState.get(), 0, &flipped))
                    << current;
                positions++;
                pkNonZero += trace.total[TERM_PK_NETWORK] != 0;
                egNonZero += trace.total[TERM_ENDGAME_NETWORK] != 0;

                Move moves[MOVE_LIST_SIZE];
                int count = genAllLegalMoves(&board, moves);
                // Mate and stalemate end the game here, which also keeps the remainder below from
                // dividing by zero.
                if (count == 0) break;
                UndoInfo undo;
                applyMove(&board, moves[rng() % count], &undo);
                if (board.halfMoveCounter > 90) break;
            }
        }
    // With 22 starting positions, 3 games each and 40 plies a game, at most 2640 positions are
    // possible. The lower bounds fail the test if games end too early or the networks' terms are
    // mostly zero.
    EXPECT_GT(positions, 1500);
    EXPECT_GT(pkNonZero, positions / 2);  // the networks really take part
    EXPECT_GT(egNonZero, 20);
}

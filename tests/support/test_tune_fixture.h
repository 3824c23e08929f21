#pragma once
// A small set of training positions for the tuner tests: middlegames,
// pawn endings and rook endings, with results and search scores.
#include <random>
#include <vector>

#include "test_support.h"
#include "tune/tune_data.h"

inline const std::vector<tune::Position>& tuneFixturePositions() {
    static const std::vector<tune::Position> positions = {
        {"r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq - 0 14", 35, 1.0f},
        {"4rrk1/2p1b1p1/p1p3q1/4p3/2P2n1p/1P1NR2P/PB3PP1/3R1QK1 b - - 2 24", -60, 0.0f},
        {"r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10", 10, 0.5f},
        {"rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2", 25, 0.5f},
        {"r1bqk2r/pppp1ppp/5n2/4b3/4P3/P1N5/1PP2PPP/R1BQKB1R w KQkq - 0 5", -120, 0.0f},
        {"8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 3 54", -15, 0.5f},
        {"8/p2B4/PkP5/4p1pK/4Pb1p/5P2/8/8 w - - 29 68", 80, 1.0f},
        {"8/1p2pk1p/p1p1r1p1/3n4/8/5R2/PP3PPP/4R1K1 b - - 3 27", 5, 0.5f},
        {"8/4pk2/1p1r2p1/p1p4p/Pn5P/3R4/1P3PP1/4RK2 w - - 1 33", -40, 0.0f},
        {"8/8/1p4p1/p1p2k1p/P2n1P1P/4K1P1/1P6/6R1 b - - 6 59", 20, 0.5f},
        {"6k1/5pp1/8/2bKP2P/2P5/p4PNb/B7/8 b - - 1 44", -200, 0.0f},
        {"2r2k2/8/4P1R1/1p6/8/P4K1N/7b/2B5 b - - 0 55", 90, 1.0f},
        // Rook endings: the endgame network takes part.
        {"8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 40", 10, 0.5f},
        {"8/8/4k3/3p4/3R4/4K3/5r2/8 b - - 0 50", -30, 0.5f},
        {"6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 30", 60, 1.0f},
        {"4k3/8/8/3PK3/8/8/8/7r w - - 0 60", 150, 1.0f},
        {"1r4k1/5p2/6p1/p6p/P6P/6P1/5PK1/1R6 b - - 0 35", -5, 0.0f},
        {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70", 600, 1.0f},
    };
    return positions;
}

inline std::vector<tune::Sample> tuneFixtureSamples() {
    initEngineOnce();
    return tune::makeSamples(tuneFixturePositions(), 2);
}

// Engine tables plus small random network weights, so that every gradient
// path (hidden and output layers of both networks) is exercised.
inline tune::Params randomNetworkParams(uint64_t seed) {
    initEngineOnce();
    tune::Params params = tune::engineParams();
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    for (int i = tune::PK_W; i < tune::PARAM_COUNT; i++) params.v[i] = uniform(rng);
    return params;
}

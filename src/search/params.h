/*
 * Turns one macro list into both the parameters themselves and a table describing them, by
 * expanding it with a different X each time. Names, defaults and ranges therefore cannot drift
 * apart between the two. In the tuning build params.cpp expands the list once more, to define the
 * variables declared here. The table holds the defaults as literals, so it does not follow a
 * variable that has been changed. A compile-time check over the table stops the build when a
 * default lies outside its range or a step is below 1.
 */
#pragma once
// Every number the search and the time manager decide by, each written once:
// name, default, range and SPSA step, and what it is. A normal build reads
// them as compile-time constants; the tuning build (TESSARYN_TUNE) makes each
// an int that a UCI spin option of the same name sets.
//
// Fractions are whole numbers over a stated denominator, so that a step of
// one is a small change. The late-move pruning counts stay a table of their
// own (search.cpp): no formula over a few parameters gives both of its rows.

// X(name, default, min, max, step, what it is)
#define SEARCH_PARAMS(X)                                                                                       \
    X(ReverseFutilityDepth, 8, 4, 12, 1, "reverse futility pruning up to this depth")                          \
    X(ReverseFutilityMargin, 85, 40, 150, 5, "its margin per depth")                                           \
    X(NullMoveDepth, 2, 1, 6, 1, "null-move pruning from this depth")                                          \
    X(NullMoveReductionBase, 4, 2, 6, 1, "null-move reduction at depth 0")                                     \
    X(NullMoveDepthDivisor, 6, 3, 12, 1, "one more ply of reduction per this much depth")                      \
    X(NullMoveEvalDivisor, 200, 80, 400, 20, "one more ply per this much evaluation above beta")               \
    X(NullMoveEvalCap, 3, 0, 6, 1, "at most this many plies for the evaluation")                               \
    X(ProbCutDepth, 5, 3, 10, 1, "ProbCut from this depth")                                                    \
    X(ProbCutMargin, 80, 30, 200, 10, "the capture must beat beta by this much")                               \
    X(ProbCutVerifyDepth, 10, 6, 16, 1, "from this depth a depth-1 search screens each capture first")         \
    X(ProbCutReduction, 4, 2, 6, 1, "the captures' depth reduction")                                           \
    X(FutilityPruningDepth, 8, 4, 12, 1, "quiet futility pruning up to this depth")                            \
    X(FutilityMargin, 65, 30, 120, 5, "its margin per depth")                                                  \
    X(FutilityMarginNoHistory, 209, 100, 400, 15, "added margin above which history does not matter")          \
    X(FutilityHistoryLimit, 12000, 4000, 20000, 1000, "a quiet move below this history is futile")             \
    X(FutilityHistoryLimitImproving, 6000, 0, 16000, 1000, "the same when improving")                          \
    X(CounterMoveHistoryLimit, 0, -4000, 4000, 250, "late quiet moves below this counter-move history go")     \
    X(CounterMoveHistoryLimitImproving, -1000, -5000, 3000, 250, "the same when improving")                    \
    X(CounterMovePruningDepth, 3, 1, 6, 1, "up to this reduced depth")                                         \
    X(CounterMovePruningDepthImproving, 2, 1, 6, 1, "the same when improving")                                 \
    X(FollowUpMoveHistoryLimit, -2000, -6000, 2000, 250, "late quiet moves below this follow-up history go")   \
    X(FollowUpMoveHistoryLimitImproving, -4000, -8000, 0, 250, "the same when improving")                      \
    X(FollowUpMovePruningDepth, 3, 1, 6, 1, "up to this reduced depth")                                        \
    X(FollowUpMovePruningDepthImproving, 2, 1, 6, 1, "the same when improving")                                \
    X(SeeQuietDepth, 9, 4, 14, 1, "quiet moves losing exchanges are pruned up to this depth")                  \
    X(SeeQuietMargin, 64, 20, 120, 5, "the loss allowed per depth")                                            \
    X(SeeNoisyDepth, 9, 4, 14, 1, "noisy moves losing exchanges are pruned up to this depth")                  \
    X(SeeNoisyMargin, 19, 5, 40, 2, "the loss allowed per depth squared")                                      \
    X(SingularDepth, 8, 5, 12, 1, "singular extensions from this depth")                                       \
    X(SingularTableDepthMargin, 2, 0, 5, 1, "the table entry may be this much shallower")                      \
    X(SingularMargin, 8, 2, 32, 1, "eighths of a point per depth below the table value")                       \
    X(SingularQuietCount, 5, 2, 12, 1, "quiet moves the singular search tries")                                \
    X(SingularNoisyCount, 2, 1, 8, 1, "noisy moves it tries before quiet ones stop it")                        \
    X(PvExtensionHistory, 10000, 4000, 16000, 500, "a PV quiet move above this in both continuations extends") \
    X(LmrBase, 75, 0, 200, 10, "hundredths: the reduction table's constant term")                              \
    X(LmrDivisor, 225, 150, 400, 10, "hundredths: it divides log(depth) * log(moves)")                         \
    X(LmrHistoryDivisor, 5000, 2000, 10000, 500, "a quiet move's reduction shrinks a ply per this history")    \
    X(LmrHistoryCap, 2, 0, 4, 1, "by at most this many plies either way")                                      \
    X(LmrNoisyHistoryLimit, 2000, 0, 6000, 250, "noisy moves below this capture history are reduced")          \
    X(LmrNoisyMax, 3, 1, 5, 1, "their largest reduction")                                                      \
    X(LmrNoisyHistoryOffset, 4000, 0, 8000, 250, "the history from which the reduction shrinks")               \
    X(LmrNoisyHistoryDivisor, 2000, 500, 5000, 250, "a ply less per this much history")                        \
    X(HistoryBonusScale, 32, 8, 64, 4, "history bonus per depth squared")                                      \
    X(HistoryBonusMax, 12800, 4000, 16000, 800, "the largest history bonus")                                   \
    X(HistoryGravity, 16384, 8192, 30000, 1024, "history entries approach this magnitude")                     \
    X(QsDeltaMargin, 150, 50, 300, 10, "quiescence stands pat this far below alpha")                           \
    X(QsSeeMargin, 110, 0, 250, 10, "captures must win the gap to alpha less this")                            \
    X(AspirationDepth, 5, 2, 10, 1, "aspiration windows from this depth")                                      \
    X(AspirationWindow, 10, 4, 40, 2, "the first window's half width")                                         \
    X(AspirationGrowth, 50, 20, 150, 5, "percent the window widens by after each failure")                     \
    X(TimeIncrementWeight, 25, 10, 40, 1, "increments counted in the sudden-death budget")                     \
    X(TimeHorizon, 50, 30, 80, 2, "the sudden-death budget's moves")                                           \
    X(TimeIdealPercent, 90, 50, 150, 5, "no new depth after this share of a move's budget")                    \
    X(TimeMaxAllocPercent, 500, 200, 800, 25, "nor after this, whatever the stability")                        \
    X(TimeHardPercent, 1000, 500, 1500, 50, "the search stops at this share")                                  \
    X(TimeMtgIdealPercent, 67, 30, 120, 3, "the same three with moves to go")                                  \
    X(TimeMtgMaxAllocPercent, 400, 200, 800, 25, "the cap of the ideal time")                                  \
    X(TimeMtgHardPercent, 1000, 500, 1500, 50, "the hard stop")                                                \
    X(TimeScoreDropMargin, 10, 4, 30, 1, "a score drop of this, of twice and of four times it each adds time") \
    X(TimeScoreDropFactor, 1050, 1000, 1200, 10, "per thousand, the time for each of those steps")             \
    X(TimeScoreJumpMargin, 15, 5, 40, 1, "a rise of this and of twice it also gets more time")                 \
    X(TimeScoreJumpFactor, 1025, 1000, 1200, 10, "per thousand, for the first step")                           \
    X(TimeScoreBigJumpFactor, 1050, 1000, 1200, 10, "per thousand, for the second")                            \
    X(TimeStabilityFactor, 105, 0, 250, 10, "thousandths more time per stability point")                       \
    X(TimeStabilityMoves, 9, 2, 16, 1, "stability points right after the best move changed")

#if defined(TESSARYN_TUNE)
// Here a parameter is an ordinary variable, not a constant expression: using one as an array size
// or template argument compiles only in the normal build. Anything computed from parameters in
// advance, such as a table built from LmrBase and LmrDivisor, keeps its old numbers until it is
// computed again after a change.
#define SEARCH_PARAM_DECLARE(name, value, min, max, step, about) extern int name;
#else
// HistoryGravity, for instance, becomes constexpr int HistoryGravity = 16384; and its range, step
// and text are dropped. Each including file gets its own constant, so no definition is needed
// elsewhere, and code that assigns to a parameter does not compile in this build.
#define SEARCH_PARAM_DECLARE(name, value, min, max, step, about) constexpr int name = value;
#endif
// No semicolon follows because each expansion brings its own. Commas inside the quoted
// descriptions do not split the macro arguments, but a comma outside quotes would.
SEARCH_PARAMS(SEARCH_PARAM_DECLARE)
#undef SEARCH_PARAM_DECLARE

// The search parameters as a list, for the option table and the tools.
struct SearchParam {
    // Made from the identifier itself, so renaming a parameter in the list also renames it for
    // whoever looks it up by this string.
    const char* name;
    // The bounds are inclusive and may be negative, as with CounterMoveHistoryLimitImproving:
    // -1000 within -5000 to 3000. In the tuning build the current value is in the variable of the
    // same name, not in defaultValue.
    int defaultValue, min, max, step;
    // The denominator of a fraction is stated only in this text: LmrBase's 75 is in hundredths and
    // means 0.75, while TimeScoreDropFactor's 1050 is per thousand and means 1.05.
    const char* about;
};

// The values must follow the field order of SearchParam. All four numbers are ints, so swapping
// two of them would still compile, and searchParamsValid would notice only some of the mix-ups.
// The LmrBase line becomes {"LmrBase", 75, 0, 200, 10, ...} with a trailing comma, which is also
// allowed after the last row.
#define SEARCH_PARAM_ROW(name, value, min, max, step, about) {#name, value, min, max, step, about},
// Rows keep the order of the list, and the array's size follows from their number. Being inline,
// it is one array shared by all files that include this header; being constexpr, it can be read by
// the check below during compilation.
inline constexpr SearchParam SearchParams[] = {SEARCH_PARAMS(SEARCH_PARAM_ROW)};
#undef SEARCH_PARAM_ROW

// Looks only at the order of the numbers, not at whether steps from min land on the default.
// FutilityMarginNoHistory passes with 209 in 100 to 400, although steps of 15 from 100 reach 205
// and then 220.
constexpr bool searchParamsValid() {
    for (const SearchParam& param : SearchParams)
        if (param.min > param.defaultValue || param.defaultValue > param.max || param.step < 1) return false;
    return true;
}
// Holds in both builds, because the rows are literals even where the parameters are variables. It
// says nothing about values assigned at run time; whoever sets one must keep it between min and
// max.
static_assert(searchParamsValid(), "every default lies in its range and every step is positive");

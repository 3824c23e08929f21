// The table of UCI options through the handlers clients reach: the "uci"
// lines, names in any case, clamping, values that are not numbers, aliases
// and the Clear Hash button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <span>
#include <string>

#include "search/thread.h"
#include "test_support.h"
#include "tt/transposition.h"
#include "uci/uci.h"
#include "search/settings.h"
#include "tablebases/tablebases.h"

namespace {

// A view of the engine's own option table, so the loops below also cover options added later.
std::span<const UciOption> options() { return {UciOptions, size_t(UciOptionCount)}; }

class UciOptionTable : public ::testing::Test {
protected:
    UciState state;
    void SetUp() override {
        initEngineOnce();
        initUciState(&state);
    }
    // setting yields a pointer to the live value, in state or in a global, so the loop has to run
    // while state is intact. Options without one, Hash among them, are not reached by the loop,
    // which is why the table is resized separately.
    void TearDown() override {
        // Back to the defaults, so that other tests see a fresh engine.
        for (const UciOption& option : options())
            if (option.setting) *option.setting(&state) = option.defaultValue;
        freeThreadPool(state.threads);
        initTT(16);
    }
    std::string set(const std::string& line) {
        testing::internal::CaptureStdout();
        uciSetOption(line.c_str(), &state);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

std::string withCase(std::string text, int (*change)(int)) {
    // The cast matters where char is signed: passing a negative value to tolower or toupper is
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(), [&](char c) { return char(change((unsigned char)c)); });
    return text;
}

TEST_F(UciOptionTable, UciAnswerListsEveryOption) {
    testing::internal::CaptureStdout();
    printUciIdentification();
    std::string output = testing::internal::GetCapturedStdout();
    const char* lines[] = {
        "option name Hash type spin default 16 min 2 max 131072\n",
        "option name Clear Hash type button\n",
        "option name Threads type spin default 1 min 1 max 2048\n",
        "option name MultiPV type spin default 1 min 1 max 256\n",
        "option name ContemptDrawPenalty type spin default 0 min -300 max 300\n",
        "option name ContemptComplexity type spin default 0 min -100 max 100\n",
        "option name MoveOverhead type spin default 100 min 0 max 10000\n",
        "option name Move Overhead type spin default 100 min 0 max 10000\n",
        "option name SyzygyPath type string default <empty>\n",
        "option name SyzygyProbeDepth type spin default 0 min 0 max 127\n",
        "option name SyzygyProbeLimit type spin default 6 min 0 max 6\n",
        "option name Syzygy50MoveRule type check default true\n",
        "option name Ponder type check default false\n",
        "option name AnalysisMode type check default false\n",
        "option name UCI_AnalyseMode type check default false\n",
        "option name UCI_Chess960 type check default false\n",
        "option name UCI_ShowWDL type check default false\n",
        "option name UCI_LimitStrength type check default false\n",
        "option name UCI_Elo type spin default 2700 min 1350 max 2700\n",
        "option name Skill Level type spin default 20 min 0 max 20\n",
        "option name UseNNUE type check default true\n",
        "option name EvalFile type string default <internal>\n",
    };
    // Looks for each full line anywhere in the output, so the order of the options is not fixed by
    // this test.
    for (const char* line : lines) EXPECT_NE(output.find(line), std::string::npos) << line;
    // Two lines before the options, 22 options and uciok make 25 lines. An option added to the
    // engine but not to this list fails here.
    EXPECT_EQ(int(std::count(output.begin(), output.end(), '\n')), 2 + int(std::size(lines)) + 1);
    EXPECT_EQ(output.rfind("id name ", 0), 0u);
    EXPECT_EQ(output.substr(output.size() - 6), "uciok\n");
}

// What the engine uses at start is what it advertises.
TEST_F(UciOptionTable, AdvertisedDefaultsAreTheValuesInUse) {
    // Reads the live values straight after initUciState, before any setoption. Hash and Threads
    // are compared below with the allocated table and the running pool.
    for (const UciOption& option : options())
        if (option.setting) {
            EXPECT_EQ(*option.setting(&state), option.defaultValue) << option.name;
        }
    EXPECT_EQ(hashSizeMBTT(), findUciOption("Hash")->defaultValue);
    EXPECT_EQ(state.threads->nthreads, findUciOption("Threads")->defaultValue);
}

TEST_F(UciOptionTable, SpinNamesInAnyCaseSetAndClampTheValue) {
    for (const UciOption& option : options()) {
        // Options without a setting are left out. Hash is one of them, and its echo ends in MB,
        // which the text expected below does not allow for.
        if (option.type != OptionType::Spin || !option.setting) continue;
        SCOPED_TRACE(option.name);
        struct Case {
            std::string name;
            // Wider than the option's int, so that one past the maximum and the very large request
            // can be written without overflow.
            int64_t requested;
            int expected;
        };
        // Both ends of the range, one step beyond each, and a number that does not fit 32 bits.
        // For MultiPV, which runs from 1 to 256, a request of 257 gives 256 and 0 gives 1.
        const Case cases[] = {{option.name, option.min, option.min},
                              {withCase(option.name, ::tolower), option.max, option.max},
                              {withCase(option.name, ::toupper), int64_t(option.max) + 1, option.max},
                              {withCase(option.name, ::tolower), int64_t(option.min) - 1, option.min},
                              {option.name, 99999999999999LL, option.max}};
        for (const Case& c : cases) {
            // The echo uses the spelling of the table, whatever case the client typed.
            EXPECT_EQ(set("setoption name " + c.name + " value " + std::to_string(c.requested)),
                      "info string set " + std::string(option.name) + " to " + std::to_string(c.expected) + "\n")
                << c.name << " " << c.requested;
            EXPECT_EQ(*option.setting(&state), c.expected);
        }
    }
}

TEST_F(UciOptionTable, ValuesThatAreNoNumbersKeepEverySpinOption) {
    set("setoption name Hash value 4");
    set("setoption name Threads value 2");
    set("setoption name MultiPV value 3");
    set("setoption name MoveOverhead value 250");
    // The four values set above differ from the defaults, so an option that was reset instead of
    // kept would show up in the checks after the loop.
    for (const UciOption& option : options()) {
        if (option.type != OptionType::Spin) continue;
        // Without a setting there is nothing to compare here; the hash size and the thread count
        // are checked at the end instead.
        int before = option.setting ? *option.setting(&state) : 0;
        for (const char* value : {"abc", "", "-", "+x", " "}) {
            std::string line = "setoption name " + std::string(option.name) + " value " + value;
            // The rejected text is quoted back as it came, down to a single blank.
            EXPECT_EQ(set(line), "info string " + std::string(option.name) + " value '" + value +
                                     "' is not a number, option unchanged\n")
                << line;
            if (option.setting) {
                EXPECT_EQ(*option.setting(&state), before) << line;
            }
        }
        // A line without the value keyword is also answered as not a number, and the option keeps
        // its value.
        EXPECT_NE(set("setoption name " + std::string(option.name)).find("is not a number"), std::string::npos);
    }
    EXPECT_EQ(hashSizeMBTT(), 4);
    EXPECT_EQ(state.threads->nthreads, 2);
    EXPECT_EQ(state.multiPV, 3);
    EXPECT_EQ(MoveOverhead, 250);
}

TEST_F(UciOptionTable, TwoNamesForOneSetting) {
    struct Case {
        const char* line;
        const char* echo;
        // Points to the global behind both names, so each row reads the same variable whichever
        // name was used.
        const int* setting;
        int expected;
    };
    const Case cases[] = {
        {"setoption name UCI_AnalyseMode value true", "info string set UCI_AnalyseMode to true\n", &ANALYSISMODE, 1},
        {"setoption name AnalysisMode value false", "info string set AnalysisMode to false\n", &ANALYSISMODE, 0},
        {"setoption name uci_analysemode value true", "info string set UCI_AnalyseMode to true\n", &ANALYSISMODE, 1},
        {"setoption name UCI_AnalyseMode value maybe", "", &ANALYSISMODE, 1},
        {"setoption name Move Overhead value 30", "info string set Move Overhead to 30\n", &MoveOverhead, 30},
        {"setoption name MoveOverhead value 40", "info string set MoveOverhead to 40\n", &MoveOverhead, 40},
        {"setoption name move overhead value 20000", "info string set Move Overhead to 10000\n", &MoveOverhead, 10000},
        {"setoption name UCI_ShowWDL value true", "info string set UCI_ShowWDL to true\n", &SHOW_WDL, 1},
        {"setoption name Syzygy50MoveRule value false", "info string set Syzygy50MoveRule to false\n", &TB_50_MOVE_RULE,
         0},
    };
    // The order of the rows matters: AnalysisMode false undoes what UCI_AnalyseMode true set, and
    // maybe must leave the 1 from the row before it. Each echo names the alias the client used,
    // not one common name for the pair.
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.line), c.echo) << c.line;
        EXPECT_EQ(*c.setting, c.expected) << c.line;
    }
}

TEST_F(UciOptionTable, HashAndThreadsEchoTheValueInUseWhateverTheCase) {
    EXPECT_EQ(set("setoption name hash value 64"), "info string set Hash to 64MB\n");
    EXPECT_EQ(hashSizeMBTT(), 64);
    // 100 rounds down to 64, the size already in use, and that is what the echo reports.
    EXPECT_EQ(set("setoption name HASH value 100"), "info string set Hash to 64MB\n");
    EXPECT_EQ(set("setoption name threads value 3"), "info string set Threads to 3\n");
    EXPECT_EQ(state.threads->nthreads, 3);
    EXPECT_EQ(set("setoption name Threads value abc"),
              "info string Threads value 'abc' is not a number, option unchanged\n");
    EXPECT_EQ(state.threads->nthreads, 3);
}

// A name that is not an option's whole name changes nothing and is named back;
// a line without a name says what it lacks.
TEST_F(UciOptionTable, NamesMustMatchWholly) {
    // One answer serves every line in which no name can be found, including one where the value
    // keyword follows directly after name.
    const char* noName = "info string setoption needs a name: setoption name N [value V]\n";
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"setoption name Hashx value 3", "info string unknown option Hashx\n"},
        {"setoption name Has value 3", "info string unknown option Has\n"},
        {"setoption name MoveOverhead2 value 3", "info string unknown option MoveOverhead2\n"},
        {"setoption name  value 3", noName},
        {"setoption name ", noName},
        {"setoption Hash value 3", noName},
        {"setoption", noName},
    };
    for (const Case& c : cases) EXPECT_EQ(set(c.line), c.answer) << c.line;
    // Both still hold their defaults, so none of the near misses reached a setting.
    EXPECT_EQ(hashSizeMBTT(), 16);
    EXPECT_EQ(MoveOverhead, 100);
}

TEST_F(UciOptionTable, ClearHashEmptiesTheTableAndTheHistories) {
    for (const char* line :
         {"setoption name Clear Hash", "setoption name clear hash", "setoption name Clear Hash value x"}) {
        // Planted anew for each spelling, since the command before has emptied the table.
        storeTTEntry(0x123456789ABCDEFULL, MOVE_NONE, 57, 10, 8, BOUND_EXACT);
        // Any move other than MOVE_NONE will do; it only has to be gone after the command.
        state.threads[0].histories.killers[3][0] = Move(0x1234);
        Move move;
        int value, eval, depth, bound;
        // Makes sure that the entry can be found first. Otherwise the miss expected after clearing
        // would also pass if nothing had been stored.
        ASSERT_TRUE(getTTEntry(0x123456789ABCDEFULL, 0, &move, &value, &eval, &depth, &bound));
        // A button takes no value, so the trailing value x of the third line changes neither the
        // effect nor the answer.
        EXPECT_EQ(set(line), "info string cleared Hash\n") << line;
        EXPECT_FALSE(getTTEntry(0x123456789ABCDEFULL, 0, &move, &value, &eval, &depth, &bound)) << line;
        EXPECT_EQ(state.threads[0].histories.killers[3][0], MOVE_NONE) << line;
    }
}

TEST_F(UciOptionTable, SyzygyPathTakesTheRestOfTheLine) {
    // The echo corrects the case of the name but repeats the value as typed.
    EXPECT_EQ(set("setoption name syzygypath value <empty>"), "info string set SyzygyPath to <empty>\n");
    // With nothing after value, the echo ends right after the blank and no error is printed.
    EXPECT_EQ(set("setoption name SyzygyPath value"), "info string set SyzygyPath to \n");
}

}  // namespace

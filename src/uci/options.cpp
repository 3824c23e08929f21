// The option lines of "uci" and the setoption command, both read from
// the table of options.
#include <cctype>
#include <cstdio>

#include "nnue/network.h"
#include "search/params.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/thread.h"
#include "tablebases/tablebases.h"
#include "tt/transposition.h"
#include "uci/text.h"
#include "uci/uci.h"

namespace {

// A request the machine cannot satisfy leaves a smaller working table.
int setHash(UciState*, int megabytes) {
    const int limit = hashLimitMB();
    if (megabytes > limit) {
        std::printf("info string Hash limited to %dMB, three quarters of the memory available\n", limit);
        megabytes = limit;
    }
    if (!initTT(uint64_t(megabytes))) std::printf("info string not enough memory for a %dMB hash table\n", megabytes);
    // setSpin echoes this return value, so the client is told the size really in use, which can be
    // smaller than the one it asked for.
    return hashSizeMBTT();
}

// The new pool is allocated before the old one goes, so a failure keeps the old.
int setThreads(UciState* state, int count) {
    // Both pools exist at once for a moment, so the change needs memory for the old and the new
    // threads together.
    SearchThread* threads = createThreadPool(count);
    if (threads) {
        // uciCommand holds READYLOCK around setoption, so no go thread is still using the pool
        // freed here. The next go reads state->threads afresh.
        freeThreadPool(state->threads);
        state->threads = threads;
    } else {
        std::printf("info string not enough memory for %d threads\n", count);
    }
    // Counted from the pool itself: the new count after a success, the old one after a failure, so
    // the echo in setSpin is true either way.
    return state->threads->nthreads;
}

// The text is the rest of the command line as typed, so a path with spaces in it arrives whole. A
// setoption without a value passes an empty string.
void setSyzygyPath(UciState*, const char* directories) {
    tablebasesSetPath(directories);
    std::printf("info string set SyzygyPath to %s\n", directories);
}

// As ucinewgame: the next search starts from an empty table and fresh histories.
void clearHash(UciState* state, const char*) {
    resetThreadPool(state->threads);
    clearTT();
    std::printf("info string cleared Hash\n");
}

// A file that cannot be used leaves the network in use as it was.
void setEvalFile(UciState*, const char* path) {
    // "<internal>" is the default printed by the "uci" command, so a client that sends every
    // default back gets the built-in network rather than an attempt to open a file of that name. A
    // missing value counts the same.
    if (!*path || std::strcmp(path, "<internal>") == 0) {
        nnueInit();
        std::printf("info string using the built-in network\n");
    } else if (const char* error = nnueLoadFile(path)) {
        // nnueLoadFile returns the reason as text when it fails and null when it succeeds, so the
        // last branch is the success case.
        std::printf("info string EvalFile %s not loaded (%s), network unchanged\n", path, error);
    } else {
        // Read after the load, so the line describes the network just taken into use.
        const NnueLayout& layout = NnueActive.layout;
        std::printf("info string loaded network %s (%d king bucket%s%s, %d hidden, %d output bucket%s)\n", path,
                    layout.kingBuckets, layout.kingBuckets == 1 ? "" : "s", layout.mirrored ? " mirrored" : "",
                    layout.hidden, layout.outputBuckets, layout.outputBuckets == 1 ? "" : "s");
    }
}

#if defined(TESSARYN_TUNE)
// The reduction table is recomputed after any parameter, whichever it reads.
template <int* Param>
int setSearchParam(UciState*, int value) {
    *Param = value;
    initSearch();
    // setSpin has already clamped the value to the range in the table, so it is in use unchanged.
    return value;
}
#endif

}  // namespace

// The "uci" lines are printed in this order. A spin needs apply or setting, and a string or button
// needs applyText, because these are called without a test for null. The defaults are only
// advertised, never assigned from here: the starting values are set where the variables are
// defined or in initUciState, and both places must agree. Two names may share one variable, as
// MoveOverhead and Move Overhead do; the last one set wins.
const UciOption UciOptions[] = {
    {.name = "Hash",
     .type = OptionType::Spin,
     .defaultValue = 16,
     .min = MIN_HASH_MB,
     .max = hashOptionMaxMB(),
     .apply = setHash,
     .unit = "MB"},
    {.name = "Clear Hash", .type = OptionType::Button, .applyText = clearHash},
    {.name = "Threads", .type = OptionType::Spin, .defaultValue = 1, .min = 1, .max = MAX_THREADS, .apply = setThreads},
    {.name = "MultiPV",
     .type = OptionType::Spin,
     .defaultValue = 1,
     .min = 1,
     .max = 256,
     .setting = [](UciState* state) { return &state->multiPV; }},
    {.name = "ContemptDrawPenalty",
     .type = OptionType::Spin,
     .defaultValue = 0,
     .min = -300,
     .max = 300,
     .setting = [](UciState*) { return &ContemptDrawPenalty; }},
    {.name = "ContemptComplexity",
     .type = OptionType::Spin,
     .defaultValue = 0,
     .min = -100,
     .max = 100,
     .setting = [](UciState*) { return &ContemptComplexity; }},
    {.name = "MoveOverhead",
     .type = OptionType::Spin,
     .defaultValue = 100,
     .min = 0,
     .max = 10000,
     .setting = [](UciState*) { return &MoveOverhead; }},
    {.name = "Move Overhead",
     .type = OptionType::Spin,
     .defaultValue = 100,
     .min = 0,
     .max = 10000,
     .setting = [](UciState*) { return &MoveOverhead; }},
    {.name = "SyzygyPath", .type = OptionType::String, .defaultText = "<empty>", .applyText = setSyzygyPath},
    {.name = "SyzygyProbeDepth",
     .type = OptionType::Spin,
     .defaultValue = 0,
     .min = 0,
     .max = 127,
     .setting = [](UciState*) { return &TB_PROBE_DEPTH; }},
    {.name = "SyzygyProbeLimit",
     .type = OptionType::Spin,
     .defaultValue = 6,
     .min = 0,
     .max = 6,
     .setting = [](UciState*) { return &TB_PROBE_LIMIT; }},
    {.name = "Syzygy50MoveRule",
     .type = OptionType::Check,
     .defaultValue = 1,
     .setting = [](UciState*) { return &TB_50_MOVE_RULE; }},
    {.name = "Ponder", .type = OptionType::Check, .defaultValue = 0},
    {.name = "AnalysisMode",
     .type = OptionType::Check,
     .defaultValue = 0,
     .setting = [](UciState*) { return &ANALYSISMODE; }},
    {.name = "UCI_AnalyseMode",
     .type = OptionType::Check,
     .defaultValue = 0,
     .setting = [](UciState*) { return &ANALYSISMODE; }},
    {.name = "UCI_Chess960",
     .type = OptionType::Check,
     .defaultValue = 0,
     .setting = [](UciState* state) { return &state->chess960; }},
    {.name = "UCI_ShowWDL",
     .type = OptionType::Check,
     .defaultValue = 0,
     .setting = [](UciState*) { return &SHOW_WDL; }},
    {.name = "UCI_LimitStrength",
     .type = OptionType::Check,
     .defaultValue = 0,
     .setting = [](UciState* state) { return &state->limitStrength; }},
    {.name = "UCI_Elo",
     .type = OptionType::Spin,
     .defaultValue = STRENGTH_MAX_ELO,
     .min = STRENGTH_MIN_ELO,
     .max = STRENGTH_MAX_ELO,
     .setting = [](UciState* state) { return &state->uciElo; }},
    {.name = "Skill Level",
     .type = OptionType::Spin,
     .defaultValue = SKILL_LEVEL_MAX,
     .min = 0,
     .max = SKILL_LEVEL_MAX,
     .setting = [](UciState* state) { return &state->skillLevel; }},
    {.name = "UseNNUE",
     .type = OptionType::Check,
     .defaultValue = USE_NNUE_DEFAULT,
     .setting = [](UciState*) { return &USE_NNUE; }},
    {.name = "EvalFile", .type = OptionType::String, .defaultText = "<internal>", .applyText = setEvalFile},
#if defined(TESSARYN_TUNE)
#define SEARCH_PARAM_OPTION(param, value, low, high, step, about) \
    {.name = #param,                                              \
     .type = OptionType::Spin,                                    \
     .defaultValue = value,                                       \
     .min = low,                                                  \
     .max = high,                                                 \
     .apply = setSearchParam<&param>},
    SEARCH_PARAMS(SEARCH_PARAM_OPTION)
#undef SEARCH_PARAM_OPTION
#endif
};
// The extern declaration in the header gives no array size, so other files need this count to walk
// the table.
const int UciOptionCount = int(sizeof UciOptions / sizeof UciOptions[0]);

namespace {

// Reads exactly length characters of both strings, so the caller must know that both are that
// long. The casts matter because tolower is undefined for negative values, which a plain char
// above 127 can have.
bool equalsIgnoringCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// The name need not end at length: uciSetOption passes a pointer into the middle of its line.
// Comparing lengths first rules out prefix matches and keeps the comparison inside option.name.
// "hash" finds Hash, while "has" finds nothing.
const UciOption* findOption(const char* name, size_t length) {
    for (const UciOption& option : UciOptions)
        if (std::strlen(option.name) == length && equalsIgnoringCase(option.name, name, length)) return &option;
    return nullptr;
}

void printOptionLine(const UciOption& option) {
    std::printf("option name %s type ", option.name);
    switch (option.type) {
    case OptionType::Spin:
        std::printf("spin default %d min %d max %d\n", option.defaultValue, option.min, option.max);
        break;
    // The table keeps a check default as 0 or 1, but the protocol wants the words.
    case OptionType::Check: std::printf("check default %s\n", option.defaultValue ? "true" : "false"); break;
    case OptionType::String: std::printf("string default %s\n", option.defaultText); break;
    case OptionType::Button: std::printf("button\n"); break;
    }
}

// Spin values follow the leading-integer rule and are clamped to the
// advertised range; a value without digits keeps the setting.
void setSpin(const UciOption& option, const char* text, UciState* state) {
    // Looks for a digit before the number is read, because readLeadingInteger gives 0 for text
    // without digits, which could not be told from a real 0. Spaces and one sign are skipped just
    // as that function skips them, so "-" alone is refused and "-5" passes.
    const char* digits = text;
    while (*digits == ' ') digits++;
    if (*digits == '-' || *digits == '+') digits++;
    if (*digits < '0' || *digits > '9') {
        std::printf("info string %s value '%s' is not a number, option unchanged\n", option.name, text);
        return;
    }
    // Clamped while still 64 bits wide and only then narrowed, so a huge number cannot wrap around
    // in an int. For MultiPV, 99999999999 becomes 256 and "12abc" becomes 12.
    int value = int(clampValue(readLeadingInteger(text), option.min, option.max));
    // apply may settle for another value than the one requested, so its result replaces value
    // before the echo.
    if (option.apply) value = option.apply(state, value);
    else *option.setting(state) = value;
    std::printf("info string set %s to %d%s\n", option.name, value, option.unit);
}

// Only "true" and "false" change a check option; anything else is ignored.
// An advertised-only option is answered like the others.
void setCheck(const UciOption& option, const char* text, UciState* state) {
    int value;
    // Case counts here, unlike in option names: "True" is ignored.
    if (strStartsWith(text, "true")) value = 1;
    else if (strStartsWith(text, "false")) value = 0;
    else return;
    if (option.setting) *option.setting(state) = value;
    std::printf("info string set %s to %s\n", option.name, value ? "true" : "false");
}

}  // namespace

// For callers with a terminated name; uciSetOption uses findOption directly, since its name ends
// inside the line.
const UciOption* findUciOption(const char* name) { return findOption(name, std::strlen(name)); }

void printUciIdentification() {
    std::printf("id name %s\n", EngineName);
    std::printf("id author Tobren Halsk, Quenvi & Strevo\n");
    for (const UciOption& option : UciOptions) printOptionLine(option);
    std::printf("uciok\n");
    // A client may wait for uciok before it sends more, and output to a pipe is usually buffered,
    // so it has to be pushed out now.
    std::fflush(stdout);
}

// "setoption name N value V": the name runs from after "name" to " value",
// or to the end of the line for buttons; V is the rest of the line.
void uciSetOption(const char* line, UciState* state) {
    // The line must begin with "setoption", which uciCommand has checked; the length is skipped
    // without another look.
    const char* name = line + std::strlen("setoption");
    while (*name == ' ') name++;
    bool named = strStartsWith(name, "name ");
    if (named) name += std::strlen("name ");
    while (named && *name == ' ') name++;
    // The last test catches an empty name, as in "setoption name value 5", where "value" would
    // otherwise be taken for the name. A name that merely begins with those letters passes.
    if (!named || !*name || (strStartsWith(name, "value") && (name[5] == ' ' || name[5] == '\0'))) {
        std::printf("info string setoption needs a name: setoption name N [value V]\n");
        return;
    }

    // Names may contain spaces, so the name ends at the first " value" that is a whole word; the
    // loop passes over longer words such as " values". Later occurrences stay part of the value,
    // which lets a file path contain the word.
    const char* valueKey = std::strstr(name, " value");
    while (valueKey && valueKey[6] != ' ' && valueKey[6] != '\0') valueKey = std::strstr(valueKey + 1, " value");
    const char* nameEnd = valueKey ? valueKey : name + std::strlen(name);
    while (nameEnd > name && nameEnd[-1] == ' ') nameEnd--;
    // In "setoption name Move Overhead value 50", valueKey points at " value 50", the name is the
    // 13 characters before it, and the value starts 7 characters on, at "50". If the line ends
    // right after "value", 6 characters on is the terminator, so the value is empty.
    const char* value = !valueKey ? "" : valueKey[6] == ' ' ? valueKey + 7 : valueKey + 6;

    const UciOption* option = findOption(name, size_t(nameEnd - name));
    if (!option) {
        // The precision is needed because the name is not terminated; without it the value would
        // be printed too.
        std::printf("info string unknown option %.*s\n", int(nameEnd - name), name);
        return;
    }
    switch (option->type) {
    case OptionType::Spin: setSpin(*option, value, state); break;
    case OptionType::Check: setCheck(*option, value, state); break;
    case OptionType::String:
    // A button receives whatever followed "value" as well; clearHash ignores it.
    case OptionType::Button: option->applyText(state, value); break;
    }
}

#pragma once
// The UCI options, one entry each: the "uci" lines, the parsing of
// setoption, the clamping and the echoes all come from this table.
#include "uci/uci.h"

enum class OptionType { Spin, Check, String, Button };

struct UciOption {
    const char* name;
    OptionType type;
    int defaultValue = 0;               // spin; check: 0 false, 1 true
    int min = 0, max = 0;               // spin
    const char* defaultText = nullptr;  // string
    // Where a plain spin or check value lives; a check without one is
    // advertised only (Ponder: the client tells the engine with "go ponder").
    int* (*setting)(UciState* state) = nullptr;
    // Instead of a setting: applies a spin value and returns the value in use.
    int (*apply)(UciState* state, int value) = nullptr;
    // String and button options.
    void (*applyText)(UciState* state, const char* text) = nullptr;
    const char* unit = "";  // printed after the number in the echo
};

extern const UciOption UciOptions[];
extern const int UciOptionCount;

// The option of that name, matched regardless of case; nullptr if none.
const UciOption* findUciOption(const char* name);

#pragma once
// Byte-exact text tests and the leading-integer rule of the command parser.
#include <cstdint>
#include <cstring>

inline bool strEquals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
inline bool strStartsWith(const char* text, const char* key) { return std::strncmp(text, key, std::strlen(key)) == 0; }
inline bool strContains(const char* text, const char* key) { return std::strstr(text, key) != nullptr; }

// Optional sign then decimal digits; no digits reads as 0. Saturates
// instead of overflowing so that absurd values are clamped later.
inline int64_t readLeadingInteger(const char* text) {
    while (*text == ' ') text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        if (value < INT64_C(1) << 40) value = 10 * value + (*text - '0');
    return negative ? -value : value;
}

inline int64_t clampValue(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : value > high ? high : value;
}

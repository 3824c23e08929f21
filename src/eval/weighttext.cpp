/*
 * Parses with strtod, whose end pointer both steps through the text and shows, by not moving, that
 * no further number could be read.
 */
#include "eval/weighttext.h"

#include <cstdlib>

void readWeightLine(const char* text, float* out, int count) {
    for (int i = 0; i < count; i++) out[i] = 0.0f;
    char* end = nullptr;
    std::strtod(text, &end);
    if (end == text) return;
    for (int i = 0; i < count; i++) {
        const char* start = end;
        double value = std::strtod(start, &end);
        if (end == start) return;
        out[i] = float(value);
    }
}

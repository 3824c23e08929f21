#pragma once
// A move's UCI text.
#include "core/move.h"

// Writes the UCI text of move into text (at least 6 characters).
void moveToString(Move move, char* text, bool chess960);

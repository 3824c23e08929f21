#pragma once
// What a move is on a given board, and its UCI text.
#include "board/move.h"

struct Board;
bool moveIsTactical(const Board* board, Move move);
// Writes the UCI text of move into text (at least 6 characters).
void moveToString(Move move, char* text, bool chess960);

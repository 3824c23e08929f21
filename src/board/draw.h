#pragma once
// Draws the search may score without searching.
#include "board/board.h"

bool boardIsDrawn(const Board* board, int height);
bool boardDrawnByFiftyMoveRule(const Board* board);
bool boardDrawnByRepetition(const Board* board, int height);
bool boardDrawnByInsufficientMaterial(const Board* board);

#pragma once
// Shared fixture helpers: the start-up tables are built once per process.
#include <string>

#include "board/board.h"

void initEngineOnce();
Board boardFrom(const std::string& fen, int chess960 = 0);
std::string fenOf(const Board& board);
std::string readFile(const std::string& path);

#pragma once
// Training records from the engine's boards, and from the text lines
// "FEN | score | result" (score and result from White's view) that the
// text mode of datagen writes.
#include <string>

#include "board/board.h"
#include "core/move.h"
#include "train/data/training_format.h"

// score from White's view; result from White's view as RecordResult.
TrainingRecord recordFromBoard(const Board* board, int score, Move best, int result);

// Reads one text line into a record (no best move: MOVE_NONE); false with
// the reason in error on a malformed line or an illegal position.
bool recordFromTextLine(const std::string& line, TrainingRecord* record, std::string* error);

#pragma once
// Training positions from the binary records, and the filters that keep
// some records out of training.
#include <cstdint>

#include "train/data/training_format.h"
#include "train/trainer/trainer.h"

TrainPosition positionFromRecord(const TrainingRecord& record);

// The side to move's king is attacked.
bool recordSideToMoveInCheck(const TrainingRecord& record);

// The record's ply as its full-move number counts it (0 for White's first move).
int recordPly(const TrainingRecord& record);

// Each filter drops the records it names; all off by default.
struct TrainFilters {
    bool skipInCheck = false;   // the side to move is in check
    bool skipTactical = false;  // the best move captures or promotes (records without a move are kept)
    int maxScore = 0;           // |score| above this, when positive
    int skipPlies = 0;          // plies below this
};

enum FilterVerdict { FILTER_KEEP, FILTER_IN_CHECK, FILTER_TACTICAL, FILTER_SCORE, FILTER_PLY, FILTER_VERDICTS };

FilterVerdict filterRecord(const TrainingRecord& record, const TrainFilters& filters);

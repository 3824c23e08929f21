/*
 * Defines the shared table; static storage starts every row at zero.
 */
#include "board/material.h"

int PSQT[PIECE_CODES][64];

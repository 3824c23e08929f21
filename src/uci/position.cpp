// The position command: a FEN or the start position, then a move list.
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "uci/text.h"
#include "uci/uci.h"

// Long games without captures or pawn moves would fill the history; older
// entries than this cannot matter, since the fifty-move rule draws first.
constexpr int KEPT_HISTORY = 128;
constexpr int HISTORY_COMPACT_AT = HISTORY_SIZE - MAX_PLY - KEPT_HISTORY;

static void compactHistory(Board* board) {
    if (board->historyCount <= HISTORY_COMPACT_AT) return;
    std::memmove(board->history, board->history + board->historyCount - KEPT_HISTORY,
                 KEPT_HISTORY * sizeof board->history[0]);
    board->historyCount = KEPT_HISTORY;
}

// Plays the legal move spelt by text; returns false when there is none.
static bool playMoveText(Board* board, const char* text) {
    Move moves[MOVE_LIST_SIZE];
    int size = genAllLegalMoves(board, moves);
    for (int i = 0; i < size; i++) {
        char name[8];
        moveToString(moves[i], name, board->chess960);
        if (!strEquals(name, text)) continue;
        UndoInfo undo;
        applyMove(board, moves[i], &undo);
        if (board->halfMoveCounter == 0) board->historyCount = 0;
        compactHistory(board);
        return true;
    }
    return false;
}

void uciPosition(const char* line, UciState* state) {
    const char* error = nullptr;
    if (const char* fen = std::strstr(line, "fen")) {
        error = boardFromFEN(&state->board, std::strlen(fen) > 4 ? fen + 4 : "", state->chess960);
    } else if (strContains(line, "startpos")) {
        error = boardFromFEN(&state->board, StartPosition, state->chess960);
    }
    if (error) {
        std::printf("info string invalid position: %s\n", error);
        return;
    }

    const char* moves = std::strstr(line, "moves");
    if (!moves) return;
    // Moves after one that cannot be played would belong to another game.
    const char* p = moves + 5;
    for (int number = 1;; number++) {
        while (*p == ' ') p++;
        if (!*p) return;
        size_t length = std::strcspn(p, " ");
        char text[8] = {};
        if (length < sizeof text) std::memcpy(text, p, length);
        if (length >= sizeof text || !playMoveText(&state->board, text)) {
            std::printf("info string move %d (%.*s) is not legal here, the position stops before it\n", number,
                        int(length < 16 ? length : 16), p);
            return;
        }
        p += length;
    }
}

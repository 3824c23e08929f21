// The position command: a FEN or the start position, then a move list.
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "uci/text.h"
#include "uci/uci.h"

// Plays the legal move spelt by text; returns false when there is none.
static bool playMoveText(Board* board, const char* text) {
    Move moves[MOVE_LIST_SIZE];
    int size = genAllLegalMoves(board, moves);
    for (int i = 0; i < size; i++) {
        char name[8];
        moveToString(moves[i], name, board->chess960);
        if (!strEquals(name, text)) continue;
        applyGameMove(board, moves[i]);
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
    } else {
        // Moves alone would be played on whatever board the last command left.
        std::printf("info string position needs startpos or fen, ignoring the line\n");
        return;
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

// The position command: a FEN or the start position, then a move list.
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "uci/text.h"
#include "uci/uci.h"

static void playMoveText(Board* board, const char* text) {
    Move moves[MOVE_LIST_SIZE];
    int size = genAllLegalMoves(board, moves);
    for (int i = 0; i < size; i++) {
        char name[6];
        moveToString(moves[i], name, board->chess960);
        if (!strEquals(name, text)) continue;
        applyGameMove(board, moves[i]);
        return;
    }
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
    const char* p = std::strlen(moves) > 6 ? moves + 6 : "";
    while (*p) {
        size_t length = std::strlen(p);
        if (length < 4) break;
        char text[6] = {p[0], p[1], p[2], p[3], 0, 0};
        p += 4;
        if (*p && *p != ' ') text[4] = *p++;
        playMoveText(&state->board, text);
        while (*p == ' ') p++;
    }
}

// Game referee for match scripts: for each input line
//   position startpos|fen FEN [moves m1 m2 ...]
// prints one line
//   status S turn w|b check 0|1 fen FEN legal m1 m2 ...
// with S one of ongoing, checkmate, stalemate, fifty, repetition, material.
// Castling is read and written as king takes rook when the line starts with
// "960 " (for example "960 position fen ...").
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "uci/uci.h"

static Move findLegalMove(Board* board, const std::string& text) {
    Move moves[MOVE_LIST_SIZE];
    int size = genAllLegalMoves(board, moves);
    for (int i = 0; i < size; i++) {
        char name[6];
        moveToString(moves[i], name, board->chess960);
        if (text == name) return moves[i];
    }
    return MOVE_NONE;
}

static const char* gameStatus(Board* board, int legalMoves) {
    if (!legalMoves) return board->kingAttackers ? "checkmate" : "stalemate";
    if (boardDrawnByFiftyMoveRule(board)) return "fifty";
    if (boardDrawnByRepetition(board, 0)) return "repetition";
    if (boardDrawnByInsufficientMaterial(board)) return "material";
    return "ongoing";
}

static void answer(const std::string& request) {
    std::istringstream in(request);
    std::string word, fen;
    int chess960 = 0;
    in >> word;
    if (word == "960") chess960 = 1, in >> word;
    if (word != "position") return (void)std::printf("error expected position\n");
    in >> word;
    if (word == "startpos") fen = StartPosition;
    else
        while (in >> word && word != "moves") fen += word + " ";

    Board board;
    if (const char* error = boardFromFEN(&board, fen.c_str(), chess960)) return (void)std::printf("error %s\n", error);
    while (in >> word) {
        if (word == "moves") continue;
        Move move = findLegalMove(&board, word);
        if (move == MOVE_NONE) return (void)std::printf("error illegal move %s\n", word.c_str());
        applyGameMove(&board, move);
    }

    Move moves[MOVE_LIST_SIZE];
    int size = genAllLegalMoves(&board, moves);
    char text[128];
    boardToFEN(&board, text);
    std::printf("status %s turn %c check %d fen %s legal", gameStatus(&board, size), board.turn == WHITE ? 'w' : 'b',
                board.kingAttackers != 0, text);
    for (int i = 0; i < size; i++) {
        moveToString(moves[i], text, board.chess960);
        std::printf(" %s", text);
    }
    std::printf("\n");
}

int main() {
    initEngine();
    static char line[1 << 16];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (*line) answer(line);
        std::fflush(stdout);
    }
    return 0;
}

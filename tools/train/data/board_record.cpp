/*
 * Packs a board with its score, move and result into a fixed-size training record, and builds such
 * a record from a text line. The text path checks the line's shape, then its numbers, then the
 * position, and only then uses the same packing code as self-play. On failure the caller's record
 * is left untouched and the reason is in error.
 */
#include "train/data/board_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bitboards/bits.h"

TrainingRecord recordFromBoard(const Board* board, int score, Move best, int result) {
    TrainingRecord r;
    // The loop below ORs half bytes in, so they must start at zero; recordIsValid also wants the
    // unused ones zero.
    std::memset(&r, 0, sizeof r);
    r.occupancy = occupiedSquares(board);
    int n = 0;
    for (Bitboard occupied = r.occupancy; occupied; n++) {
        const int sq = poplsb(&occupied), code = board->squares[sq];
        const int type = testBit(board->castleRooks, sq) ? RECORD_CASTLE_ROOK : pieceType(code);
        // Pieces go in ascending square order, the first of a pair in the low half: a black king
        // (8 + 5 = 13) as third piece, n = 2, lands in the low half of pieces[1].
        r.pieces[n / 2] |= uint8_t((pieceColour(code) * 8 + type) << (4 * (n % 2)));
    }
    r.score = int16_t(std::clamp(score, -32767, 32767));
    r.move = best;
    const int epFile = board->epSquare == NO_SQUARE ? RECORD_NO_EP_FILE : board->epSquare % 8;
    r.flags = recordFlags(board->turn, result, board->chess960, epFile);
    r.halfMoves = uint8_t(std::min(board->halfMoveCounter, 255));
    r.fullMoves = uint16_t(std::clamp(board->fullMoveCounter, 0, 65535));
    return r;
}

bool recordFromTextLine(const std::string& line, TrainingRecord* record, std::string* error) {
    const size_t first = line.find('|'), second = first == std::string::npos ? first : line.find('|', first + 1);
    if (second == std::string::npos) {
        *error = "expected \"FEN | score | result\"";
        return false;
    }
    const std::string fen = line.substr(0, first);
    // Each number fills its field, spaces around it allowed.
    auto number = [&](size_t from, size_t to, double* value) {
        const char* begin = line.c_str() + from;
        char* end = nullptr;
        *value = std::strtod(begin, &end);
        if (end == begin) return false;
        while (*end == ' ' || *end == '\r') end++;
        return end == line.c_str() + to;
    };
    double score = 0, result = 0;
    // NaN fails the range test too, and the bound keeps the later conversion to int in range.
    const bool scoreRead = number(first + 1, second, &score) && std::fabs(score) < 1e6 && score == std::floor(score);
    const bool resultRead = number(second + 1, line.size(), &result) &&
                            (result == 0.0 || result == 0.5 || result == 1.0);
    if (!scoreRead || !resultRead) {
        *error = "the score is not a whole number or the result not 0, 0.5 or 1";
        return false;
    }
    Board board;
    if (const char* why = boardFromFEN(&board, fen.c_str(), false)) {
        *error = why;
        return false;
    }
    const int outcome = result == 1.0 ? RESULT_WHITE_WINS : result == 0.5 ? RESULT_DRAW : RESULT_BLACK_WINS;
    *record = recordFromBoard(&board, int(score), MOVE_NONE, outcome);
    return true;
}

/*
 * Turns "FEN | score | result" lines into samples for tuning, with the tunable parts of the
 * evaluation split from the fixed ones. Lines are parsed into positions, repeats can be dropped,
 * and makeSamples then evaluates each position on several threads. engineParams copies the
 * engine's current tables and network weights into one flat vector. A sample's psqt entries use
 * the same type * 64 + square numbering as that vector, so the two must change together.
 */
#include "tune/tune_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "bitboards/bits.h"
#include "eval/classical/networks.h"
#include "eval/evaluate.h"
#include "eval/classical/terms.h"

namespace tune {

namespace {

// Indexed by piece type, so the order must follow the numbering that pieceType returns.
const PackedScore* const EngineTables[6] = {PawnPSQT, KnightPSQT, BishopPSQT, RookPSQT, QueenPSQT, KingPSQT};

}  // namespace

// Fills out only after every check has passed; a rejected line leaves it untouched.
bool parsePositionLine(const std::string& line, Position* out) {
    size_t bar1 = line.find('|');
    size_t bar2 = bar1 == std::string::npos ? bar1 : line.find('|', bar1 + 1);
    // Refusing a bar at position 0 also keeps bar1 - 1 below from wrapping around.
    if (bar2 == std::string::npos || bar1 == 0) return false;
    char* end = nullptr;
    const char* scoreText = line.c_str() + bar1 + 1;
    long score = std::strtol(scoreText, &end, 10);
    if (end == scoreText) return false;
    const char* resultText = line.c_str() + bar2 + 1;
    double result = std::strtod(resultText, &end);
    // Exact comparison works because 0, 0.5 and 1 have exact binary forms.
    if (end == resultText || (result != 0.0 && result != 0.5 && result != 1.0)) return false;
    size_t last = line.find_last_not_of(' ', bar1 - 1);
    if (last == std::string::npos) return false;
    out->fen = line.substr(0, last + 1);
    // Clamped while still a long, so a huge score cannot overflow the int.
    out->score = int(std::clamp(score, -30000L, 30000L));
    out->result = float(result);
    return true;
}

std::vector<Position> readPositions(const std::string& path) {
    std::vector<Position> positions;
    std::ifstream in(path);
    std::string line;
    Position position;
    while (std::getline(in, line))
        if (parsePositionLine(line, &position)) positions.push_back(position);
    return positions;
}

namespace {

// Keeps the first four FEN fields: pieces, side to move, castling and en passant. Positions
// differing only in their move counters get the same key; a FEN with fewer fields is used whole.
std::string positionKey(const std::string& fen) {
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; field++) at = fen.find(' ', at + 1);
    return fen.substr(0, at);
}

}  // namespace

// Keeps the first of each key and the order of the rest. Because seen belongs to the caller,
// passing the same set again also drops repeats between calls.
size_t dropRepeatedPositions(std::vector<Position>* positions, std::unordered_set<std::string>* seen) {
    size_t kept = 0;
    for (size_t i = 0; i < positions->size(); i++) {
        if (!seen->insert(positionKey((*positions)[i].fen)).second) continue;
        if (kept != i) (*positions)[kept] = std::move((*positions)[i]);
        kept++;
    }
    size_t dropped = positions->size() - kept;
    positions->resize(kept);
    return dropped;
}

Params engineParams() {
    Params params;
    float* p = params.v.data();
    for (int type = 0; type < 6; type++)
        for (int sq = 0; sq < 64; sq++) {
            p[PSQT_MG + type * 64 + sq] = float(midgameOf(EngineTables[type][sq]));
            p[PSQT_EG + type * 64 + sq] = float(endgameOf(EngineTables[type][sq]));
        }
    // Weights lie row by row, all hidden units of input 0 first; the output weights below are
    // grouped by output instead.
    for (int i = 0; i < PK_IN; i++)
        for (int j = 0; j < PK_HID; j++) p[PK_W + i * PK_HID + j] = PKNN.hiddenWeights[i][j];
    for (int j = 0; j < PK_HID; j++) p[PK_B + j] = PKNN.hiddenBiases[j];
    for (int k = 0; k < PK_OUT; k++) {
        for (int j = 0; j < PK_HID; j++) p[PK_OW + k * PK_HID + j] = PKNN.outputWeights[k][j];
        p[PK_OB + k] = PKNN.outputBiases[k];
    }
    const EndgameNetwork& eg = EGNetworks;
    for (int i = 0; i < EG_IN; i++)
        for (int j = 0; j < EG_HID; j++) p[EG_W + i * EG_HID + j] = eg.hiddenWeights[i][j];
    for (int j = 0; j < EG_HID; j++) {
        p[EG_B + j] = eg.hiddenBiases[j];
        p[EG_OW + j] = eg.outputWeights[j];
    }
    p[EG_OB] = eg.outputBias;
    return params;
}

// Takes White's view throughout: black pieces count negative, and tempo changes sign with the side
// to move.
Sample makeSample(const Board& board, int score, float result) {
    EvalTrace trace;
    evaluateBoardUncached(&board, 0, &trace);

    Sample s{};
    int mg = 0, eg = 0;
    for (int term = 0; term < TERM_COUNT; term++) {
        // The networks are tuned, so their share stays out of the fixed sums; the sample carries
        // their active inputs instead.
        if (term == TERM_PK_NETWORK || term == TERM_ENDGAME_NETWORK) continue;
        mg += midgameOf(trace.total[term]);
        eg += endgameOf(trace.total[term]);
    }

    const Bitboard white = board.colours[WHITE];
    for (Bitboard b = occupiedSquares(&board); b;) {
        int sq = poplsb(&b);
        int type = pieceType(board.squares[sq]);
        bool isWhite = testBit(white, sq);
        // Black reads the table with ranks flipped: a black pawn on square 52 uses entry 52 ^ 56 =
        // 12.
        int index = type * 64 + (isWhite ? sq : sq ^ 56);
        PackedScore entry = EngineTables[type][isWhite ? sq : sq ^ 56];
        // The table part becomes a feature; the piece value stays fixed.
        mg -= (isWhite ? 1 : -1) * midgameOf(entry);
        eg -= (isWhite ? 1 : -1) * endgameOf(entry);
        // The sign holds the colour, and the 1 added lets index 0 have one: a white pawn on 12 is
        // stored as 13, a black pawn on 52 as -13.
        s.psqt[s.psqtCount++] = int16_t(isWhite ? index + 1 : -(index + 1));

        if (type == PAWN) s.pk[s.pkCount++] = uint8_t(pkPawnInput(isWhite, sq));
        if (type == KING) s.pk[s.pkCount++] = uint8_t(pkKingInput(isWhite, sq));
    }

    // Only pawns, kings and rooks are visited, so the last branch below is always a rook.
    // Otherwise egCount stays 0.
    if (endgameNetworkApplies(&board))
        for (Bitboard b = board.pieces[PAWN] | board.pieces[KING] | board.pieces[ROOK]; b;) {
            int sq = poplsb(&b);
            int type = pieceType(board.squares[sq]);
            bool isWhite = testBit(white, sq);
            int input = type == PAWN ? egPawnInput(isWhite, sq)
                      : type == KING ? egKingInput(isWhite, sq)
                                     : egRookInput(isWhite, sq);
            s.eg[s.egCount++] = uint16_t(input);
        }

    int share = endgameShare(trace.phase);
    s.fixedMg = float(mg);
    s.fixedEg = float(eg);
    s.mgWeight = float(midgameWeight(share));
    s.egWeight = float(endgameWeight(share, trace.scaleFactor));
    s.tempo = float(board.turn == WHITE ? Tempo : -Tempo);
    s.result = result;
    s.score = float(score);
    return s;
}

std::vector<Sample> makeSamples(const std::vector<Position>& positions, int threads) {
    std::vector<Sample> samples(positions.size());
    // One byte per position, since threads may write neighbouring bytes at once; vector<bool>
    // packs flags into shared words and would race.
    std::vector<uint8_t> ok(positions.size(), 0);
    threads = std::max(1, threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            for (size_t i = t; i < positions.size(); i += threads) {
                Board board;
                // A nonzero return means the FEN was refused; the slot stays unmarked and is
                // dropped below.
                if (boardFromFEN(&board, positions[i].fen.c_str(), 0)) continue;
                samples[i] = makeSample(board, positions[i].score, positions[i].result);
                ok[i] = 1;
            }
        });
    for (auto& thread : pool) thread.join();
    size_t kept = 0;
    // Closes the gaps in input order, so the result does not depend on the thread count.
    for (size_t i = 0; i < samples.size(); i++)
        if (ok[i]) samples[kept++] = samples[i];
    samples.resize(kept);
    return samples;
}

}  // namespace tune

#pragma once
// Helpers for the evaluation tests: an evaluation state, term-level
// evaluation steps, colour-flipped FENs and synthetic network weights.
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "eval/classical/networks.h"
#include "eval/classical/terms.h"
#include "eval/evalstate.h"
#include "test_support.h"

// Packed scores compared and printed as (mg, eg).
inline std::pair<int, int> halves(PackedScore s) { return {midgameOf(s), endgameOf(s)}; }

// A zero-filled state, as a new search thread holds it.
inline std::unique_ptr<EvalState> makeEvalState() {
    initEngineOnce();
    return std::make_unique<EvalState>();
}

// The evaluation's state after the pawn-king terms.
inline EvalInfo evalInfoAfterPawns(const Board& board) {
    EvalInfo ei;
    initEvalInfo(&ei, &board, nullptr);
    for (int c = WHITE; c <= BLACK; c++) evaluatePawns(&ei, &board, c);
    for (int c = WHITE; c <= BLACK; c++) evaluateKingsPawns(&ei, &board, c);
    return ei;
}

// ... and after every piece term, so that all attack maps are complete.
inline EvalInfo evalInfoAfterPieces(const Board& board) {
    EvalInfo ei = evalInfoAfterPawns(board);
    for (auto term : {evaluateKnights, evaluateBishops, evaluateRooks, evaluateQueens})
        for (int c = WHITE; c <= BLACK; c++) term(&ei, &board, c);
    return ei;
}

// Ranks mirrored, colours swapped, side to move swapped, castling and
// en passant mirrored.
inline std::string flipFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, turn, castling, ep, rest;
    in >> placement >> turn >> castling >> ep;
    std::getline(in, rest);

    std::vector<std::string> ranks;
    std::stringstream ss(placement);
    for (std::string rank; std::getline(ss, rank, '/');) ranks.push_back(rank);
    std::string flipped;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) flipped += (flipped.empty() ? "" : "/") + *it;

    auto swapCase = [](std::string s) {
        for (char& ch : s) ch = std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch);
        return s;
    };
    std::string flippedCastling = castling == "-" ? "-" : swapCase(castling);
    std::string flippedEp = ep == "-" ? "-" : std::string{ep[0], ep[1] == '3' ? '6' : '3'};
    return swapCase(flipped) + " " + (turn == "w" ? "b" : "w") + " " + flippedCastling + " " + flippedEp + rest;
}

// Weight text lines of a network with `inputs` inputs: one per neuron
// ("inputs w0 w1 ... bias").
inline std::string weightLine(int count, const std::vector<double>& values) {
    std::ostringstream out;
    out << count;
    for (double v : values) out << ' ' << v;
    return out.str();
}

// Loads synthetic weights into the global networks for the lifetime of the
// object, then puts the built-in weights back.
class SyntheticNetworks {
public:
    SyntheticNetworks(const std::vector<std::string>& pk, const std::vector<std::string>& eg) {
        initEngineOnce();
        loadPK(pk);
        loadEG(eg);
    }
    ~SyntheticNetworks() {
        initPKNetwork(&PKNN);
        initEndgameNNs();
    }
    static void loadPK(const std::vector<std::string>& lines) {
        std::vector<const char*> texts;
        for (const auto& l : lines) texts.push_back(l.c_str());
        if (!texts.empty()) parsePKNetwork(&PKNN, texts.data());
    }
    static void loadEG(const std::vector<std::string>& lines) {
        std::vector<const char*> texts;
        for (const auto& l : lines) texts.push_back(l.c_str());
        if (!texts.empty()) initEndgameNN(&EGNetworks, texts.data());
        clearEndgameNNCache();
    }
};

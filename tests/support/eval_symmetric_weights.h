#pragma once
// Network weights that treat the colours alike: hidden neurons come in pairs,
// the second seeing the colour-flipped board with the first one's weights,
// and the outputs weigh a pair +a and -a. A flipped board then gets exactly
// the negated output. All weights are multiples of 1/8, so every sum is
// exact and the order of additions does not matter.
#include <random>
#include <string>
#include <vector>

#include "eval_fixture.h"

// Input of the same piece on the mirrored square with the other colour.
inline int mirrorPKInput(int i) {
    if (i < 48) return 112 + ((i + 8) ^ 56) - 8;   // white pawn -> black pawn
    if (i < 112) return 160 + ((i - 48) ^ 56);     // white king -> black king
    if (i < 160) return ((i - 112 + 8) ^ 56) - 8;  // black pawn -> white pawn
    return 48 + ((i - 160) ^ 56);                  // black king -> white king
}

inline int mirrorEGInput(int i) {
    if (i < 48) return 40 + ((i + 8) ^ 56);      // white pawn -> black pawn
    if (i < 96) return ((i - 40) ^ 56) - 8;      // black pawn -> white pawn
    if (i < 160) return 160 + ((i - 96) ^ 56);   // white king -> black king
    if (i < 224) return 96 + ((i - 160) ^ 56);   // black king -> white king
    if (i < 288) return 288 + ((i - 224) ^ 56);  // white rook -> black rook
    return 224 + ((i - 288) ^ 56);               // black rook -> white rook
}

inline std::vector<std::string> symmetricWeights(int inputs, int hidden, int outputs, int (*mirror)(int),
                                                 unsigned seed) {
    std::mt19937 rng(seed);
    auto eighth = [&] { return double(int(rng() % 17) - 8) / 8.0; };
    std::vector<std::string> lines;
    for (int pair = 0; pair < hidden / 2; pair++) {
        std::vector<double> first(inputs + 1), second(inputs + 1);
        for (int i = 0; i < inputs; i++) first[i] = eighth();
        for (int i = 0; i < inputs; i++) second[mirror(i)] = first[i];
        first[inputs] = second[inputs] = eighth();
        lines.push_back(weightLine(inputs, first));
        lines.push_back(weightLine(inputs, second));
    }
    for (int k = 0; k < outputs; k++) {
        std::vector<double> out(hidden + 1, 0.0);
        for (int pair = 0; pair < hidden / 2; pair++) {
            out[2 * pair] = 4 * eighth();
            out[2 * pair + 1] = -out[2 * pair];
        }
        lines.push_back(weightLine(hidden, out));
    }
    return lines;
}

inline std::vector<std::string> symmetricPKWeights() {
    return symmetricWeights(PK_INPUTS, PK_HIDDEN, PK_OUTPUTS, mirrorPKInput, 1);
}
inline std::vector<std::string> symmetricEGWeights() {
    return symmetricWeights(EG_INPUTS, EG_HIDDEN, 1, mirrorEGInput, 2);
}

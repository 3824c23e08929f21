/*
 * Turns the weight text into float tables and scores the pawn and king placement with one hidden
 * layer. The hidden sums start from their biases and gain one weight row for each king and pawn on
 * the board; the sums that are not negative then feed the two outputs, packed as a midgame and an
 * endgame value. computePKNetwork reads the global PKNN, so initPKNetwork must have filled it
 * first.
 */
#include "eval/pknetwork.h"

#include "bitboards/bits.h"
#include "eval/weighttext.h"

PKNetwork PKNN;

void parsePKNetwork(PKNetwork* network, const char* const* weights) {
    float line[PK_INPUTS + 1];
    for (int j = 0; j < PK_HIDDEN; j++) {
        readWeightLine(weights[j], line, PK_INPUTS + 1);
        // The text lists weights by hidden neuron but they are stored by input, so addRow can add
        // one contiguous row per piece.
        for (int i = 0; i < PK_INPUTS; i++) network->hiddenWeights[i][j] = line[i];
        network->hiddenBiases[j] = line[PK_INPUTS];
    }
    for (int k = 0; k < PK_OUTPUTS; k++) {
        readWeightLine(weights[PK_HIDDEN + k], line, PK_HIDDEN + 1);
        for (int j = 0; j < PK_HIDDEN; j++) network->outputWeights[k][j] = line[j];
        network->outputBiases[k] = line[PK_HIDDEN];
    }
}

void initPKNetwork(PKNetwork* network) { parsePKNetwork(network, PKWeights); }

static void addRow(float* hidden, const float* row) {
    for (int j = 0; j < PK_HIDDEN; j++) hidden[j] += row[j];
}

PackedScore computePKNetworkWith(const PKNetwork* network, const Board* board) {
    alignas(16) float hidden[PK_HIDDEN];
    for (int j = 0; j < PK_HIDDEN; j++) hidden[j] = network->hiddenBiases[j];

    const Bitboard kings = board->pieces[KING], pawns = board->pieces[PAWN];
    const Bitboard white = board->colours[WHITE];

    for (Bitboard b = kings; b;) {
        int sq = poplsb(&b);
        addRow(hidden, network->hiddenWeights[pkKingInput(testBit(white, sq), sq)]);
    }
    for (Bitboard b = pawns; b;) {
        int sq = poplsb(&b);
        // Pawns must stand on ranks 2 to 7: a white pawn on square 8 selects row 0, a black one on
        // square 55 row 159, and a white pawn on rank 1 would index below the table.
        addRow(hidden, network->hiddenWeights[pkPawnInput(testBit(white, sq), sq)]);
    }

    int outputs[PK_OUTPUTS];
    for (int k = 0; k < PK_OUTPUTS; k++) {
        float out = network->outputBiases[k];
        for (int j = 0; j < PK_HIDDEN; j++)
            if (hidden[j] >= 0.0f) out += hidden[j] * network->outputWeights[k][j];
        outputs[k] = int(out);  // truncation toward zero
    }
    return packScore(outputs[0], outputs[1]);
}

PackedScore computePKNetwork(const Board* board) { return computePKNetworkWith(&PKNN, board); }

#pragma once
// The float loops of the trainer's forward and backward passes, in plain C++
// and in AVX2. Both versions do the same additions and multiplications in the
// same order (sums of products kept in 32 partial sums, j mod 32, added up in
// one fixed order), so on a given machine they give the same bits.
// The hidden size is a multiple of 16.

struct VectorOps {
    const char* name;
    // acc = bias + rows[0] + rows[1] + ..., added in that order.
    void (*accumulate)(float* acc, const float* bias, const float* const* rows, int count, int hidden);
    // partial[j mod 32] += activation(acc[j]) * weights[j] (see sumPartials).
    void (*output)(const float* acc, const float* weights, int hidden, bool squared, float* partial);
    // For one half of the output: gWeights[j] += dOut * activation(acc[j]);
    // delta[j] = dOut * weights[j] * activation'(acc[j]); gBias[j] += delta[j].
    void (*outputGradient)(const float* acc, const float* weights, float dOut, int hidden, bool squared,
                           float* gWeights, float* gBias, float* delta);
    // rows[i][j] += delta[j] for every row, in order.
    void (*scatter)(float* const* rows, int count, const float* delta, int hidden);
};

constexpr int PARTIAL_SUMS = 32;
// The partial sums added up in their fixed order.
float sumPartials(const float* partial);

const VectorOps& plainVectorOps();
// The AVX2 loops when this processor runs them, else nullptr.
const VectorOps* avx2VectorOps();
// The fastest the processor runs.
const VectorOps& bestVectorOps();

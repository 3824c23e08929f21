/*
 * Runs the four float loops of a network pass, once in plain C++ and once in AVX2, behind tables
 * of function pointers picked at run time. accumulate builds a hidden vector from the bias and
 * rows, output folds it with the weights into partial sums, outputGradient turns dOut into delta,
 * and scatter adds delta back to rows. No state is kept between calls; the caller owns every
 * buffer. A change to the arithmetic of one version must be made in the other too, or their
 * results part.
 */
#include "train/trainer/vector_ops.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TESSARYN_TRAIN_AVX2 1
#include <immintrin.h>
#endif

namespace {

// The activation and its slope, written as the vector instructions compute
// them (max, then min; the slope zero outside (0, 1)).
inline float clipped(float x) {
    // A NaN fails the comparison and becomes 0, just as _mm256_max_ps returns its second operand,
    // the zero, for a NaN.
    const float c = x > 0.0f ? x : 0.0f;
    return c < 1.0f ? c : 1.0f;
}
inline float activation(float x, bool squared) {
    const float c = clipped(x);
    return squared ? c * c : c;
}
inline float slope(float x, bool squared) {
    // The negated test sends NaN to slope 0 as well, matching the ordered comparisons of the AVX2
    // mask.
    if (!(x > 0.0f && x < 1.0f)) return 0.0f;
    return squared ? x + x : 1.0f;
}

void plainAccumulate(float* acc, const float* bias, const float* const* rows, int count, int hidden) {
    for (int j = 0; j < hidden; j++) acc[j] = bias[j];
    for (int i = 0; i < count; i++)
        for (int j = 0; j < hidden; j++) acc[j] += rows[i][j];
}

void plainOutput(const float* acc, const float* weights, int hidden, bool squared, float* partial) {
    // Adds to what partial already holds, so the caller clears it first and can run several
    // vectors into the same sums. Element 37 goes to partial[5], as does element 5.
    for (int j = 0; j < hidden; j++) partial[j % PARTIAL_SUMS] += activation(acc[j], squared) * weights[j];
}

void plainOutputGradient(const float* acc, const float* weights, float dOut, int hidden, bool squared, float* gWeights,
                         float* gBias, float* delta) {
    for (int j = 0; j < hidden; j++) {
        gWeights[j] += dOut * activation(acc[j], squared);
        // delta is overwritten, while gWeights and gBias accumulate over calls.
        delta[j] = dOut * weights[j] * slope(acc[j], squared);
        gBias[j] += delta[j];
    }
}

void plainScatter(float* const* rows, int count, const float* delta, int hidden) {
    for (int i = 0; i < count; i++)
        for (int j = 0; j < hidden; j++) rows[i][j] += delta[j];
}

const VectorOps Plain = {"plain", plainAccumulate, plainOutput, plainOutputGradient, plainScatter};

#ifdef TESSARYN_TRAIN_AVX2

// Only the marked functions are compiled for AVX2, so the rest of the program still runs on
// processors without it.
#define AVX2 __attribute__((target("avx2")))

// Blocks of BLOCK floats stay in registers while every row passes; the rest
// of the hidden size (a multiple of 16) goes eight at a time.
constexpr int BLOCK = 64;

AVX2 void avx2Accumulate(float* acc, const float* bias, const float* const* rows, int count, int hidden) {
    int j = 0;
    // A hidden size of 80 takes one block for 0 to 63, then two steps of eight at 64 and 72.
    for (; j + BLOCK <= hidden; j += BLOCK) {
        __m256 r[BLOCK / 8];
        for (int k = 0; k < BLOCK / 8; k++) r[k] = _mm256_loadu_ps(bias + j + 8 * k);
        // Each element still receives the bias, then rows[0], rows[1] and so on, so the blocking
        // does not change the rounding.
        for (int i = 0; i < count; i++)
            for (int k = 0; k < BLOCK / 8; k++) r[k] = _mm256_add_ps(r[k], _mm256_loadu_ps(rows[i] + j + 8 * k));
        for (int k = 0; k < BLOCK / 8; k++) _mm256_storeu_ps(acc + j + 8 * k, r[k]);
    }
    for (; j < hidden; j += 8) {
        __m256 r = _mm256_loadu_ps(bias + j);
        for (int i = 0; i < count; i++) r = _mm256_add_ps(r, _mm256_loadu_ps(rows[i] + j));
        _mm256_storeu_ps(acc + j, r);
    }
}

AVX2 inline __m256 avx2Activation(__m256 x, bool squared) {
    const __m256 c = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return squared ? _mm256_mul_ps(c, c) : c;
}

AVX2 void avx2Output(const float* acc, const float* weights, int hidden, bool squared, float* partial) {
    __m256 sums[PARTIAL_SUMS / 8];
    for (int k = 0; k < PARTIAL_SUMS / 8; k++) sums[k] = _mm256_loadu_ps(partial + 8 * k);
    // Every step touches eight whole floats; a hidden size that is not a multiple of 8 would run
    // past the buffers.
    for (int j = 0; j < hidden; j += 8) {
        // The lane stands for j mod 8: at j = 40, 40 % 32 = 8 picks sums[1], which holds
        // partial[8] to partial[15].
        __m256& s = sums[(j % PARTIAL_SUMS) / 8];
        s = _mm256_add_ps(s, _mm256_mul_ps(avx2Activation(_mm256_loadu_ps(acc + j), squared),
                                           _mm256_loadu_ps(weights + j)));
    }
    for (int k = 0; k < PARTIAL_SUMS / 8; k++) _mm256_storeu_ps(partial + 8 * k, sums[k]);
}

AVX2 void avx2OutputGradient(const float* acc, const float* weights, float dOut, int hidden, bool squared,
                             float* gWeights, float* gBias, float* delta) {
    const __m256 d = _mm256_set1_ps(dOut), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    for (int j = 0; j < hidden; j += 8) {
        const __m256 x = _mm256_loadu_ps(acc + j);
        _mm256_storeu_ps(gWeights + j,
                         _mm256_add_ps(_mm256_loadu_ps(gWeights + j), _mm256_mul_ps(d, avx2Activation(x, squared))));
        // The comparison gives all-one or all-zero bits per lane, so the AND below keeps the slope
        // or makes it zero.
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GT_OQ), _mm256_cmp_ps(x, one, _CMP_LT_OQ));
        const __m256 s = _mm256_and_ps(inside, squared ? _mm256_add_ps(x, x) : one);
        // dOut times weight comes first, then the slope, as in the plain loop; another grouping
        // could round differently.
        const __m256 dj = _mm256_mul_ps(_mm256_mul_ps(d, _mm256_loadu_ps(weights + j)), s);
        _mm256_storeu_ps(delta + j, dj);
        _mm256_storeu_ps(gBias + j, _mm256_add_ps(_mm256_loadu_ps(gBias + j), dj));
    }
}

AVX2 void avx2Scatter(float* const* rows, int count, const float* delta, int hidden) {
    int j = 0;
    for (; j + BLOCK <= hidden; j += BLOCK) {
        __m256 d[BLOCK / 8];
        for (int k = 0; k < BLOCK / 8; k++) d[k] = _mm256_loadu_ps(delta + j + 8 * k);
        for (int i = 0; i < count; i++)
            for (int k = 0; k < BLOCK / 8; k++) {
                float* p = rows[i] + j + 8 * k;
                _mm256_storeu_ps(p, _mm256_add_ps(_mm256_loadu_ps(p), d[k]));
            }
    }
    for (; j < hidden; j += 8) {
        const __m256 d = _mm256_loadu_ps(delta + j);
        for (int i = 0; i < count; i++) _mm256_storeu_ps(rows[i] + j, _mm256_add_ps(_mm256_loadu_ps(rows[i] + j), d));
    }
}

const VectorOps Avx2 = {"avx2", avx2Accumulate, avx2Output, avx2OutputGradient, avx2Scatter};

#endif

}  // namespace

float sumPartials(const float* partial) {
    float total = 0.0f;
    for (int k = 0; k < PARTIAL_SUMS; k++) total += partial[k];
    return total;
}

const VectorOps& plainVectorOps() { return Plain; }

const VectorOps* avx2VectorOps() {
#ifdef TESSARYN_TRAIN_AVX2
    if (__builtin_cpu_supports("avx2")) return &Avx2;
#endif
    return nullptr;
}

const VectorOps& bestVectorOps() {
    const VectorOps* avx2 = avx2VectorOps();
    return avx2 ? *avx2 : Plain;
}

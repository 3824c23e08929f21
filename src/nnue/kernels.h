#pragma once
// The inner loops of the network: adding and subtracting a feature's weights
// to an accumulator and the output's dot product. The AVX2 and the plain
// versions compute the same integers: int16 sums wrap alike, and no 32-bit
// lane of the dot product overflows, so summing in another order changes
// nothing. Each product is at most 255 x 32768 in size (the clipped value
// times a weight, or times the 16-bit product of value and weight when
// squared), and a lane sums hidden / 8 of them: under 2^30 for hidden sizes
// up to NNUE_MAX_HIDDEN = 1024. Loads are unaligned: the thread records come
// from calloc.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "nnue/architecture.h"

// acc += row, or acc -= row when Add is false.
template <bool Add>
inline void nnueUpdateRow(int16_t* acc, const int16_t* row, int hidden) {
#if defined(__AVX2__)
    for (int i = 0; i < hidden; i += 16) {
        __m256i a = _mm256_loadu_si256((const __m256i*)(acc + i));
        __m256i w = _mm256_loadu_si256((const __m256i*)(row + i));
        _mm256_storeu_si256((__m256i*)(acc + i), Add ? _mm256_add_epi16(a, w) : _mm256_sub_epi16(a, w));
    }
#else
    for (int i = 0; i < hidden; i++) acc[i] = int16_t(Add ? acc[i] + row[i] : acc[i] - row[i]);
#endif
}

// dst = src - the rows of subs + the rows of adds, in one pass over the values.
inline void nnueApplyRows(int16_t* dst, const int16_t* src, const int16_t* const* subs, int subCount,
                          const int16_t* const* adds, int addCount, int hidden) {
#if defined(__AVX2__)
    for (int i = 0; i < hidden; i += 16) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(src + i));
        for (int k = 0; k < subCount; k++) v = _mm256_sub_epi16(v, _mm256_loadu_si256((const __m256i*)(subs[k] + i)));
        for (int k = 0; k < addCount; k++) v = _mm256_add_epi16(v, _mm256_loadu_si256((const __m256i*)(adds[k] + i)));
        _mm256_storeu_si256((__m256i*)(dst + i), v);
    }
#else
    // Row by row, which compilers vectorise.
    if (dst != src) std::memcpy(dst, src, sizeof(int16_t) * size_t(hidden));
    for (int k = 0; k < subCount; k++) nnueUpdateRow<false>(dst, subs[k], hidden);
    for (int k = 0; k < addCount; k++) nnueUpdateRow<true>(dst, adds[k], hidden);
#endif
}

// Sum over i of act(acc[i]) * weights[i], where act clips to [0, QA] and,
// when squared, multiplies by the clipped value once more, the first product
// taken in 16 bits (exact for output weights within +-128, wrapping alike
// otherwise).
inline int64_t nnueDot(const int16_t* acc, const int16_t* weights, int hidden, bool squared) {
#if defined(__AVX2__)
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(NNUE_QA);
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < hidden; i += 16) {
        __m256i v = _mm256_min_epi16(_mm256_max_epi16(_mm256_loadu_si256((const __m256i*)(acc + i)), zero), top);
        __m256i w = _mm256_loadu_si256((const __m256i*)(weights + i));
        __m256i product = squared ? _mm256_madd_epi16(v, _mm256_mullo_epi16(v, w)) : _mm256_madd_epi16(v, w);
        sum = _mm256_add_epi32(sum, product);
    }
    alignas(32) int32_t lanes[8];
    _mm256_store_si256((__m256i*)lanes, sum);
    int64_t total = 0;
    for (int32_t lane : lanes) total += lane;
    return total;
#else
    int64_t total = 0;
    for (int i = 0; i < hidden; i++) {
        const int v = acc[i] < 0 ? 0 : acc[i] > NNUE_QA ? NNUE_QA : acc[i];
        total += squared ? int64_t(v) * int16_t(v * weights[i]) : int64_t(v) * weights[i];
    }
    return total;
#endif
}

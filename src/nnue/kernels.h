#pragma once
// The inner loops of the network: adding and subtracting a feature's weights
// to an accumulator and the output's dot product. The vector and the plain
// versions compute the same integers: int16 sums wrap alike, and no 32-bit
// lane of the dot product overflows, so summing in another order changes
// nothing. Each product is at most 255 x 32768 in size (the clipped value
// times a weight, or times the 16-bit product of value and weight when
// squared), and a lane sums at most hidden / 8 of them (fewer with wider
// vectors): under 2^30 for hidden sizes up to NNUE_MAX_HIDDEN = 1024. Loads
// are unaligned: the thread records come from calloc.
//
// The vector loops are written once over a width: 16 values with AVX2, 32
// with AVX-512BW, whose builds take the last 16 values of a hidden size that
// is no multiple of 32 at the narrower width.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "nnue/architecture.h"

#if defined(__AVX2__)
struct Simd256 {
    using Vec = __m256i;
    static constexpr int LANES = 16;  // int16 values
    static Vec load(const int16_t* p) { return _mm256_loadu_si256((const __m256i*)p); }
    static void store(int16_t* p, Vec v) { _mm256_storeu_si256((__m256i*)p, v); }
    static Vec zero() { return _mm256_setzero_si256(); }
    static Vec add(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
    static Vec mullo(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
    static Vec clip(Vec v) { return _mm256_min_epi16(_mm256_max_epi16(v, zero()), _mm256_set1_epi16(NNUE_QA)); }
    // sum + the products of a and b, each 32-bit lane taking an adjacent pair.
    static Vec dotAdd(Vec sum, Vec a, Vec b) { return _mm256_add_epi32(sum, _mm256_madd_epi16(a, b)); }
};
#endif

#if defined(__AVX512BW__)
struct Simd512 {
    using Vec = __m512i;
    static constexpr int LANES = 32;
    static Vec load(const int16_t* p) { return _mm512_loadu_si512(p); }
    static void store(int16_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    static Vec zero() { return _mm512_setzero_si512(); }
    static Vec add(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
    static Vec sub(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
    static Vec mullo(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
    static Vec clip(Vec v) { return _mm512_min_epi16(_mm512_max_epi16(v, zero()), _mm512_set1_epi16(NNUE_QA)); }
    // VNNI's multiply-add (vpdpwssd) puts its multiply into the chain of
    // sums, and was no faster than this.
    static Vec dotAdd(Vec sum, Vec a, Vec b) { return _mm512_add_epi32(sum, _mm512_madd_epi16(a, b)); }
};
#endif

#if defined(__AVX2__)
// Calls span(width, begin, end) over [0, hidden) in the widest vectors the
// build has, any last 16 values in the narrower.
template <typename Span>
inline void nnueSpans(int hidden, Span span) {
#if defined(__AVX512BW__)
    const int split = hidden - hidden % Simd512::LANES;
    span(Simd512{}, 0, split);
    if (split < hidden) span(Simd256{}, split, hidden);
#else
    span(Simd256{}, 0, hidden);
#endif
}

// The sum of a vector's 32-bit lanes, taken in 64 bits.
template <typename Vec>
inline int64_t nnueLaneTotal(Vec sum) {
    int32_t lanes[sizeof(Vec) / sizeof(int32_t)];
    std::memcpy(lanes, &sum, sizeof sum);
    int64_t total = 0;
    for (int32_t lane : lanes) total += lane;
    return total;
}
#endif

// acc += row, or acc -= row when Add is false.
template <bool Add>
inline void nnueUpdateRow(int16_t* acc, const int16_t* row, int hidden) {
#if defined(__AVX2__)
    nnueSpans(hidden, [=](auto width, int begin, int end) {
        using V = decltype(width);
        for (int i = begin; i < end; i += V::LANES) {
            const typename V::Vec a = V::load(acc + i), w = V::load(row + i);
            V::store(acc + i, Add ? V::add(a, w) : V::sub(a, w));
        }
    });
#else
    for (int i = 0; i < hidden; i++) acc[i] = int16_t(Add ? acc[i] + row[i] : acc[i] - row[i]);
#endif
}

#if defined(__AVX2__)
// dst = src - the rows of subs + the rows of adds, up to Subs and Adds of them.
template <int Subs, int Adds>
inline void nnueApplyRowsUpTo(int16_t* dst, const int16_t* src, const int16_t* const* subs, int subCount,
                              const int16_t* const* adds, int addCount, int hidden) {
    nnueSpans(hidden, [=](auto width, int begin, int end) {
        using V = decltype(width);
        for (int i = begin; i < end; i += V::LANES) {
            typename V::Vec v = V::load(src + i);
            for (int k = 0; k < Subs && k < subCount; k++) v = V::sub(v, V::load(subs[k] + i));
            for (int k = 0; k < Adds && k < addCount; k++) v = V::add(v, V::load(adds[k] + i));
            V::store(dst + i, v);
        }
    });
}
#endif

// dst = src - the rows of subs + the rows of adds (at most 3 each), in one
// pass over the values.
inline void nnueApplyRows(int16_t* dst, const int16_t* src, const int16_t* const* subs, int subCount,
                          const int16_t* const* adds, int addCount, int hidden) {
#if defined(__AVX2__)
    // A quiet move and a capture, the most frequent, with their counts fixed for the compiler.
    if (subCount == 1 && addCount == 1) nnueApplyRowsUpTo<1, 1>(dst, src, subs, 1, adds, 1, hidden);
    else if (subCount == 2 && addCount == 1) nnueApplyRowsUpTo<2, 1>(dst, src, subs, 2, adds, 1, hidden);
    else nnueApplyRowsUpTo<3, 3>(dst, src, subs, subCount, adds, addCount, hidden);
#else
    // Loops with fixed rows, which compilers vectorise.
    if (subCount == 1 && addCount == 1) {
        const int16_t *sub = subs[0], *add = adds[0];
        for (int i = 0; i < hidden; i++) dst[i] = int16_t(src[i] - sub[i] + add[i]);
        return;
    }
    if (dst != src) std::memcpy(dst, src, sizeof(int16_t) * size_t(hidden));
    for (int k = 0; k < subCount; k++) nnueUpdateRow<false>(dst, subs[k], hidden);
    for (int k = 0; k < addCount; k++) nnueUpdateRow<true>(dst, adds[k], hidden);
#endif
}

// acc = acc - the rows of subs + the rows of adds, any number of them, and
// copy = acc: a cache rebuild. The vector builds hold a tile of values in
// registers through all the rows, so the accumulator is read and written
// once whatever the count.
inline void nnueApplyRowsInPlace(int16_t* acc, int16_t* copy, const int16_t* const* subs, int subCount,
                                 const int16_t* const* adds, int addCount, int hidden) {
#if defined(__AVX2__)
    nnueSpans(hidden, [=](auto width, int begin, int end) {
        using V = decltype(width);
        const auto tile = [=](auto size, int i) {
            constexpr int Size = decltype(size)::value;
            typename V::Vec v[Size];
            for (int t = 0; t < Size; t++) v[t] = V::load(acc + i + t * V::LANES);
            for (int k = 0; k < subCount; k++)
                for (int t = 0; t < Size; t++) v[t] = V::sub(v[t], V::load(subs[k] + i + t * V::LANES));
            for (int k = 0; k < addCount; k++)
                for (int t = 0; t < Size; t++) v[t] = V::add(v[t], V::load(adds[k] + i + t * V::LANES));
            for (int t = 0; t < Size; t++) {
                V::store(acc + i + t * V::LANES, v[t]);
                V::store(copy + i + t * V::LANES, v[t]);
            }
        };
        // Eight vectors leave registers for the loads with either width.
        constexpr int TILE = 8;
        int i = begin;
        for (; i + TILE * V::LANES <= end; i += TILE * V::LANES) tile(std::integral_constant<int, TILE>{}, i);
        for (; i < end; i += V::LANES) tile(std::integral_constant<int, 1>{}, i);
    });
#else
    for (int k = 0; k < subCount; k++) nnueUpdateRow<false>(acc, subs[k], hidden);
    for (int k = 0; k < addCount; k++) nnueUpdateRow<true>(acc, adds[k], hidden);
    std::memcpy(copy, acc, sizeof(int16_t) * size_t(hidden));
#endif
}

// Sum over i of act(acc[i]) * weights[i], where act clips to [0, QA] and,
// when squared, multiplies by the clipped value once more, the first product
// taken in 16 bits (exact for output weights within +-128, wrapping alike
// otherwise).
inline int64_t nnueDot(const int16_t* acc, const int16_t* weights, int hidden, bool squared) {
    int64_t total = 0;
#if defined(__AVX2__)
    nnueSpans(hidden, [&](auto width, int begin, int end) {
        using V = decltype(width);
        typename V::Vec sum = V::zero();
        for (int i = begin; i < end; i += V::LANES) {
            const typename V::Vec v = V::clip(V::load(acc + i)), w = V::load(weights + i);
            sum = V::dotAdd(sum, v, squared ? V::mullo(v, w) : w);
        }
        total += nnueLaneTotal(sum);
    });
#else
    for (int i = 0; i < hidden; i++) {
        const int v = acc[i] < 0 ? 0 : acc[i] > NNUE_QA ? NNUE_QA : acc[i];
        total += squared ? int64_t(v) * int16_t(v * weights[i]) : int64_t(v) * weights[i];
    }
#endif
    return total;
}

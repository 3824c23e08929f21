#pragma once
// The trainer's random numbers: SplitMix64 and a Fisher-Yates shuffle of its
// own, so a seed gives the same order with every standard library.
#include <cstddef>
#include <cstdint>
#include <utility>

struct TrainRandom {
    uint64_t state;

    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Below bound (> 0); the modulo's bias is under bound / 2^64, nothing for the sizes shuffled here.
    uint64_t below(uint64_t bound) { return next() % bound; }
    // Uniform in [0, 1) with 24 bits, exact in a float.
    float unit() { return float(next() >> 40) / float(1 << 24); }
};

// A generator for one purpose of one run: the run's seed and up to two counters (epoch, window).
inline TrainRandom trainRandom(uint64_t seed, uint64_t a = 0, uint64_t b = 0) {
    TrainRandom r{seed};
    r.state = r.next() ^ (a * 0xD1B54A32D192ED03ull);
    r.state = r.next() ^ (b * 0x8CB92BA72F3D8DD7ull);
    return r;
}

template <typename T>
void shuffleWith(T* items, size_t count, TrainRandom* random) {
    for (size_t i = count; i > 1; i--) std::swap(items[i - 1], items[random->below(i)]);
}

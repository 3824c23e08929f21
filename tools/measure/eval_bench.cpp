// Speed of the static evaluation: full evaluations (no cache) per second
// over the 50 benchmark positions. Usage: eval-bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "eval/evaluate.h"
#include "uci/uci.h"
#include "uci/bench.h"

int main(int argc, char** argv) {
    initEngine();
    // Text that is not a number reads as 0 and is raised to 1, so the divisions below never see
    // zero evaluations.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    constexpr int count = BENCH_POSITIONS;
    Board boards[count];
    for (int i = 0; i < count; i++) boardFromFEN(&boards[i], Benchmarks[i], 0);

    // Summing and printing the scores keeps the compiler from dropping the calls as unused.
    long long checksum = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++)
        for (int i = 0; i < count; i++) checksum += evaluateBoardUncached(&boards[i], 0, nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Widened before multiplying: 50,000,000 rounds of 50 positions make 2.5 billion, too many for
    // a 32-bit int.
    long long evaluations = (long long)rounds * count;
    std::printf("%lld evaluations in %.3f s: %.0f evaluations/s, %.1f ns each (checksum %lld)\n", evaluations, seconds,
                evaluations / seconds, 1e9 * seconds / evaluations, checksum);
    return 0;
}

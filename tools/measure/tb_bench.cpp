// WDL probe speed on five-man positions once their tables are mapped, with
// one and with four threads. Usage: tb-bench [syzygy-dir] [seconds-per-run]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bitboards/bits.h"
#include "uci/uci.h"
#include "tablebases/tablebases.h"
#include "tablebases/prober.h"

// Letters before the v are White's men, those after it Black's.
static const char* const FiveMen[] = {"KQRvKR", "KRBvKR", "KRNvKR", "KRRvKR", "KBNvKB", "KBBvKN",
                                      "KQQvKQ", "KQBvKQ", "KQNvKQ", "KQRvKQ", "KRPvKR", "KQPvKQ"};

// Random legal placement: no pawn on a back rank, side that just moved not in check.
static TbPosition randomPosition(const std::string& table, std::mt19937_64& random) {
    for (;;) {
        TbPosition pos = {};
        uint64_t occupied = 0;
        bool white = true;
        for (char letter : table) {
            if (letter == 'v') {
                white = false;
                continue;
            }
            int sq;
            do sq = int(random() % 64);
            while (testBit(occupied, sq) || (letter == 'P' && (sq < 8 || sq >= 56)));
            occupied |= bit(sq);
            (white ? pos.white : pos.black) |= bit(sq);
            // The pointers stand in the order of the letters in "KQRBNP", so the position of a
            // letter picks its bitboard: R is at 2, which is rooks. Both lists must change
            // together, and a letter outside them would index past the array.
            uint64_t* kind[6] = {&pos.kings, &pos.queens, &pos.rooks, &pos.bishops, &pos.knights, &pos.pawns};
            *kind[std::string("KQRBNP").find(letter)] |= bit(sq);
        }
        pos.whiteToMove = random() & 1;
        // The turn is flipped in a copy, so the test concerns the side that is not to move in pos,
        // the one that just moved.
        TbPosition other = pos;
        other.whiteToMove = !pos.whiteToMove;
        if (!brontel_is_check(&other)) return pos;
    }
}

static double probesPerSecond(const std::vector<TbPosition>& positions, int threads, double seconds) {
    std::atomic<uint64_t> total{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([&, t] {
            // Counted locally and added to total once at the end, so that the threads do not slow
            // each other down over a shared counter.
            uint64_t count = 0, failures = 0;
            // Threads start 997 positions apart, thread 3 at 2991, and wrap around at the end;
            // positions must not be empty. Relaxed loads suffice because stop guards no other
            // data.
            for (size_t i = size_t(t) * 997; !stop.load(std::memory_order_relaxed); i++, count++)
                failures += tb_probe_wdl(&positions[i % positions.size()]) == TB_RESULT_FAILED;
            if (failures) std::fprintf(stderr, "%llu failed probes\n", static_cast<unsigned long long>(failures));
            total += count;
        });
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& worker : workers) worker.join();
    // Read after the joins, because probes that finish after stop is set are still counted. The
    // joins also make every worker's addition to total visible here.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(total.load()) / elapsed;
}

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "../shared/syzygy";
    double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    initEngine();
    tablebasesSetPath(dir.c_str());
    if (TB_LARGEST < 5) {
        std::fprintf(stderr, "no five-man tables in %s\n", dir.c_str());
        return 1;
    }
    // A fixed seed gives the same 240,000 positions, 20,000 for each of 12 tables, on every run.
    std::mt19937_64 random(1);
    std::vector<TbPosition> positions;
    for (const char* table : FiveMen)
        for (int i = 0; i < 20000; i++) positions.push_back(randomPosition(table, random));
    // Map every table and touch the pages once before timing.
    for (const TbPosition& pos : positions) tb_probe_wdl(&pos);
    for (int threads : {1, 4})
        std::printf("%d thread%s: %.0f WDL probes per second\n", threads, threads > 1 ? "s" : "",
                    probesPerSecond(positions, threads, seconds));
    return 0;
}

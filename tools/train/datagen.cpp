// Self-play training data. Two modes:
//
// Shards (--data-dir DIR, or the folder in TESSARYN_DATA): the network
// training data. Positions of games the engine plays itself, every searched
// position with its score, best move and the game's result, in binary shards
// (tools/train/data/training_format.h) under DIR/seed-S/ with a manifest; a rerun
// with the same options continues after the last complete shard. Openings:
// a book line with --random-plies (or one more) random plies on top, or a
// Chess960 start (--frc-share), replaced when a shallow search scores it
// beyond --opening-limit. --nodes is a soft limit (no new iteration after
// it), --hard-nodes a hard one.
//
//   build/datagen --data-dir DIR --seed S --shards N --openings FILE [--frc FILE]
//                 [--nodes 5000] [--hard-nodes 4 x nodes] [--games-per-shard 250]
//                 [--frc-share 0.12] [--random-plies 8] [--opening-limit 1000]
//                 [--eval classical|nnue] [--network FILE] [--hash MB] [--commit ID]
//
// --hash sizes the transposition table (default 16 MB, cleared each game).
// --network (either mode) plays with that network file instead of the
// built-in one; the manifest names it by its content, so a moved copy
// resumes the run.
//
// Text (--out FILE): the tuner's data. Every quiet position as
// "FEN | score | result" (score and result from White's view), each position
// once per process, from book openings with 1 to --random-plies random plies
// on top, from Chess960 starts, from rook endings and from other late
// positions; --nodes is a hard limit. Whole games may go to a held-out file
// instead, so that no game is on both sides of the split.
//
//   build/datagen --seed S --games N --out FILE [--nodes 5000]
//                 [--openings FILE] [--frc FILE] [--endgames FILE]
//                 [--frc-share 0.1] [--endgame-share 0.1] [--late-share 0]
//                 [--random-plies 4] [--holdout FILE --holdout-share 0.05]
//                 [--eval classical|nnue] [--network FILE]
//
// One process plays its games one after the other on one search thread;
// --eval chooses the evaluation (default: the engine's default).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "train/data/selfplay.h"
#include "train/data/shard_run.h"
#include "eval/classical/networks.h"
#include "movegen/movegen.h"
#include "nnue/network.h"
#include "uci/uci.h"
#include "search/thread.h"
#include "tt/transposition.h"

// The built-in network's file, compiled in.
extern const unsigned char NnueEmbedded[];
extern const size_t NnueEmbeddedSize;

namespace {

struct Options {
    uint64_t seed = 1;
    int games = 100;
    uint64_t nodes = 5000, hardNodes = 0;
    std::string out, openings, frc, endgames, holdout, dataDir, network, commit = "unknown";
    double frcShare = -1, endgameShare = 0.1, lateShare = 0.0, holdoutShare = 0.0;
    int randomPlies = -1;
    int useNnue = USE_NNUE_DEFAULT;
    uint64_t shards = 0;
    int gamesPerShard = 250, openingLimit = 1000;
    uint64_t hashMegabytes = 16;
};

// Positions with larger scores say little about the hand-tuned evaluation.
constexpr int MAX_KEPT_SCORE = 2000;

struct TextRecord {
    std::string fen;
    int score;
    uint64_t key;  // the board's hash: side, castling and en passant included
};

// Rook endings: kings, pawns and at least one rook each, nothing else.
std::vector<std::string> rookEndings(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    Board board;
    for (const std::string& fen : lines) {
        if (boardFromFEN(&board, fen.c_str(), 0)) continue;
        bool eachHasRook = (board.pieces[ROOK] & board.colours[WHITE]) && (board.pieces[ROOK] & board.colours[BLACK]);
        if (endgameNetworkApplies(&board) && eachHasRook) out.push_back(fen);
    }
    return out;
}

// The lines that are positions.
std::vector<std::string> validPositions(const std::vector<std::string>& lines, bool chess960) {
    std::vector<std::string> out;
    Board board;
    for (const std::string& fen : lines)
        if (!boardFromFEN(&board, fen.c_str(), chess960)) out.push_back(fen);
    return out;
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--seed") o->seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--games") o->games = std::atoi(value);
        else if (arg == "--nodes") o->nodes = std::strtoull(value, nullptr, 10);
        else if (arg == "--hard-nodes") o->hardNodes = std::strtoull(value, nullptr, 10);
        else if (arg == "--out") o->out = value;
        else if (arg == "--data-dir") o->dataDir = value;
        else if (arg == "--shards") o->shards = std::strtoull(value, nullptr, 10);
        else if (arg == "--games-per-shard") o->gamesPerShard = std::atoi(value);
        else if (arg == "--opening-limit") o->openingLimit = std::atoi(value);
        else if (arg == "--commit") o->commit = value;
        else if (arg == "--network") o->network = value;
        else if (arg == "--hash") o->hashMegabytes = std::strtoull(value, nullptr, 10);
        else if (arg == "--openings") o->openings = value;
        else if (arg == "--frc") o->frc = value;
        else if (arg == "--endgames") o->endgames = value;
        else if (arg == "--frc-share") o->frcShare = std::atof(value);
        else if (arg == "--endgame-share") o->endgameShare = std::atof(value);
        else if (arg == "--late-share") o->lateShare = std::atof(value);
        else if (arg == "--holdout") o->holdout = value;
        else if (arg == "--holdout-share") o->holdoutShare = std::atof(value);
        else if (arg == "--random-plies") o->randomPlies = std::atoi(value);
        else if (arg == "--eval" && std::string(value) == "classical") o->useNnue = 0;
        else if (arg == "--eval" && std::string(value) == "nnue") o->useNnue = 1;
        else return false;
    }
    if (o->out.empty() && o->dataDir.empty() && std::getenv("TESSARYN_DATA")) o->dataDir = std::getenv("TESSARYN_DATA");
    if (argc % 2 == 0 || o->openings.empty() || o->nodes == 0 || o->out.empty() == o->dataDir.empty()) return false;
    if (!o->network.empty() && !o->useNnue) return false;
    if (o->hashMegabytes == 0) return false;
    if (!o->out.empty()) return o->holdoutShare <= 0 || !o->holdout.empty();
    return o->shards > 0 && o->gamesPerShard > 0 && (o->hardNodes == 0 || o->hardNodes >= o->nodes) &&
           o->randomPlies < 64 && o->commit.find_first_of(" \t\n") == std::string::npos;
}

int runText(const Options& o) {
    const int randomPlies = o.randomPlies > 0 ? o.randomPlies : 4;
    const double frcShare = o.frcShare >= 0 ? o.frcShare : 0.1;
    const std::vector<std::string> openings = readLines(o.openings), frc = readLines(o.frc);
    const std::vector<std::string> late = readLines(o.endgames), endings = rookEndings(late);
    if (openings.empty()) return 1;
    std::FILE* out = std::fopen(o.out.c_str(), "w");
    std::FILE* heldOut = o.holdout.empty() ? nullptr : std::fopen(o.holdout.c_str(), "w");
    SearchThread* threads = createThreadPool(1);
    if (!out || !threads || (!o.holdout.empty() && !heldOut)) return 1;
    std::unordered_set<uint64_t> written;

    std::mt19937_64 rng(o.seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    long positions = 0;
    for (int game = 0; game < o.games; game++) {
        double r = uniform(rng);
        bool isFrc = r < frcShare && !frc.empty();
        bool isEnding = !isFrc && r < frcShare + o.endgameShare && !endings.empty();
        bool isLate = !isFrc && !isEnding && r < frcShare + o.endgameShare + o.lateShare && !late.empty();
        const std::vector<std::string>& book = isFrc ? frc : isEnding ? endings : isLate ? late : openings;
        Board board;
        if (boardFromFEN(&board, book[rng() % book.size()].c_str(), isFrc)) continue;
        int plies = isEnding || isLate ? int(rng() % 3) : 1 + int(rng() % randomPlies);
        bool playable = true;
        for (int i = 0; i < plies && playable; i++) playable = playRandomPly(&board, rng);
        if (!playable) continue;

        std::vector<TextRecord> records;
        const double result = playGame(threads, board, {0, o.nodes}, [&](const Board& b, int score, Move best) {
            const bool quiet = !b.kingAttackers && !moveIsTactical(&b, best) && moveType(best) != PROMOTION_MOVE;
            if (!quiet || std::abs(score) > MAX_KEPT_SCORE) return;
            char fen[128];
            boardToFEN(&b, fen);
            records.push_back({fen, score, b.hash});
        });
        std::FILE* to = heldOut && uniform(rng) < o.holdoutShare ? heldOut : out;
        for (const TextRecord& record : records) {
            if (!written.insert(record.key).second) continue;
            std::fprintf(to, "%s | %d | %.1f\n", record.fen.c_str(), record.score, result);
            positions++;
        }
        std::fflush(to);
        if ((game + 1) % 50 == 0)
            std::fprintf(stderr, "seed %llu: %d games, %ld positions\n", (unsigned long long)o.seed, game + 1,
                         positions);
    }
    std::fclose(out);
    if (heldOut) std::fclose(heldOut);
    freeThreadPool(threads);
    std::fprintf(stderr, "seed %llu: done, %ld positions\n", (unsigned long long)o.seed, positions);
    return 0;
}

std::string hex64(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// A file named by its content, so a moved copy still matches.
std::string fileIdentity(const std::string& path, const std::vector<std::string>& lines) {
    uint64_t hash = fnv1a64(nullptr, 0);
    for (const std::string& line : lines)
        hash = fnv1a64(reinterpret_cast<const uint8_t*>(line.data()), line.size(), hash);
    const size_t slash = path.find_last_of('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + " " + std::to_string(lines.size()) +
           " lines fnv1a64:" + hex64(hash);
}

// The network the games are played with, by content: the built-in one or
// the file of --network (loaded by main).
std::string networkIdentity(const Options& o) {
    if (!o.useNnue) return "none (hand-tuned evaluation)";
    if (o.network.empty()) return "built-in fnv1a64:" + hex64(fnv1a64(NnueEmbedded, NnueEmbeddedSize));
    std::ifstream in(o.network, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return "file fnv1a64:" + hex64(fnv1a64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

int runShardsMode(const Options& o) {
    ShardRunConfig config;
    config.seed = o.seed;
    config.budget = {o.nodes, o.hardNodes ? o.hardNodes : 4 * o.nodes};
    config.gamesPerShard = o.gamesPerShard;
    if (o.randomPlies >= 0) config.randomPlies = o.randomPlies;
    if (o.frcShare >= 0) config.frcShare = o.frcShare;
    config.openingLimit = o.openingLimit;
    config.openings = validPositions(readLines(o.openings), false);
    config.frc = validPositions(readLines(o.frc), true);
    if (config.openings.empty()) {
        std::fprintf(stderr, "datagen: %s holds no position\n", o.openings.c_str());
        return 1;
    }
    const std::string network = networkIdentity(o);
    // Everything the shards' bytes depend on; a rerun must agree on all of it.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"format", std::to_string(TRAINING_FORMAT_VERSION)},
        {"seed", std::to_string(config.seed)},
        {"nodes", std::to_string(config.budget.soft)},
        {"hard-nodes", std::to_string(config.budget.hard)},
        {"games-per-shard", std::to_string(config.gamesPerShard)},
        {"random-plies", std::to_string(config.randomPlies)},
        {"frc-share", std::to_string(config.frcShare)},
        {"opening-limit", std::to_string(config.openingLimit)},
        {"opening-nodes", std::to_string(config.openingBudget.soft) + " " + std::to_string(config.openingBudget.hard)},
        {"openings", fileIdentity(o.openings, config.openings)},
        {"frc", config.frc.empty() ? "none" : fileIdentity(o.frc, config.frc)},
        {"eval", o.useNnue ? "nnue" : "classical"},
        {"hash", std::to_string(o.hashMegabytes)},
        {"network", network},
        {"commit", o.commit},
    };
    std::string error;
    if (!runShards(config, settings, runFolder(o.dataDir, o.seed), o.shards, &error)) {
        std::fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: datagen --data-dir DIR --seed S --shards N --openings FILE [--frc FILE] [--nodes N]\n"
                     "               [--hard-nodes N] [--games-per-shard N] [--frc-share X] [--random-plies N]\n"
                     "               [--opening-limit CP] [--eval classical|nnue] [--network FILE] [--hash MB]\n"
                     "               [--commit ID]\n"
                     "       datagen --seed S --games N --out FILE --openings FILE [--nodes N] [--frc FILE]\n"
                     "               [--endgames FILE] [--frc-share X] [--endgame-share X] [--late-share X]\n"
                     "               [--random-plies N] [--holdout FILE --holdout-share X]\n"
                     "               [--eval classical|nnue] [--network FILE]\n"
                     "       (TESSARYN_DATA may name the data folder instead of --data-dir)\n");
        return 2;
    }
    initEngine();
    USE_NNUE = o.useNnue;
    if (!initTT(o.hashMegabytes)) {
        std::fprintf(stderr, "datagen: not enough memory for a %llu MB hash table\n",
                     (unsigned long long)o.hashMegabytes);
        return 1;
    }
    if (!o.network.empty()) {
        if (const char* error = nnueLoadFile(o.network.c_str())) {
            std::fprintf(stderr, "datagen: network %s not loaded (%s)\n", o.network.c_str(), error);
            return 1;
        }
    }
    // The search reports every depth on standard output; nobody reads it here.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    return o.out.empty() ? runShardsMode(o) : runText(o);
}

/*
 * Writes and reads a run's settings and shard list as plain text, one entry a line under a fixed
 * header. manifestText and parseManifest mirror each other and must change together; readManifest
 * and writeManifest add the file handling. settingsDifference lets a continued run check that its
 * settings are those the manifest was made with.
 */
#include "train/data/manifest.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "train/data/training_format.h"

namespace {

constexpr const char* HEADER = "tessaryn-training-manifest 1";

bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

}  // namespace

std::string shardName(uint64_t index) {
    char name[32];
    // Index 7 gives shard-000007.tstd. The padding keeps text order equal to number order up to
    // 999999; the longest 64-bit index, 20 digits, just fits the 32 bytes with its terminator.
    std::snprintf(name, sizeof name, "shard-%06llu.tstd", (unsigned long long)index);
    return name;
}

std::string manifestText(const Manifest& manifest) {
    std::string text = std::string(HEADER) + "\n";
    for (const auto& [key, value] : manifest.settings) text += "setting " + key + " " + value + "\n";
    for (const ShardEntry& shard : manifest.shards) {
        // Seconds keep one decimal, so 12.34 reads back as 12.3; the counts and the checksum
        // survive exactly.
        char line[256];
        std::snprintf(line, sizeof line,
                      "shard %s games %" PRIu64 " positions %" PRIu64 " checksum %016" PRIx64 " seconds %.1f\n",
                      shard.name.c_str(), shard.games, shard.positions, shard.checksum, shard.seconds);
        text += line;
    }
    return text;
}

bool parseManifest(const std::string& text, Manifest* manifest, std::string* error) {
    *manifest = Manifest{};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != HEADER) return fail(error, "not a training manifest");
    for (int number = 2; std::getline(in, line); number++) {
        std::istringstream fields(line);
        std::string kind;
        // A blank line leaves kind empty and is passed over below.
        fields >> kind;
        if (kind == "setting") {
            std::string key, value;
            fields >> key;
            // The value is the rest of the line, inner spaces included: "setting book my lines"
            // gives key book and value "my lines". A key must therefore contain no space.
            std::getline(fields >> std::ws, value);
            if (key.empty()) return fail(error, "line " + std::to_string(number) + ": a setting without a name");
            manifest->settings.emplace_back(key, value);
        } else if (kind == "shard") {
            ShardEntry shard{};
            std::string games, positions, checksum, seconds, hex;
            fields >> shard.name >> games >> shard.games >> positions >> shard.positions >> checksum >> hex >>
                seconds >> shard.seconds;
            char* end = nullptr;
            shard.checksum = std::strtoull(hex.c_str(), &end, 16);
            // A number that is absent or unreadable fails the stream; *end catches a non-hex
            // character among the 16.
            if (!fields || games != "games" || positions != "positions" || checksum != "checksum" ||
                seconds != "seconds" || hex.size() != 16 || *end)
                return fail(error, "line " + std::to_string(number) + ": a malformed shard entry");
            manifest->shards.push_back(shard);
        } else if (!kind.empty()) {
            return fail(error, "line " + std::to_string(number) + ": unknown entry \"" + kind + "\"");
        }
    }
    return true;
}

bool readManifest(const std::string& path, Manifest* manifest, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, path + ": cannot be opened");
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    if (!parseManifest(text.str(), manifest, &why)) return fail(error, path + ": " + why);
    return true;
}

bool writeManifest(const std::string& path, const Manifest& manifest, std::string* error) {
    const std::string text = manifestText(manifest);
    return writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

std::string settingsDifference(const std::vector<std::pair<std::string, std::string>>& recorded,
                               const std::vector<std::pair<std::string, std::string>>& requested) {
    // Order does not matter; a key recorded twice counts with its last value.
    for (const auto& [key, value] : requested) {
        std::string found;
        bool present = false;
        for (const auto& [k, v] : recorded)
            if (k == key) found = v, present = true;
        if (!present) return "the manifest has no setting " + key;
        if (found != value) return "setting " + key + " is " + found + " in the manifest, " + value + " now";
    }
    // With distinct keys, each requested one has matched by now, so unequal sizes mean extra
    // recorded settings.
    if (recorded.size() != requested.size()) return "the manifest has settings this run does not know";
    return "";
}

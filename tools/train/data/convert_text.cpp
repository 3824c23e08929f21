/*
 * Turns text lines into numbered binary shards and a manifest. Parsed records gather in one buffer
 * that runs on across input files; a full buffer becomes a shard, and whatever is left at the end
 * becomes the last one. Lines that do not parse are counted and passed over, while a file that
 * cannot be opened or written ends the conversion.
 */
#include "train/data/convert_text.h"

#include <filesystem>
#include <fstream>

#include "train/data/board_record.h"
#include "train/data/manifest.h"

namespace {

bool writeShard(const std::string& folder, std::vector<TrainingRecord>* records, Manifest* manifest,
                std::string* error) {
    // Nothing left means no shard: 2000 records at 1000 a shard give two shards, not a third empty
    // one.
    if (records->empty()) return true;
    const ShardEntry entry{shardName(manifest->shards.size()), 0, records->size(), shardChecksum(*records), 0.0};
    // The shard goes out before the manifest that names it, so a failed write leaves no entry for
    // an absent file.
    if (!writeFileAtomically(folder + "/" + entry.name, encodeShard(*records), error)) return false;
    manifest->shards.push_back(entry);
    records->clear();
    return writeManifest(folder + "/manifest.txt", *manifest, error);
}

}  // namespace

bool convertTextFiles(const std::vector<std::string>& inputs, const std::string& folder, uint64_t perShard,
                      ConversionCounts* counts, std::string* error) {
    *counts = ConversionCounts{};
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (std::filesystem::exists(folder + "/manifest.txt")) {
        *error = folder + " already holds converted data";
        return false;
    }
    Manifest manifest;
    std::vector<TrainingRecord> records;
    for (const std::string& input : inputs) {
        std::ifstream in(input);
        if (!in) {
            *error = input + ": cannot be opened";
            return false;
        }
        uint64_t lines = 0, skipped = 0;
        std::string line, why;
        for (; std::getline(in, line); lines++) {
            TrainingRecord record;
            if (!recordFromTextLine(line, &record, &why)) {
                skipped++;
                continue;
            }
            records.push_back(record);
            if (records.size() >= perShard && !writeShard(folder, &records, &manifest, error)) return false;
        }
        manifest.settings.emplace_back("source", input + " lines " + std::to_string(lines) + " skipped " +
                                                     std::to_string(skipped));
        counts->lines += lines;
        counts->skipped += skipped;
    }
    if (!writeShard(folder, &records, &manifest, error)) return false;
    counts->shards = manifest.shards.size();
    // Needed even after the call above: with no records left over, writeShard does not store the
    // last source setting.
    return writeManifest(folder + "/manifest.txt", manifest, error);
}

#pragma once
// The manifest of a generation run: the settings that make its data (the
// same settings and seed give the same shards byte for byte) and the shards
// written so far, in order. A text file, one fact a line:
//
//   tessaryn-training-manifest 1
//   setting KEY VALUE...
//   shard NAME games G positions P checksum HEX seconds S
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ShardEntry {
    std::string name;
    uint64_t games;
    uint64_t positions;
    uint64_t checksum;  // as in the shard's header
    double seconds;     // time taken to generate it
};

struct Manifest {
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<ShardEntry> shards;
};

// The name of a folder's shard number index: shard-NNNNNN.tstd.
std::string shardName(uint64_t index);

std::string manifestText(const Manifest& manifest);
// false with the reason in error on anything but a well-formed manifest.
bool parseManifest(const std::string& text, Manifest* manifest, std::string* error);

bool readManifest(const std::string& path, Manifest* manifest, std::string* error);
// Atomic: a reader sees the previous manifest or this one, never a mix.
bool writeManifest(const std::string& path, const Manifest& manifest, std::string* error);

// The first setting that differs between the two lists, as a sentence; empty
// when they agree.
std::string settingsDifference(const std::vector<std::pair<std::string, std::string>>& recorded,
                               const std::vector<std::pair<std::string, std::string>>& requested);

#pragma once
// Read-only access to table files, in the operating system's own terms.
#include <cstddef>
#include <cstdint>

// Directory lists separate with ';' everywhere; elsewhere than on Windows,
// where ':' follows a drive letter, ':' separates as well.
bool tbIsPathSeparator(char c);

// Size of the file at path; false when it cannot be opened or measured.
bool tbFileSize(const char* path, uint64_t* size);

// Maps the whole file read-only and sets *size; nullptr when it is absent,
// empty or unmappable (the last reported on standard error under label).
const uint8_t* tbMapFile(const char* path, const char* label, size_t* size);
void tbUnmapFile(const uint8_t* data, size_t size);

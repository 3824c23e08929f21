#pragma once
// The name reported by "id name"; the build selects the suffix.
#if defined(TESSARYN_AVX512)
constexpr const char* EngineName = "Tessaryn 12.75 (AVX-512)";
#elif defined(TESSARYN_PEXT)
constexpr const char* EngineName = "Tessaryn 12.75 (PEXT)";
#elif defined(TESSARYN_POPCNT)
constexpr const char* EngineName = "Tessaryn 12.75 (POPCNT)";
#else
constexpr const char* EngineName = "Tessaryn 12.75";
#endif

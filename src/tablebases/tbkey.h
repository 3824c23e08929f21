#pragma once
// Material keys of table signatures.
#include <cstdint>

// counts: men per table-file piece code (1-6 white, 9-14 black).
void brontel_calc_key_from_pcs(const uint8_t counts[16], uint64_t* key, uint64_t* mirroredKey);

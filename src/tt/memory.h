#pragma once
// How much memory this process can have: the smaller of the machine's
// physical memory and the limits set on the process, read from the system.
#include <cstdint>

// In bytes; 0 when the system does not say.
uint64_t usableMemoryBytes();

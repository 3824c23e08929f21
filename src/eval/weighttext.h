#pragma once
// Reader for the networks' weight texts: space-separated decimal numbers.

// Skips the first token (a count, redundant with the layout) and reads up to
// count numbers into out, in order. Missing numbers are left as zero.
void readWeightLine(const char* text, float* out, int count);

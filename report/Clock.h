// The records' clock: milliseconds between two of its readings, and this program's start on it.
#pragma once

#include <cstdint>

// Milliseconds between two counter readings.
double Ms(std::int64_t from, std::int64_t to);

// When this program started, on the records' clock: a look that ended later may have seen this
// program's own console window over the command line.
std::int64_t StartedAt();

// The report's files: bytes written to a path, and the strip's picture as a .bmp.
#pragma once

#include "app/LookRecord.h"

#include <cstddef>
#include <string>

bool WriteFileBytes(const std::wstring &path, const void *data, size_t size);

// A .bmp of the look's strip, top row first as the record holds it (a negative height says so).
bool WriteBmp(const std::wstring &path, const pimbrel::LookRecord &look);

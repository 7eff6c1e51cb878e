// Text as the programs write it out: wide text to a console, which shows it as it is, and UTF-8
// wherever the output is not a console (a pipe, a file), so that names in any language survive.
#pragma once

#include "win32/Utf8.h"

#include <windows.h>

#include <string>
#include <string_view>

// Writes text to standard output, or to the standard handle named (STD_ERROR_HANDLE).
inline void Print(std::wstring_view text, DWORD standard = STD_OUTPUT_HANDLE)
{
    const HANDLE out = GetStdHandle(standard);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode))
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    else
    {
        const std::string bytes = Utf8(text);
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

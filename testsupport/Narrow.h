// Wide texts in gtest messages: the tests' texts are ASCII, so each unit becomes one char.
#pragma once

#include <string>

inline std::string Narrow(const std::wstring &s)
{
    std::string narrow;
    narrow.reserve(s.size());
    for (wchar_t c : s)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// Text as the runner writes it: UTF-8 in the report and wherever its output is not a console, so
// that folder names in any language survive; wide text to a console, which shows it as it is.
#pragma once

#include "win32/Utf8.h"

#include <windows.h>

#include <string>
#include <string_view>

// Writes text to standard output: to a console as wide text, to a pipe or a file as UTF-8.
inline void Print(std::wstring_view text)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode))
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    else
    {
        const std::string bytes = Utf8(text);
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

// The system's words for an error code, without the line end it appends.
inline std::wstring ErrorText(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring words(text ? text : L"", n);
    LocalFree(text);
    while (!words.empty() &&
           (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
        words.pop_back();
    return L"error " + std::to_wstring(code) + (words.empty() ? L"" : L": " + words);
}

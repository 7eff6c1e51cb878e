// Text as the runner writes it: UTF-8 in the report and wherever its output is not a console
// (win32/Console.h), so that folder names in any language survive.
#pragma once

#include "win32/Console.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <string>
#include <string_view>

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

// The report's small words: numbers, places, handles and quotes as the report writes them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

template <typename... Args> std::wstring Format(const wchar_t *format, Args... args)
{
    wchar_t buffer[512];
    std::swprintf(buffer, std::size(buffer), format, args...);
    return buffer;
}

std::wstring Quoted(std::wstring_view text);
std::wstring Hex(BYTE b);
std::wstring RectText(const RECT &r);
std::wstring PointText(std::int64_t x, std::int64_t y);
std::wstring HandleText(HWND h);

const wchar_t *YesNo(bool b);

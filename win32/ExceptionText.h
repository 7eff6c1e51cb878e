// An exception's text in wide characters, for a message box or a report.
#pragma once

#include <windows.h>

#include <cstring>
#include <exception>
#include <string>

// what() is in the ANSI code page: ours are ASCII, and the standard library's system errors hold
// the system's words in that code page.
inline std::wstring ExceptionText(const std::exception &e)
{
    const char *what = e.what();
    const int length = static_cast<int>(std::strlen(what));
    if (length == 0)
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, what, length, nullptr, 0);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, what, length, text.data(), n);
    return text;
}

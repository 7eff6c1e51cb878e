// Errors from failed system calls carry the code the system gives for them, and where a user
// reads them its words too, so that a message box, a console or a log names the cause and not only
// the step.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

// Throws std::runtime_error "WHAT (error N)", N being this thread's last-error code. GDI
// creation functions may leave the code unset (often 0); it is shown anyway, as the system
// gives it.
[[noreturn]] inline void ThrowLastError(const char *what)
{
    const DWORD code = GetLastError(); // before anything below can change it
    throw std::runtime_error(std::string(what) + " (error " + std::to_string(code) + ")");
}

// "error N: the system's words", the words without the line end FormatMessage appends; "error N"
// alone where the system has no words for the code.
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

// The console as the programs use it: text written out, wide to a console, which shows it as it
// is, and UTF-8 wherever the output is not a console (a pipe, a file), so that names in any
// language survive; and a console made for the program alone kept open until it has been read.
#pragma once

#include "win32/UniqueHandle.h"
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

// Whether this process's console was made for it alone, as Windows makes one for a program
// started by a double-click: no prompt and no script shares it, and its input comes from it. ours
// counts the processes of the console that are this run's own (2 for a program and the cmd that a
// double-clicked batch file runs in). A program whose input is redirected (< nul, a pipe) has no
// user at its console: a service or a CI runner without a console of its own starts each program
// so, with a console made for it that nobody sees. Asked first thing: the programs it starts
// later share its console.
inline bool ConsoleOfItsOwn(DWORD ours = 1)
{
    DWORD ids[4]{}, mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
           GetConsoleProcessList(ids, 4) == ours;
}

// Says "Press a key to close this window." and waits for a key, so that what was printed stays on
// the screen until the user has read it: for a console of its own (ConsoleOfItsOwn), never for one
// shared with a prompt or a script. The line and the key go to and come from the console itself,
// wherever standard output and input were sent.
inline void WaitForAKey()
{
    const UniqueFileHandle in(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    const UniqueFileHandle out(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (!in || !out)
        return;
    // Keys pressed while the program ran must not close it unread.
    FlushConsoleInputBuffer(in.get());
    constexpr std::wstring_view line = L"\r\nPress a key to close this window.\r\n";
    DWORD written = 0;
    WriteConsoleW(out.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    for (;;)
    {
        INPUT_RECORD record{};
        DWORD n = 0;
        if (!ReadConsoleInputW(in.get(), &record, 1, &n))
            return;
        const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
        // Shift, Ctrl and Alt alone are no key to a user.
        if (n == 1 && record.EventType == KEY_EVENT && key.bKeyDown &&
            key.wVirtualKeyCode != VK_SHIFT && key.wVirtualKeyCode != VK_CONTROL &&
            key.wVirtualKeyCode != VK_MENU)
            return;
    }
}

// Waits until Pimbrel shows READY, as a script that drives the CAD program would before its next
// command. It reads the monitor as any other program can: the window by class and caption, the
// status line as its first edit control, the text by WM_GETTEXT. It prints each new text it
// reads and tells the outcome by its exit code:
//   WaitForReady [TIMEOUT_MS]    (30000 by default)
//   0  the status line reads READY
//   1  the monitor was found but did not show READY in time
//   2  no monitor window was found in time
// Build (C++17, user32 only), for example with MinGW-w64, which links user32 by default:
//   x86_64-w64-mingw32-g++ -std=c++17 -O2 -static -municode -o WaitForReady.exe WaitForReady.cpp
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>

namespace
{

// The monitor's status line, or nullptr while no monitor window is open.
HWND FindStatusLine()
{
    const HWND monitor = FindWindowW(L"TForm2", L"Form2");
    // Its edit controls in order: the status line (middle), then the corner line (top).
    return monitor ? FindWindowExW(monitor, nullptr, L"Edit", nullptr) : nullptr;
}

// The status line's text; nullopt when the monitor did not answer within a second.
std::optional<std::wstring> ReadText(HWND statusLine)
{
    wchar_t text[64]{};
    DWORD_PTR length = 0;
    // A plain SendMessageW would wait as long as the monitor's thread does not answer.
    if (!SendMessageTimeoutW(statusLine, WM_GETTEXT, std::size(text),
                             reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000, &length))
        return std::nullopt;
    // The count WM_GETTEXT returns, not a terminator, says where the text ends.
    return std::wstring(text, std::min<DWORD_PTR>(length, std::size(text) - 1));
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const DWORD timeoutMs = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 30000;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    bool found = false;
    std::optional<std::wstring> last;
    for (;;)
    {
        const HWND statusLine = FindStatusLine();
        found = found || statusLine;
        const std::optional<std::wstring> text = statusLine ? ReadText(statusLine) : std::nullopt;
        if (text && text != last)
        {
            std::printf("status line: \"%ls\"\n", text->c_str());
            std::fflush(stdout); // for a script that reads along
            last = text;
        }
        if (text == L"READY")
            return 0;
        if (GetTickCount64() >= end)
            break;
        Sleep(100); // the monitor looks ten times a second
    }
    if (!found)
    {
        std::printf("no Pimbrel window within %lu ms\n", timeoutMs);
        return 2;
    }
    std::printf("not READY within %lu ms\n", timeoutMs);
    return 1;
}

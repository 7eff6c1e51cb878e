// Drives the demo from a shell: sends commands to the running stand-in and reports what the
// monitor window shows and where the two windows are.
//   DemoCtl send COMMAND...       apply stand-in commands (see StandInCommands.h)
//   DemoCtl wait TEXT [MS]        wait until the monitor's status line reads TEXT, then report
//   DemoCtl where                 print where the stand-in's and the monitor's windows are
#include "host/ZelkCtrl2015.h"
#include "standin/StandInCommands.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace
{

// The stand-in's main window, waited for while the stand-in starts.
HWND FindStandIn()
{
    const ULONGLONG end = GetTickCount64() + 10000;
    HWND standIn = nullptr;
    while (!(standIn = FindWindowW(L"Qt5QWindowIcon", nullptr)) && GetTickCount64() < end)
        Sleep(50);
    return standIn;
}

int Send(int argc, wchar_t **argv)
{
    const HWND standIn = FindStandIn();
    if (!standIn)
    {
        std::fprintf(stderr, "no stand-in window\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i)
    {
        const std::wstring_view command(argv[i]);
        COPYDATASTRUCT data{kStandInCommand, static_cast<DWORD>(command.size() * sizeof(wchar_t)),
                            argv[i]};
        DWORD_PTR applied = 0;
        if (!SendMessageTimeoutW(standIn, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                 SMTO_NORMAL, 5000, &applied) ||
            !applied)
        {
            std::fprintf(stderr, "the stand-in did not apply %ls\n", argv[i]);
            return 1;
        }
    }
    return 0;
}

std::wstring TextOf(HWND hwnd)
{
    return GetWindowString(hwnd).value_or(L"");
}

// The colour that most of the status line's non-background pixels have, by name.
const char *InkOf(HWND edit)
{
    RECT r{};
    GetWindowRect(edit, &r);
    const HDC dc = GetDC(nullptr); // the screen: what a person sees
    int blue = 0, red = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
        {
            const COLORREF c = GetPixel(dc, x, y);
            if (c == CLR_INVALID || c == RGB(255, 255, 255))
                continue;
            const int b = GetBValue(c), g = GetGValue(c), rr = GetRValue(c);
            if (b > 128 && rr < 96 && g < 96)
                ++blue;
            else if (rr > 128 && b < 96 && g < 96)
                ++red;
        }
    ReleaseDC(nullptr, dc);
    return blue > red ? "blue" : red > blue ? "red" : "no colour";
}

int Wait(int argc, wchar_t **argv)
{
    const std::wstring want = argc > 2 ? argv[2] : L"";
    const DWORD timeout = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 10000;
    const ULONGLONG end = GetTickCount64() + timeout;
    for (;;)
    {
        const HWND monitor = FindWindowW(L"TForm2", L"Form2");
        // The edits in creation order: the status line first, then the corner-text line.
        const HWND status = monitor ? FindWindowExW(monitor, nullptr, L"Edit", nullptr) : nullptr;
        const HWND corner = status ? FindWindowExW(monitor, status, L"Edit", nullptr) : nullptr;
        if (corner && TextOf(status) == want)
        {
            std::printf("monitor shows: status \"%ls\" in %s, corner text \"%ls\"\n",
                        TextOf(status).c_str(), InkOf(status), TextOf(corner).c_str());
            return 0;
        }
        if (GetTickCount64() >= end)
        {
            std::fprintf(stderr,
                         "the monitor's status line did not read \"%ls\" (it reads \"%ls\")\n",
                         want.c_str(), status ? TextOf(status).c_str() : L"");
            return 1;
        }
        Sleep(50);
    }
}

// One line per window, "standin" and "monitor", each with its window rectangle as an ImageMagick
// geometry (WIDTHxHEIGHT+LEFT+TOP): scripts/pictures.sh cuts the demo's screenshots there.
int Where()
{
    const HWND standIn = FindStandIn();
    const HWND monitor = FindWindowW(L"TForm2", L"Form2");
    if (!standIn || !monitor)
    {
        std::fprintf(stderr, "no %s window\n", standIn ? "monitor" : "stand-in");
        return 1;
    }
    for (const auto &[name, hwnd] : {std::pair{"standin", standIn}, std::pair{"monitor", monitor}})
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        std::printf("%s %ldx%ld+%ld+%ld\n", name, r.right - r.left, r.bottom - r.top, r.left,
                    r.top);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring_view verb = argc > 1 ? argv[1] : L"";
    if (verb == L"send")
        return Send(argc, argv);
    if (verb == L"wait")
        return Wait(argc, argv);
    if (verb == L"where")
        return Where();
    std::fprintf(stderr,
                 "usage: DemoCtl send COMMAND... | DemoCtl wait TEXT [MS] | DemoCtl where\n");
    return 2;
}

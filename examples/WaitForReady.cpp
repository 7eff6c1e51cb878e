// Waits until Pimbrel shows a fresh READY, as a script that drives the CAD program would before
// its next command: READY from a look that began after WaitForReady started (or, with
// LATER_MS, that much later: the CAD program may take a moment after its keys arrive to show
// its prompt), never the READY of a look made before the script's last command. It asks the
// monitor window which look made its verdict (see LastLook.h, copied with this file), prints
// each new status line text and tells the outcome by its exit code:
//   WaitForReady [TIMEOUT_MS [LATER_MS]]    (30000 and 0 by default)
//   0  the status line reads READY, from a look that began after WaitForReady started
//   1  the monitor was found but did not show such a READY in time
//   2  no monitor window was found in time
// Build (C++17, user32 only), for example with MinGW-w64, which links user32 by default:
//   x86_64-w64-mingw32-g++ -std=c++17 -O2 -static -municode -o WaitForReady.exe WaitForReady.cpp
#include "LastLook.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t **argv)
{
    const DWORD timeoutMs = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 30000;
    const DWORD laterMs = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 0;
    const pimbrel::WaitResult result =
        pimbrel::WaitForFreshReady(timeoutMs, laterMs, [](const wchar_t *text) {
            std::printf("status line: \"%ls\"\n", text);
            std::fflush(stdout); // for a script that reads along
        });
    if (result.exitCode == 2)
        std::printf("no Pimbrel window within %lu ms\n", timeoutMs);
    else if (result.exitCode == 1)
        std::printf("not READY within %lu ms\n", timeoutMs);
    return result.exitCode;
}

// Waits until Pimbrel shows a READY that saw the script's last command, as a script that drives
// the CAD program would before its next one: start it right after sending the command. READY
// counts only from a look that began after WaitForReady started, and only once a look since then
// read BUSY (the command's response was on the screen) or LATER_MS have passed (the settling time:
// a CAD program takes a moment to draw its response); after a look that the CAD program did not
// answer, it starts that over from the first look answered again. It follows the first monitor
// window it finds (see scripting/FreshReady.h and scripting/LastLookMessage.h), prints each new
// status line text and tells the outcome by its exit code:
//   WaitForReady [TIMEOUT_MS [LATER_MS]]    (30000 and 500 by default)
//   0  the status line reads READY, from a look that saw the command
//   1  the monitor was found but did not show such a READY in time
//   2  no monitor window answered in time
//   3  the monitor window closed, or was started anew, during the wait
//   4  windows of the monitor's class and caption answer only 0: none knows the message (an
//      older Pimbrel, or another program's window)
//   5  the arguments are not whole milliseconds from 0 to 86400000
// Build (C++17, user32 only) from the folder that holds examples/ and scripting/, for example with
// MinGW-w64, which links user32 by default:
//   x86_64-w64-mingw32-g++ -std=c++17 -O2 -static -municode -I. -o WaitForReady.exe
//       examples/WaitForReady.cpp
#include "scripting/FreshReady.h"

#include <windows.h>

#include <cstdio>
#include <optional>

namespace
{

constexpr int kBadArguments = 5;
constexpr unsigned long kMaxMs = 86400000; // a day

// A whole number of milliseconds up to kMaxMs, digits alone: "abc", "30s" or "-1" is a typo, which
// must not pass for a wait of 0 ms or 50 days and so for a busy CAD program.
std::optional<DWORD> Milliseconds(const wchar_t *text)
{
    unsigned long value = 0;
    for (const wchar_t *c = text; *c; ++c)
    {
        if (*c < L'0' || *c > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(*c - L'0');
        if (value > kMaxMs)
            return std::nullopt;
    }
    if (!*text)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::optional<DWORD> timeoutMs = argc > 1 ? Milliseconds(argv[1]) : 30000;
    const std::optional<DWORD> laterMs = argc > 2 ? Milliseconds(argv[2]) : pimbrel::kSettleMs;
    if (argc > 3 || !timeoutMs || !laterMs)
    {
        std::fprintf(stderr,
                     "usage: WaitForReady [TIMEOUT_MS [LATER_MS]], whole milliseconds "
                     "from 0 to %lu (30000 and %lu by default)\n",
                     kMaxMs, pimbrel::kSettleMs);
        return kBadArguments;
    }
    const pimbrel::WaitResult result =
        pimbrel::WaitForFreshReady(*timeoutMs, *laterMs, [](const wchar_t *text) {
            std::printf("status line: \"%ls\"\n", text);
            std::fflush(stdout); // for a script that reads along
        });
    switch (result.exitCode)
    {
    case pimbrel::kNotReady:
        std::printf("not READY within %lu ms\n", *timeoutMs);
        break;
    case pimbrel::kNoMonitor:
        std::printf("no Pimbrel window within %lu ms\n", *timeoutMs);
        break;
    case pimbrel::kMonitorGone:
        std::printf("the Pimbrel window closed or was started anew while waiting\n");
        break;
    case pimbrel::kMonitorTooOld:
        std::printf("the Pimbrel window does not answer %ls: a Pimbrel older than this example\n",
                    pimbrel::kLastLookMessage);
        break;
    }
    return result.exitCode;
}

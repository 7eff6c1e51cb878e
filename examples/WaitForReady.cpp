// Waits until Pimbrel shows a READY that saw the script's last command, as a script that drives
// the CAD program would before its next one: start it right after sending the command. It follows
// the rule of scripting/ReadyRule.h (docs/scripting.md says what it promises), asking the first
// monitor window it finds (scripting/FreshReady.h), prints what it waits for and each new
// verdict, and tells the outcome by its exit code; /?, -h or --help says all of it.
// Build (C++17, user32 only) from the folder that holds examples/ and scripting/, for example with
// MinGW-w64, which links user32 by default:
//   x86_64-w64-mingw32-g++ -std=c++17 -O2 -static -municode -I. -o WaitForReady.exe
//       examples/WaitForReady.cpp
#include "scripting/FreshReady.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>

namespace
{

constexpr int kBadArguments = 5;
constexpr unsigned long kMaxMs = 86400000; // a day
constexpr unsigned long kDefaultTimeoutMs = 30000;
// The least time-out: the look under way when the wait starts and the next, beyond LATER_MS.
constexpr unsigned long kLooksMs = 200;

constexpr char kUsage[] = "usage: WaitForReady [--busy-is-response] [TIMEOUT_MS [LATER_MS]]\n"
                          "       WaitForReady /? | -h | --help\n";

void PrintHelp()
{
    std::printf(
        "WaitForReady waits until Pimbrel shows a READY that saw your script's last command: start "
        "it right\nafter sending the command, and send the next once it ends with exit code 0.\n\n"
        "%s\n"
        "  TIMEOUT_MS   how long to wait in all, in whole milliseconds: %lu by default, at least\n"
        "               LATER_MS + %lu (the look under way and the next)\n"
        "  LATER_MS     the settling time, %lu ms by default: READY counts only from a look that "
        "began\n"
        "               once the command line had read READY for this long, since the command "
        "and since\n"
        "               the CAD program last showed anything else or paused; 0: from any look "
        "that\n"
        "               began after the command\n"
        "  --busy-is-response\n"
        "               READY from the look after the first BUSY, a settling time sooner: only "
        "where the\n"
        "               command line never shows your typed command before its response\n\n"
        "Exit codes:\n"
        "  0  READY, from a look that saw the command\n"
        "  1  the Pimbrel window answered, but showed no such READY in time\n"
        "  2  no Pimbrel window answered in time\n"
        "  3  the Pimbrel window closed, or was started anew, during the wait\n"
        "  4  windows of Pimbrel's class and caption answer only 0: none knows the question (an "
        "older\n"
        "     Pimbrel, or another program's window)\n"
        "  5  a wrong argument, named with this usage; nothing was waited for\n",
        kUsage, kDefaultTimeoutMs, kLooksMs, static_cast<unsigned long>(pimbrel::kSettleMs));
}

int Refuse(const char *format, const wchar_t *argument, unsigned long number = 0)
{
    std::fprintf(stderr, "WaitForReady: ");
    std::fprintf(stderr, format, argument, number);
    std::fprintf(stderr, "\n%s", kUsage);
    return kBadArguments;
}

// A whole number of milliseconds up to kMaxMs, digits alone: "abc", "30s" or "-1" is a typo, which
// must not pass for a wait of 0 ms or 50 days and so for a busy CAD program.
std::optional<unsigned long> Milliseconds(const wchar_t *text)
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
    return value;
}

bool Is(const wchar_t *argument, const wchar_t *name)
{
    return std::wcscmp(argument, name) == 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    pimbrel::ReadyMode mode = pimbrel::ReadyMode::SettledLine;
    const wchar_t *numbers[2] = {};
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const wchar_t *a = argv[i];
        if (Is(a, L"/?") || Is(a, L"-h") || Is(a, L"--help"))
        {
            PrintHelp();
            return 0;
        }
        if (Is(a, L"--busy-is-response") || Is(a, L"/busy-is-response"))
            mode = pimbrel::ReadyMode::BusyIsResponse;
        else if ((a[0] == L'-' || a[0] == L'/') && !(a[1] >= L'0' && a[1] <= L'9'))
            return Refuse("unknown option \"%ls\"", a);
        else if (count == 2)
            return Refuse("one argument too many: \"%ls\"", a);
        else
            numbers[count++] = a;
    }
    unsigned long ms[2] = {kDefaultTimeoutMs, pimbrel::kSettleMs};
    for (int i = 0; i < count; ++i)
    {
        const std::optional<unsigned long> value = Milliseconds(numbers[i]);
        if (!value)
            return Refuse(i == 0 ? "TIMEOUT_MS \"%ls\" is not whole milliseconds from 0 to %lu"
                                 : "LATER_MS \"%ls\" is not whole milliseconds from 0 to %lu",
                          numbers[i], kMaxMs);
        ms[i] = *value;
    }
    const unsigned long timeoutMs = ms[0], laterMs = ms[1];
    // A shorter wait could only ever end with exit code 1, whatever the CAD program does.
    if (timeoutMs < laterMs + kLooksMs)
        return Refuse("TIMEOUT_MS \"%ls\" is too short for any READY to come: at least LATER_MS "
                      "+ 200, %lu",
                      count > 0 ? numbers[0] : L"30000", laterMs + kLooksMs);

    if (mode == pimbrel::ReadyMode::BusyIsResponse)
        std::printf("waiting up to %lu ms for a READY after the command's first BUSY, or once the "
                    "command line has read READY for %lu ms\n",
                    timeoutMs, laterMs);
    else
        std::printf("waiting up to %lu ms for a READY once the command line has read READY for "
                    "%lu ms since the command\n",
                    timeoutMs, laterMs);
    std::fflush(stdout); // for a script that reads along
    const pimbrel::WaitResult result = pimbrel::WaitForFreshReady(
        static_cast<DWORD>(timeoutMs), static_cast<DWORD>(laterMs),
        [](const wchar_t *text) {
            std::printf("status line: \"%ls\"\n", text);
            std::fflush(stdout);
        },
        mode,
        [] {
            std::printf("no Pimbrel window yet: is Pimbrel.exe running? Waiting for one\n");
            std::fflush(stdout);
        });
    switch (result.exitCode)
    {
    case pimbrel::kNotReady:
        std::printf("not READY within %lu ms\n", timeoutMs);
        break;
    case pimbrel::kNoMonitor:
        std::printf("no Pimbrel window within %lu ms\n", timeoutMs);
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

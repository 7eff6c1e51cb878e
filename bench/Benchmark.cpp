// The benchmark's entry: runs the measures in the order docs/performance.md lists them, each from
// its own file (see Measures.h), and prints their figures as tables. Run under Wine by
// scripts/bench.sh.
//
//   Benchmark [REST_SECONDS]     the whole run; the program, and each floor, rests 45 seconds in
//                                all unless told
//   Benchmark windows N EVENT    helper: keeps N top-level windows open until told to quit
//   Benchmark floor-on-timer window|message-only EVENT
//                                helper: the floor on a 100 ms timer until told to quit, on a
//                                window like the monitor's or on a message-only window
#include "bench/Figures.h"
#include "bench/Measures.h"
#include "testsupport/WindowLists.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace
{

int RunBenchmark(DWORD restSeconds)
{
    const LONGLONG runStart = Now();
    std::printf("Pimbrel benchmark: %d x %d screen, %zu top-level windows before it starts\n",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                TopLevelWindows().size());
    CheckFloorReadsReadyAsTick();
    {
        const auto form = NewForm();
        MeasureTickAgainstFloor(*form);
        MeasureGrowth(*form);
        MeasureLateWindow(*form);
    }
    CountWritesAndRepaints();
    MeasureAtRest(restSeconds);
    std::printf("\nbenchmark run time: %.0f s\n", Microseconds(Now() - runStart) / 1e6);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    try
    {
        if (argc == 4 && std::wstring_view(argv[1]) == L"windows")
            return RunOtherWindows(std::wcstol(argv[2], nullptr, 10), argv[3]);
        if (argc == 4 && std::wstring_view(argv[1]) == L"floor-on-timer" &&
            (std::wstring_view(argv[2]) == L"window" ||
             std::wstring_view(argv[2]) == L"message-only"))
            return RunFloorOnTimer(std::wstring_view(argv[2]) == L"window", argv[3]);
        return RunBenchmark(argc == 2 ? std::wcstoul(argv[1], nullptr, 10) : 45);
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}

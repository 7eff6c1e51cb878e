// Growth: the tick, and its floor, with 10, 100 and 1,000 other top-level windows (shown, of a
// helper process, above the CAD window) and with 10, 100 and 1,000 windows before the command
// window (stand-in decoys=N). The helper process is this benchmark started as
// `Benchmark windows N EVENT`.
#include "bench/HelperProcess.h"
#include "bench/Measures.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "testsupport/WindowLists.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// N top-level windows of another process, as other programs' windows would be: shown, 4 x 4
// pixels each in the screen's bottom-right corner, away from the stand-in and the monitor, and
// above the stand-in in z-order because they are created after it.
class OtherWindows : public HelperProcess
{
  public:
    explicit OtherWindows(int count)
        : HelperProcess({L"windows", std::to_wstring(count)},
                        L"PimbrelBenchOtherWindows" + std::to_wstring(GetCurrentProcessId()) +
                            L"." + std::to_wstring(count),
                        "the other windows did not open")
    {
    }
};

struct GrowthRow
{
    int windows;
    int seen; // windows the searches walk through, counted
    double tick, floor;
    int notReady;
};

void PrintGrowth(const char *title, const std::vector<GrowthRow> &rows)
{
    std::printf("\n%s\n", title);
    std::printf("  %8s %8s %14s %14s %8s %10s\n", "N", "walked", "tick median", "floor median",
                "ratio", "not ready");
    for (const GrowthRow &r : rows)
        std::printf("  %8d %8d %11.0f us %11.0f us %8.2f %10d\n", r.windows, r.seen, r.tick,
                    r.floor, r.tick / r.floor, r.notReady);
    const GrowthRow &first = rows.front();
    const GrowthRow &last = rows.back();
    std::printf("  cost per extra window (%d to %d): tick %.2f us, floor %.2f us\n", first.windows,
                last.windows, (last.tick - first.tick) / (last.windows - first.windows),
                (last.floor - first.floor) / (last.windows - first.windows));
}

constexpr int kGrowthPasses = 100; // of the tick and of the floor, for each N

// One row: the windows each search walks are the top-level windows, or all windows in the CAD
// main window (the decoys, then the command window's dock and what it holds).
GrowthRow MeasureGrowthPoint(TForm2 &form, int windows, bool topLevel)
{
    TickUntilReady(form);
    const TickAndFloor t = TimeTickAndFloor(form, kGrowthPasses);
    const size_t walked =
        topLevel ? TopLevelWindows().size() : ChildWindows(ZelkMainWinHandle).size();
    return {windows, static_cast<int>(walked), t.tick, t.floor, t.notReady};
}

} // namespace

void MeasureGrowth(TForm2 &form)
{
    std::vector<GrowthRow> rows;
    {
        const StandInProcess standIn;
        for (int n : {10, 100, 1000})
        {
            const OtherWindows others(n);
            rows.push_back(MeasureGrowthPoint(form, n, true));
        }
    }
    PrintGrowth("tick with N other top-level windows, of another process, above the CAD window",
                rows);
    rows.clear();
    for (int n : {10, 100, 1000})
    {
        const StandInProcess standIn({L"decoys=" + std::to_wstring(n)});
        rows.push_back(MeasureGrowthPoint(form, n, false));
    }
    PrintGrowth("tick with N windows before the command window (stand-in decoys=N)", rows);
}

int RunOtherWindows(int count, const wchar_t *eventName)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = L"BenchOtherWindow";
    RegisterClassW(&wc);
    const int right = GetSystemMetrics(SM_CXSCREEN);
    const int bottom = GetSystemMetrics(SM_CYSCREEN);
    std::vector<UniqueWindow> windows;
    for (int i = 0; i < count; ++i)
        windows.emplace_back(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName,
                                             L"Other window", WS_POPUP | WS_VISIBLE,
                                             right - 4 * (1 + i % 60), bottom - 4 * (1 + i / 60), 4,
                                             4, nullptr, nullptr, wc.hInstance, nullptr));
    PumpMessages();
    const UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName));
    SetEvent(ready.get());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

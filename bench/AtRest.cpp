// The real Pimbrel.exe at rest beside a ready stand-in, started as a separate process: the time
// from process start to its status line first reading READY (read from outside), its CPU time
// over the rest and its peak working set; beside it over the same rest, the floor's calls on the
// same 100 ms timer in processes of their own (this benchmark started as
// `Benchmark floor-on-timer WHERE EVENT`): on a visible window like the monitor's, the CPU time
// that the monitor at rest is held to, and on a message-only window, which shows what the window
// itself costs. Side by side, all three meet the same load of the machine.
#include "bench/Figures.h"
#include "bench/HelperProcess.h"
#include "bench/Measures.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "widgets/Edit.h"
#include "widgets/Form.h"
#include "widgets/Image.h"
#include "win32/LastError.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

double Seconds(FILETIME f)
{
    return static_cast<double>(static_cast<ULONGLONG>(f.dwHighDateTime) << 32 | f.dwLowDateTime) /
           1e7;
}

// CPU time of a process as the sum of its threads' own accounting.
double ThreadTimesCpu(DWORD processId)
{
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        ThrowLastError("Cannot list the threads");
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    double total = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry))
    {
        if (entry.th32OwnerProcessID != processId)
            continue;
        const UniqueKernelHandle thread(
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created, exited, kernel, user;
        if (thread && GetThreadTimes(thread.get(), &created, &exited, &kernel, &user))
            total += Seconds(kernel) + Seconds(user);
    }
    return total;
}

double ProcessTimesCpu(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        ThrowLastError("Cannot read the process's times");
    return Seconds(kernel) + Seconds(user);
}

// CPU time of another process by GetProcessTimes, as Windows documents it, unless it gives this
// process's own times, as Wine 8.0 does: then by its threads' times. Says which.
struct Cpu
{
    double seconds;
    const char *method;
};

Cpu CpuOf(HANDLE process, DWORD processId)
{
    const double ownBefore = ProcessTimesCpu(GetCurrentProcess());
    const double other = ProcessTimesCpu(process);
    const double ownAfter = ProcessTimesCpu(GetCurrentProcess());
    if (other < ownBefore || other > ownAfter)
        return {other, "GetProcessTimes"};
    return {ThreadTimesCpu(processId),
            "GetThreadTimes over its threads: GetProcessTimes gave this process's own times"};
}

// The floor on the monitor's timer, in a process of its own, from its first pass on; ended with
// its owner.
class FloorOnTimer : public HelperProcess
{
  public:
    explicit FloorOnTimer(bool inWindow)
        : HelperProcess({L"floor-on-timer", inWindow ? L"window" : L"message-only"},
                        L"PimbrelBenchFloorOnTimer" + std::to_wstring(GetCurrentProcessId()) +
                            (inWindow ? L".window" : L".message-only"),
                        "the floor on a timer did not start")
    {
    }

    Cpu CpuTime() const
    {
        return CpuOf(Started().process.get(), Started().processId);
    }
};

constexpr wchar_t kFloorClass[] = L"PimbrelBenchFloor";

// What the monitor has at rest beyond its looks: a visible, always-on-top window of its client
// size with its two lines and its preview, as TForm2 lays them out. Its own class and caption, so
// that nothing takes it for the monitor, and in the screen's top-right corner, away from the
// stand-in and from the monitor at the centre.
class FloorWindow : public TForm
{
  public:
    FloorWindow() : TForm(Layout())
    {
    }

  private:
    static TFormLayout Layout()
    {
        return {
            .className = kFloorClass,
            .caption = L"Floor",
            .clientWidth = 171,
            .clientHeight = 87,
            .screenCenter = false,
            .left = GetSystemMetrics(SM_CXSCREEN) - 240,
            .top = 40,
            .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
            .stayOnTop = true,
            .color = clBtnFace,
            .fontName = L"Tahoma",
            .fontHeight = -11,
            .fontColor = clWindowText,
        };
    }

    TImage image_{*this, {8, 62, 150, 18}};
    TEdit status_{*this, {8, 35, 150, 21}, L"Edit1"};
    TEdit corner_{*this, {8, 8, 150, 21}, L"Edit2"};
};

} // namespace

void MeasureAtRest(DWORD restSeconds)
{
    const StandInProcess standIn;
    const LONGLONG start = Now();
    MonitorProcess monitor;
    const double shownMs = Microseconds(Now() - start) / 1000;
    const bool ready = WaitFor([&] { return monitor.Status() == L"READY"; }, 30000);
    const double readyMs = Microseconds(Now() - start) / 1000;
    const FloorOnTimer floorInWindow(true);
    const FloorOnTimer floorMessageOnly(false);
    const HWND floorWindow = FindWindowW(kFloorClass, nullptr);
    DWORD floorWindowOwner = 0;
    GetWindowThreadProcessId(floorWindow, &floorWindowOwner);
    if (!IsWindowVisible(floorWindow) || floorWindowOwner != floorInWindow.Started().processId)
        throw std::runtime_error("the floor's window does not show");
    const Cpu windowAtStart = floorInWindow.CpuTime();
    const Cpu messageOnlyAtStart = floorMessageOnly.CpuTime();
    const Cpu cpuAtReady = CpuOf(monitor.Process(), monitor.ProcessId());
    Sleep(restSeconds * 1000);
    const Cpu cpuAtEnd = CpuOf(monitor.Process(), monitor.ProcessId());
    const double windowRested = floorInWindow.CpuTime().seconds - windowAtStart.seconds;
    const double messageOnlyRested =
        floorMessageOnly.CpuTime().seconds - messageOnlyAtStart.seconds;
    const bool stillReady = monitor.Status() == L"READY";
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool haveMemory = K32GetProcessMemoryInfo(monitor.Process(), &memory, sizeof memory);
    monitor.Close();

    const double rested = cpuAtEnd.seconds - cpuAtReady.seconds;
    const double periods = 10.0 * restSeconds; // of 100 ms
    std::printf("\nPimbrel.exe at rest beside a ready stand-in, started as a separate process\n");
    std::printf("  start to window shown:            %.0f ms\n", shownMs);
    std::printf("  start to first READY:             %.0f ms%s\n", readyMs,
                ready ? "" : " (never read READY)");
    std::printf("  CPU time over %lu s after READY:   %.2f s (%.1f%% of one core, %.2f ms per "
                "100 ms timer period)\n",
                restSeconds, rested, 100 * rested / restSeconds, 1000 * rested / periods);
    std::printf("  the floor on the timer beside it, over the same %lu s:\n", restSeconds);
    std::printf("    on a window like the monitor's: %.2f s (%.2f ms per period)\n", windowRested,
                1000 * windowRested / periods);
    std::printf("    on a message-only window:       %.2f s (%.2f ms per period)\n",
                messageOnlyRested, 1000 * messageOnlyRested / periods);
    std::printf("    the window's cost:              %.2f ms per period (%.2f times the floor "
                "on a message-only window)\n",
                1000 * (windowRested - messageOnlyRested) / periods,
                windowRested / messageOnlyRested);
    std::printf("  ratio at rest monitor / floor on its window: %.2f   (goal: 1.05 or less)\n",
                rested / windowRested);
    std::printf("  (monitor / floor on a message-only window: %.2f)\n", rested / messageOnlyRested);
    std::printf("  CPU time from start to the end:   %.2f s (%s)\n", cpuAtEnd.seconds,
                cpuAtEnd.method);
    if (haveMemory)
        std::printf("  peak working set:                 %.1f MiB\n",
                    memory.PeakWorkingSetSize / 1048576.0);
    else
        std::printf("  peak working set:                 unknown (K32GetProcessMemoryInfo "
                    "failed)\n");
    std::printf("  status line at the end:           %s\n", stillReady ? "READY" : "not READY");
}

int RunFloorOnTimer(bool inWindow, const wchar_t *eventName)
{
    // The floor's results are not written into the lines: the monitor at rest writes nothing once
    // it reads READY (it skips identical texts and an identical preview), so writing nothing is
    // what reaches the window system from both.
    std::unique_ptr<FloorWindow> form;
    UniqueWindow messageOnly;
    HWND window = nullptr;
    if (inWindow)
    {
        form = std::make_unique<FloorWindow>();
        window = form->Handle();
        // As the monitor's main form: a taskbar button of its own.
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        // Shown without the focus, which stays with the monitor started before it.
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    else
    {
        messageOnly.reset(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          GetModuleHandleW(nullptr), nullptr));
        window = messageOnly.get();
    }
    // As the monitor's timer: WM_TIMER every 100 ms, here posted to the window itself.
    if (!window || !SetTimer(window, 1, 100, nullptr))
        ThrowLastError("Cannot start the floor's timer");
    FloorPass(); // what a first tick makes once, before the rest is counted
    const UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName));
    SetEvent(ready.get());
    // The monitor's message loop, window or not, so that the two floors differ by the window only.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        if (msg.message == WM_TIMER && msg.hwnd == window)
            FloorPass();
        if (IsDialogMessageW(window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// The real Pimbrel.exe at rest beside a ready stand-in, started as a separate process: the time
// from process start to its status line first reading READY (read from outside), its CPU time
// at rest and its peak working set; against it, the floor's calls on the same 100 ms timer in
// processes of their own (this benchmark started as `Benchmark floor-on-timer WHERE EVENT`): on a
// visible window like the monitor's, the CPU time that the monitor at rest is held to, and on a
// message-only window, which shows what the window itself costs.
//
// The three never run at the same time. Side by side on the same two cores as Xvfb and the
// wineserver, each paid for the others, by an amount that changed from run to run by far more
// than the monitor differs from its floor. So each rests alone beside the stand-in, in blocks that
// alternate over a few rounds, and whatever the machine's load does over the run reaches all three
// alike.
#include "app/RecentLooksMessage.h"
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

#include <algorithm>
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

// A count in memory shared by name, so that the benchmark reads how many passes a floor made
// without sending it anything. Either side may come first: the second opens the first's.
class SharedCount
{
  public:
    explicit SharedCount(const std::wstring &name)
        : mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(LONG), name.c_str())),
          view_(mapping_ ? MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG))
                         : nullptr)
    {
        if (!view_)
            ThrowLastError("Cannot share the floor's count of passes");
    }

    void Add()
    {
        InterlockedIncrement(static_cast<volatile LONG *>(view_.get()));
    }
    LONG Value() const
    {
        return *static_cast<volatile LONG *>(view_.get());
    }

  private:
    using UniqueView = UniqueHandle<void *, UnmapViewOfFile>;
    UniqueKernelHandle mapping_;
    UniqueView view_;
};

std::wstring PassesName(const std::wstring &eventName)
{
    return eventName + L".passes";
}

// The floor on the monitor's timer, in a process of its own, from its first pass on; ended with
// its owner.
class FloorOnTimer
{
  public:
    explicit FloorOnTimer(bool inWindow)
        : helper_({L"floor-on-timer", inWindow ? L"window" : L"message-only"}, EventName(inWindow),
                  "the floor on a timer did not start"),
          passes_(PassesName(EventName(inWindow)))
    {
    }

    DWORD ProcessId() const
    {
        return helper_.Started().processId;
    }
    Cpu CpuTime() const
    {
        return CpuOf(helper_.Started().process.get(), helper_.Started().processId);
    }
    // The passes made on the timer since the floor said it was ready.
    LONG Passes() const
    {
        return passes_.Value();
    }

  private:
    static std::wstring EventName(bool inWindow)
    {
        return L"PimbrelBenchFloorOnTimer" + std::to_wstring(GetCurrentProcessId()) +
               (inWindow ? L".window" : L".message-only");
    }

    HelperProcess helper_;
    SharedCount passes_; // opened once the floor, which made it, is ready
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

// The three compared, each at rest in blocks of its own.
enum Rester
{
    kMonitor,
    kFloorOnWindow,
    kFloorMessageOnly,
    kResters
};

constexpr const char *kResterName[kResters] = {"monitor", "window", "message-only"};

// Rounds of one block each of the three; the order turns each round, so that none is always
// first.
constexpr int kRounds = 3;

// Between ready and the block, not counted: what is left of the start (the first paints) and of
// the process before, whose ending the wineserver, Xvfb and Wine's desktop process still work on.
constexpr DWORD kSettleMs = 2000;

struct Block
{
    double cpu = 0;  // seconds
    LONG passes = 0; // a floor's on its timer; the monitor's are not counted
};

// What the monitor's blocks show beyond their CPU time.
struct MonitorStart
{
    double shownMs = 0, readyMs = 0;
    bool ready = false, stillReady = false;
    double peakMiB = -1; // unknown when K32GetProcessMemoryInfo fails
    Cpu fromStart{};     // at the end of its block
    // Its last looks as it keeps them, asked for once the block has ended: how far apart they
    // began, against the floors' passes counted over the block.
    size_t looks = 0;
    double lookSpacingMs = 0;
};

// Pimbrel.exe started anew, waited for until its status line reads READY, at rest for a block
// after settling, then closed.
Block RestMonitor(DWORD blockMs, MonitorStart &seen)
{
    const LONGLONG start = Now();
    MonitorProcess monitor;
    seen.shownMs = Microseconds(Now() - start) / 1000;
    seen.ready = WaitFor([&] { return monitor.Status() == L"READY"; }, 30000);
    seen.readyMs = Microseconds(Now() - start) / 1000;
    Sleep(kSettleMs);
    // As the floor's window: the focus in its first line, whose caret blinks.
    if (GetForegroundWindow() != monitor.Form())
        throw std::runtime_error("the monitor's window is not in the foreground");
    const Cpu atStart = CpuOf(monitor.Process(), monitor.ProcessId());
    Sleep(blockMs);
    seen.fromStart = CpuOf(monitor.Process(), monitor.ProcessId());
    const pimbrel::AskedRecords asked = pimbrel::AskRecentLooks(monitor.Form());
    if (asked.outcome == pimbrel::AskedRecords::Outcome::Records && asked.records.size() >= 2)
    {
        seen.looks = asked.records.size();
        seen.lookSpacingMs =
            pimbrel::CounterMs(asked.records.back().began - asked.records.front().began) /
            static_cast<double>(seen.looks - 1);
    }
    seen.stillReady = monitor.Status() == L"READY";
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (K32GetProcessMemoryInfo(monitor.Process(), &memory, sizeof memory))
        seen.peakMiB = memory.PeakWorkingSetSize / 1048576.0;
    monitor.Close();
    return {seen.fromStart.seconds - atStart.seconds};
}

// A floor started anew, waited for until it is ready, at rest for a block after settling, then
// ended.
Block RestFloor(bool inWindow, DWORD blockMs)
{
    const FloorOnTimer floor(inWindow);
    if (inWindow)
    {
        const HWND window = FindWindowW(kFloorClass, nullptr);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (!IsWindowVisible(window) || owner != floor.ProcessId())
            throw std::runtime_error("the floor's window does not show");
    }
    Sleep(kSettleMs);
    if (inWindow && GetForegroundWindow() != FindWindowW(kFloorClass, nullptr))
        throw std::runtime_error(
            "the floor's window is not in the foreground, as the monitor's is");
    const LONG passesAtStart = floor.Passes();
    const Cpu atStart = floor.CpuTime();
    Sleep(blockMs);
    const Cpu atEnd = floor.CpuTime();
    return {atEnd.seconds - atStart.seconds, floor.Passes() - passesAtStart};
}

} // namespace

void MeasureAtRest(DWORD restSeconds)
{
    const StandInProcess standIn;
    const DWORD blockMs = restSeconds * 1000 / kRounds;
    Block blocks[kRounds][kResters];
    MonitorStart starts[kRounds];
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kResters; ++i)
        {
            const int who = (round + i) % kResters;
            blocks[round][who] = who == kMonitor ? RestMonitor(blockMs, starts[round])
                                                 : RestFloor(who == kFloorOnWindow, blockMs);
        }

    double cpu[kResters]{};
    LONG passes[kResters]{};
    for (const auto &round : blocks)
        for (int who = 0; who < kResters; ++who)
        {
            cpu[who] += round[who].cpu;
            passes[who] += round[who].passes;
        }
    const double seconds = kRounds * blockMs / 1000.0;
    const double periods = 10 * seconds; // of 100 ms
    const double rested = cpu[kMonitor];
    const double windowRested = cpu[kFloorOnWindow];
    const double messageOnlyRested = cpu[kFloorMessageOnly];

    std::printf("\nPimbrel.exe at rest beside a ready stand-in, started as a separate process, "
                "against the floor\n  on the same timer: each of the three alone beside the "
                "stand-in in %d rounds, started, left\n  %.0f s once ready, counted over a block "
                "of %.1f s and ended; the order turns each round\n",
                kRounds, kSettleMs / 1000.0, blockMs / 1000.0);
    std::printf("  start to window shown:            %.0f ms (the later rounds:",
                starts[0].shownMs);
    for (int round = 1; round < kRounds; ++round)
        std::printf(" %.0f", starts[round].shownMs);
    std::printf(" ms)\n  start to first READY:             %.0f ms (the later rounds:",
                starts[0].readyMs);
    for (int round = 1; round < kRounds; ++round)
        std::printf(" %.0f", starts[round].readyMs);
    std::printf(" ms)");
    for (int round = 0; round < kRounds; ++round)
        if (!starts[round].ready)
            std::printf(" (never read READY in round %d)", round + 1);
    std::printf("\n  CPU time over %.0f s after READY:   %.2f s (%.1f%% of one core, %.2f ms per "
                "100 ms timer period)\n",
                seconds, rested, 100 * rested / seconds, 1000 * rested / periods);
    std::printf("  its last looks at each block's end, as it keeps them:");
    for (const MonitorStart &start : starts)
        if (start.looks > 0)
            std::printf(" %zu, %.1f ms apart;", start.looks, start.lookSpacingMs);
        else
            std::printf(" not given;");
    std::printf("\n  the floor on the timer, alone over as many seconds:\n");
    std::printf("    on a window like the monitor's: %.2f s (%.2f ms per period; %ld passes, "
                "%.2f a second)\n",
                windowRested, 1000 * windowRested / periods, passes[kFloorOnWindow],
                passes[kFloorOnWindow] / seconds);
    std::printf("    on a message-only window:       %.2f s (%.2f ms per period; %ld passes, "
                "%.2f a second)\n",
                messageOnlyRested, 1000 * messageOnlyRested / periods, passes[kFloorMessageOnly],
                passes[kFloorMessageOnly] / seconds);
    std::printf("    the window's cost:              %.2f ms per period (%.2f times the floor "
                "on a message-only window)\n",
                1000 * (windowRested - messageOnlyRested) / periods,
                windowRested / messageOnlyRested);
    std::printf("  ratio at rest monitor / floor on its window: %.2f   (goal: 1.05 or less)\n",
                rested / windowRested);
    std::printf("  (monitor / floor on a message-only window: %.2f)\n", rested / messageOnlyRested);
    std::printf("  round by round, CPU time over %.1f s of the monitor, the floor on its window "
                "and on a message-only\n  window, and the ratio monitor / floor on its window:\n",
                blockMs / 1000.0);
    double lowest = 1e300, highest = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const Block *b = blocks[round];
        const double ratio = b[kMonitor].cpu / b[kFloorOnWindow].cpu;
        lowest = std::min(lowest, ratio);
        highest = std::max(highest, ratio);
        std::printf("    round %d (%s, %s, %s): %.2f, %.2f, %.2f s; %.2f\n", round + 1,
                    kResterName[round % kResters], kResterName[(round + 1) % kResters],
                    kResterName[(round + 2) % kResters], b[kMonitor].cpu, b[kFloorOnWindow].cpu,
                    b[kFloorMessageOnly].cpu, ratio);
    }
    std::printf("    the rounds' ratios lie between %.2f and %.2f\n", lowest, highest);
    std::printf("  CPU time from start to the end:  ");
    for (const MonitorStart &start : starts)
        std::printf(" %.2f s,", start.fromStart.seconds);
    std::printf(" round by round (%s)\n", starts[0].fromStart.method);
    double peakMiB = 0;
    bool peakKnown = true;
    for (const MonitorStart &start : starts)
    {
        peakMiB = std::max(peakMiB, start.peakMiB);
        peakKnown = peakKnown && start.peakMiB >= 0;
    }
    if (peakKnown)
        std::printf("  peak working set:                 %.1f MiB (the largest of the rounds)\n",
                    peakMiB);
    else
        std::printf("  peak working set:                 unknown (K32GetProcessMemoryInfo "
                    "failed)\n");
    std::printf("  status line at the end, round by round:");
    for (const MonitorStart &start : starts)
        std::printf(" %s", start.stillReady ? "READY" : "not READY");
    std::printf("\n");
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
        // Shown as the monitor shows its form: in the foreground, the focus in the first line.
        ShowWindow(window, SW_SHOWNORMAL);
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
    SharedCount passes(PassesName(eventName));
    const UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName));
    SetEvent(ready.get());
    // The monitor's message loop, window or not, so that the two floors differ by the window only.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        if (msg.message == WM_TIMER && msg.hwnd == window)
        {
            FloorPass();
            passes.Add();
        }
        if (IsDialogMessageW(window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

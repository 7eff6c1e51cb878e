// The tick against its floor: TForm2::Timer1Timer called directly, against the bare window-system
// calls a tick must make, 1,000 of each in alternating blocks; where the time goes, from the steps
// each look times in its own record and from the floor's clock at the same points. Before any
// figure, the floor runs beside the tick through five stand-in states and must read ready exactly
// where the tick does, or the benchmark stops, so that the ratio's denominator cannot quietly stop
// describing the tick.
#include "app/LookRecord.h"
#include "app/Strip.h"
#include "bench/Figures.h"
#include "bench/Measures.h"
#include "host/DesktopView.h"
#include "host/Monitors.h"
#include "host/WindowPixels.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/Narrow.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/DpiAwareness.h"
#include "win32/LastError.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using pimbrel::kStepCount;
using pimbrel::Step;

constexpr const char *kStepNames[kStepCount] = {"window searches (main, command)",
                                                "enabled, hung, DPI, rect, 2 points",
                                                "corner text (2 messages)",
                                                "on view, capture, read again",
                                                "byte test",
                                                "show (3 controls)"};

// Step durations of one pass, in counter ticks.
using StepTimes = std::array<LONGLONG, kStepCount>;

// The floor's steps, timed as a look times its own: the counter read where each step ends, the
// time since the last reading charged to that step.
class StepClock
{
  public:
    StepClock() : last_(Now())
    {
    }
    void Mark(Step step)
    {
        const LONGLONG now = Now();
        spent_[step] += now - last_;
        last_ = now;
    }
    const StepTimes &Spent() const
    {
        return spent_;
    }

  private:
    LONGLONG last_;
    StepTimes spent_{};
};

// A look's steps from its record.
StepTimes StepsOf(const pimbrel::LookRecord &record)
{
    StepTimes spent{};
    for (int s = 0; s < kStepCount; ++s)
        spent[s] = pimbrel::Spent(record, s);
    return spent;
}

// ---- The floor: the calls a tick must make, bare -----------------------------------------------

BOOL CALLBACK FindMain(HWND h, LPARAM found)
{
    if (!IsCadMainWindow(h))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = h;
    return FALSE;
}

BOOL CALLBACK FindCommand(HWND h, LPARAM found)
{
    wchar_t text[256]{};
    if (GetWindowTextW(h, text, 255) == 0 || text != kCommandWindowText)
        return TRUE;
    *reinterpret_cast<HWND *>(found) = h;
    return FALSE;
}

// Whether this thread's desktop takes the input and the session is on a screen, by the calls the
// look makes (host/DesktopView.h), wtsapi32.dll held once as the monitor holds it.
bool DesktopOnView()
{
    static const DesktopWatch desktop;
    return desktop.Check() == DesktopView::OnView;
}

// One bare pass; true when it reads ready. It reads the clock where each step ends, as a look
// records its steps. A look creates its capture bitmap and takes the screen's DC every time, so
// the floor does too: one DIB section in a memory DC and one GetDC(nullptr) a pass. It also sets
// and restores the thread's DPI awareness around the rectangle, the points, the on-screen check
// and the copy, as the look must, and gives both text messages one shared bound, as the look does.
// Before the copy it asks whether the desktop is on view and whether the line is due to be
// redrawn, and after it reads the rectangle, the points and the redraw due again, as the look does.
bool Floor(StepClock &clock)
{
    HWND main = nullptr;
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
    HWND command = nullptr;
    EnumChildWindows(main, FindCommand, reinterpret_cast<LPARAM>(&command));
    const HWND input = GetWindow(GetWindow(command, GW_CHILD), GW_HWNDNEXT);
    clock.Mark(pimbrel::kSearches);

    const HWND root = GetAncestor(input, GA_ROOT);
    if (!IsWindowEnabled(input) || !IsWindowEnabled(root) || IsHungAppWindow(root))
        return false;
    // Whether the system draws the window stretched: its awareness and, unless per-monitor aware,
    // its top-level window's rectangle in its own coordinates and in physical pixels. The floor
    // knows the stand-in is not stretched here (the benchmark's display is at 100 %).
    const DpiCalls dpi = DpiCalls::Get();
    const DPI_AWARENESS_CONTEXT own = dpi.Supported() ? dpi.windowContext(input) : nullptr;
    if (own && dpi.awarenessOf(own) != DPI_AWARENESS_PER_MONITOR_AWARE)
    {
        RECT mine{}, physical{};
        {
            const ThreadDpiScope ownCoordinates(own);
            GetWindowRect(root, &mine);
        }
        const PerMonitorDpiScope physicalPixels;
        GetWindowRect(root, &physical);
    }
    const PerMonitorDpiScope physicalPixels;
    RECT r{};
    GetWindowRect(input, &r);
    const HWND h = WindowFromPoint(FirstProbe(r));
    const HWND h2 = WindowFromPoint(SecondProbe(r));
    clock.Mark(pimbrel::kChecks);

    const ULONGLONG deadline = GetTickCount64() + kAnswerTimeoutMs;
    DWORD_PTR length = 0;
    DWORD_PTR copied = 0;
    wchar_t text[kMaxWindowTextLength + 2];
    const bool answered =
        SendBefore(deadline, h, WM_GETTEXTLENGTH, 0, 0, length) &&
        SendBefore(deadline, h, WM_GETTEXT, std::min<DWORD_PTR>(length, kMaxWindowTextLength) + 1,
                   reinterpret_cast<LPARAM>(text), copied);
    clock.Mark(pimbrel::kCornerText);
    if (h != input || h2 != input || !DesktopOnView() || GetUpdateRect(input, nullptr, FALSE))
        return false;

    // A strip off the monitors is not copied: the tick looks first.
    const int left = r.left + kStripLeft, top = r.bottom - kStripRise;
    if (!WhollyOnMonitors({left, top, left + kStripWidth, top + kStripHeight}, MonitorRects()))
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kStripWidth;
    info.bmiHeader.biHeight = -kStripHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    const UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const UniqueDc memory(CreateCompatibleDC(nullptr));
    if (!dib || !memory)
        throw std::runtime_error("cannot make the floor's copy target");
    const SelectGuard selected(memory.get(), dib.get());
    {
        // Released within the step, as the look's copy releases it; the bitmap stays, as the
        // look's does, until the pass ends.
        const UniqueScreenDc display(GetDC(nullptr));
        BitBlt(memory.get(), 0, 0, kStripWidth, kStripHeight, display.get(), left, top,
               SRCCOPY | CAPTUREBLT);
    }
    GdiFlush();
    RECT after{};
    GetWindowRect(input, &after);
    const bool same = EqualRect(&after, &r) && WindowFromPoint(FirstProbe(r)) == input &&
                      WindowFromPoint(SecondProbe(r)) == input &&
                      !GetUpdateRect(input, nullptr, FALSE);
    clock.Mark(pimbrel::kCapture);
    if (!same)
        return false;

    const auto *pixels = static_cast<const BYTE *>(bits);
    const bool uniform = ExaminedBytesUniform(
        [&](int i) { return pixels + static_cast<size_t>(i) * kStripWidth * 3; }, kStripWidth,
        kStripHeight);
    clock.Mark(pimbrel::kByteTest);
    return answered && uniform;
}

// ---- Timing ------------------------------------------------------------------------------------

struct Comparison
{
    Samples tick, floor;
    // The tick's steps from its record; the floor's from its clock; and of each pass, the time
    // outside its steps (for the tick: the call, and keeping the record after the look).
    std::array<Samples, kStepCount> tickSteps, floorSteps;
    Samples tickOutside, floorOutside;
    int notReady = 0; // passes that did not read ready: the figures are then not of the ready state
};

// The record of the tick just made; throws unless it is a new record, and, for a tick that read
// ready, one that timed every step in order: else the step table would not describe the tick.
pimbrel::LookRecord RecordOfTick(const TForm2 &form, std::uint32_t previous, bool ready)
{
    const std::vector<pimbrel::LookRecord> looks = form.KeptRecords();
    if (looks.empty() || looks.back().number == previous)
        throw std::runtime_error("the tick left no record of its look");
    const pimbrel::LookRecord &record = looks.back();
    if (ready)
    {
        std::int64_t last = record.began;
        for (const std::int64_t end : record.ended)
        {
            if (last == 0 || end < last)
                throw std::runtime_error("a ready look's record does not time every step");
            last = end;
        }
    }
    return record;
}

// Alternates short blocks of ticks and floor passes, rotating their order, so that the machine's
// noise falls on both alike. Paints run between passes, outside the timed part, and so does
// reading the tick's record.
Comparison Compare(TForm2 &form, int passes, bool withSteps)
{
    constexpr int kBlock = 5;
    Comparison c;
    std::uint32_t lastLook = form.LastLookAnswer().number;
    for (int done = 0, round = 0; done < passes; done += kBlock, ++round)
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < kBlock; ++i)
            {
                bool ready = false;
                StepTimes steps{};
                double outside = 0;
                if ((k + round) % 2 == 0)
                {
                    const LONGLONG start = Now();
                    ready = Tick(form);
                    const double us = Microseconds(Now() - start);
                    c.tick.us.push_back(us);
                    if (withSteps)
                    {
                        const pimbrel::LookRecord record = RecordOfTick(form, lastLook, ready);
                        lastLook = record.number;
                        steps = StepsOf(record);
                        outside = us - Microseconds(record.ended[pimbrel::kShow] - record.began);
                        for (int s = 0; s < kStepCount; ++s)
                            c.tickSteps[s].us.push_back(Microseconds(steps[s]));
                        c.tickOutside.us.push_back(outside);
                    }
                }
                else
                {
                    const LONGLONG start = Now();
                    StepClock clock;
                    ready = Floor(clock);
                    const double us = Microseconds(Now() - start);
                    c.floor.us.push_back(us);
                    double stepped = 0;
                    for (int s = 0; s < kStepCount; ++s)
                    {
                        const double stepUs = Microseconds(clock.Spent()[s]);
                        c.floorSteps[s].us.push_back(stepUs);
                        stepped += stepUs;
                    }
                    c.floorOutside.us.push_back(us - stepped);
                }
                c.notReady += ready ? 0 : 1;
                PumpMessages();
            }
    return c;
}

void PrintComparison(const char *title, const Comparison &c)
{
    std::printf("\n%s\n", title);
    std::printf("  %-34s %8s %8s %8s\n", "", "median", "p99", "passes");
    std::printf("  %-34s %8.0f %8.0f %8zu\n", "tick (TForm2::Timer1Timer), us", c.tick.Median(),
                c.tick.Percentile(0.99), c.tick.us.size());
    std::printf("  %-34s %8.0f %8.0f %8zu\n", "floor (bare calls), us", c.floor.Median(),
                c.floor.Percentile(0.99), c.floor.us.size());
    std::printf("  ratio tick / floor (medians): %.2f   (goal: 1.05 or less)\n",
                c.tick.Median() / c.floor.Median());
    std::printf("  passes that did not read READY: %d\n", c.notReady);

    std::printf("\n  step by step: the tick's steps from its look's record, the floor's from its "
                "clock\n");
    std::printf("  %-34s %10s %10s %10s %10s\n", "step", "tick, us", "floor, us", "extra, us",
                "share");
    const double tickMean = c.tick.Mean();
    const auto row = [&](const char *name, const Samples &t, const Samples &f) {
        const double tm = t.Median();
        const double fm = f.Median();
        std::printf("  %-34s %10.0f %10.0f %10.0f %9.0f%%\n", name, tm, fm,
                    std::round(tm) - std::round(fm), 100 * t.Mean() / tickMean);
    };
    for (int s = 0; s < kStepCount; ++s)
        row(kStepNames[s], c.tickSteps[s], c.floorSteps[s]);
    row("outside the steps (call, record)", c.tickOutside, c.floorOutside);
    std::printf("  (step figures are medians of the same passes; share is of the mean tick, %.0f "
                "us)\n",
                tickMean);
}

// This thread's own CPU time, user and kernel, in microseconds: what the at-rest measure counts
// of the real program, without the stand-in's answers and the window server's work, which the
// wall-clock figures include.
double ThreadCpuUs()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        ThrowLastError("Cannot read the thread's times");
    const auto us = [](FILETIME f) {
        return static_cast<double>(static_cast<ULONGLONG>(f.dwHighDateTime) << 32 |
                                   f.dwLowDateTime) /
               10;
    };
    return us(kernel) + us(user);
}

struct CpuPerPass
{
    double tick, floor; // microseconds
};

// The tick's and the floor's CPU time a pass, in alternating blocks of 100 passes: the system
// counts thread times in steps of up to 10 ms (Wine takes them from Linux's clock ticks), which
// blocks this long make small.
CpuPerPass TimeCpu(TForm2 &form)
{
    constexpr int kRounds = 10, kBlock = 100;
    double tick = 0, floor = 0;
    for (int round = 0; round < kRounds; ++round)
        for (int kind = 0; kind < 2; ++kind)
        {
            const double start = ThreadCpuUs();
            for (int i = 0; i < kBlock; ++i)
            {
                if (kind == 0)
                    Tick(form);
                else
                    FloorPass();
                PumpMessages();
            }
            (kind == 0 ? tick : floor) += ThreadCpuUs() - start;
        }
    return {tick / (kRounds * kBlock), floor / (kRounds * kBlock)};
}

} // namespace

bool FloorPass()
{
    StepClock clock;
    return Floor(clock);
}

void CheckFloorReadsReadyAsTick()
{
    const StandInProcess standIn;
    // The input window 10 pixels high at the screen's top edge: its strip lies partly above it.
    RECT input = standIn.InputRect(), main{};
    GetWindowRect(standIn.Main(), &main);
    const std::wstring atTheTop = L"top=" + std::to_wstring(2 - (input.top - main.top));
    // Each state as the tick's record names it, so that the floor reads the state the tick read.
    const struct
    {
        const wchar_t *name;
        std::vector<std::wstring> commands;
        pimbrel::Reason reason;
    } states[] = {
        {L"ready", {L"pattern=ready"}, pimbrel::Reason::Uniform},
        {L"busy", {L"pattern=busy"}, pimbrel::Reason::Differs},
        {L"corner covered", {L"cover=corner"}, pimbrel::Reason::CoveredFirst},
        {L"disabled", {L"cover=none", L"enabled=0"}, pimbrel::Reason::Disabled},
        {L"main window disabled",
         {L"enabled=1", L"mainenabled=0"},
         pimbrel::Reason::TopLevelDisabled},
        {L"strip above the screen",
         {L"mainenabled=1", L"height=10", atTheTop},
         pimbrel::Reason::StripOffMonitors},
    };
    const auto form = NewForm();
    for (const auto &state : states)
    {
        for (const std::wstring &command : state.commands)
            standIn.Send(command);
        bool ready = false;
        const bool reached = WaitFor(
            [&] {
                ready = Tick(*form);
                return form->KeptRecords().back().reason == state.reason;
            },
            15000);
        if (!reached)
            throw std::runtime_error("the tick does not read the state (" + Narrow(state.name) +
                                     ")");
        // The screen now shows the state the tick read: the floor must read it alike.
        if (FloorPass() != ready)
            throw std::runtime_error(std::string("the floor ") +
                                     (ready ? "does not read" : "reads") +
                                     " ready where the tick " + (ready ? "does" : "does not") +
                                     " (" + Narrow(state.name) + ")");
    }
    std::printf("\nfloor checked against the tick in %zu states: ready exactly in the ready one\n",
                std::size(states));
}

void MeasureTickAgainstFloor(TForm2 &form)
{
    const StandInProcess standIn;
    if (!TickUntilReady(form))
        throw std::runtime_error("the monitor never read READY");
    for (int i = 0; i < 50; ++i) // warm both paths
    {
        Tick(form);
        FloorPass();
        PumpMessages();
    }
    PrintComparison("tick against its floor (stand-in ready)", Compare(form, 1000, true));
    const CpuPerPass cpu = TimeCpu(form);
    std::printf("\n  CPU time of this thread a pass (1,000 of each, alternating blocks of 100)\n");
    std::printf("  tick %.0f us, floor %.0f us, ratio tick / floor %.2f\n", cpu.tick, cpu.floor,
                cpu.tick / cpu.floor);
}

TickAndFloor TimeTickAndFloor(TForm2 &form, int passes)
{
    const Comparison c = Compare(form, passes, false);
    return {c.tick.Median(), c.floor.Median(), c.notReady};
}

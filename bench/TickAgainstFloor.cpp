// The tick against its floor: TForm2::Timer1Timer called directly, against the bare window-system
// calls a tick must make, 1,000 of each in alternating blocks, and both again step by step to
// show where the time goes. Before any figure, the step-by-step copy of the tick and the floor
// run beside the tick through five stand-in states: the stepped tick must leave what the tick
// leaves and the floor must read ready exactly where the tick does, or the benchmark stops, so
// that neither can quietly stop describing the tick.
#include "app/Strip.h"
#include "bench/Figures.h"
#include "bench/Measures.h"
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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// The steps of a tick, in the order the tick makes them.
enum Step
{
    kSearches,
    kPoints,
    kCornerText,
    kCapture,
    kByteTest,
    kControls,
    kStepCount
};
constexpr const char *kStepNames[kStepCount] = {"window searches (main, command)",
                                                "enabled, hung, rect, 2 points",
                                                "corner text (2 messages)",
                                                "capture 100 x 20 24-bit",
                                                "byte test",
                                                "control updates"};

// Times consecutive parts of one pass; each Mark charges the time since the last one to a step.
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
    void AddTo(std::array<Samples, kStepCount> &steps) const
    {
        for (int s = 0; s < kStepCount; ++s)
            steps[s].us.push_back(Microseconds(spent_[s]));
    }

  private:
    LONGLONG last_;
    std::array<LONGLONG, kStepCount> spent_{};
};

// ---- The floor: the calls a tick must make, bare -----------------------------------------------

BOOL CALLBACK FindMain(HWND h, LPARAM found)
{
    wchar_t name[256]{};
    GetClassNameW(h, name, 255);
    if (name != kCadMainClass)
        return TRUE;
    wchar_t title[256]{};
    if (GetWindowTextW(h, title, 255) == 0)
        return TRUE;
    const std::wstring_view t(title);
    if (std::ranges::none_of(kCadTitlePrefixes,
                             [t](std::wstring_view p) { return t.starts_with(p); }))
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

// One bare pass; true when it reads ready. With a clock, times each step. A tick creates its
// capture bitmap and takes the screen's DC every time, so the floor does too: one DIB section in a
// memory DC and one GetDC(nullptr) a pass. It also sets and restores the thread's DPI
// awareness around the rectangle, the points, the on-screen check and the copy, as the tick must,
// and gives both text messages one shared bound, as the tick does.
bool Floor(StepClock *clock)
{
    HWND main = nullptr;
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
    HWND command = nullptr;
    EnumChildWindows(main, FindCommand, reinterpret_cast<LPARAM>(&command));
    const HWND input = GetWindow(GetWindow(command, GW_CHILD), GW_HWNDNEXT);
    if (clock)
        clock->Mark(kSearches);

    if (!IsWindowEnabled(input) || IsHungAppWindow(GetAncestor(input, GA_ROOT)))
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
            GetWindowRect(GetAncestor(input, GA_ROOT), &mine);
        }
        const PerMonitorDpiScope physicalPixels;
        GetWindowRect(GetAncestor(input, GA_ROOT), &physical);
    }
    const PerMonitorDpiScope physicalPixels;
    RECT r{};
    GetWindowRect(input, &r);
    const HWND h = WindowFromPoint({r.left, r.top});
    const HWND h2 = WindowFromPoint({r.left + kSecondProbeX, r.bottom - 1});
    if (clock)
        clock->Mark(kPoints);

    const ULONGLONG deadline = GetTickCount64() + kAnswerTimeoutMs;
    DWORD_PTR length = 0;
    DWORD_PTR copied = 0;
    wchar_t text[kMaxWindowTextLength + 2];
    const bool answered =
        SendBefore(deadline, h, WM_GETTEXTLENGTH, 0, 0, length) &&
        SendBefore(deadline, h, WM_GETTEXT, std::min<DWORD_PTR>(length, kMaxWindowTextLength) + 1,
                   reinterpret_cast<LPARAM>(text), copied);
    if (clock)
        clock->Mark(kCornerText);
    if (h != input || h2 != input)
        return false;

    // A strip off the monitors is not copied: the tick looks first.
    const int left = r.left + kStripLeft, top = r.bottom - kStripRise;
    if (!WhollyOnMonitors({left, top, left + kStripWidth, top + kStripHeight}, MonitorRects()))
        return false;
    const UniqueScreenDc display(GetDC(nullptr));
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
    BitBlt(memory.get(), 0, 0, kStripWidth, kStripHeight, display.get(), left, top,
           SRCCOPY | CAPTUREBLT);
    GdiFlush();
    if (clock)
        clock->Mark(kCapture);

    const auto *pixels = static_cast<const BYTE *>(bits);
    const bool uniform = ExaminedBytesUniform(
        [&](int i) { return pixels + static_cast<size_t>(i) * kStripWidth * 3; }, kStripWidth,
        kStripHeight);
    if (clock)
        clock->Mark(kByteTest);
    return answered && uniform;
}

// ---- The tick step by step ---------------------------------------------------------------------

// TForm2::Timer1Timer again, call for call, with the clock marked after each step.
bool SteppedTick(TForm2 &form, StepClock &clock)
{
    GetZelkMainWinHandle();
    GetZelkCommandWinHandle();
    const HWND input = ZelkInputWinHandle;
    clock.Mark(kSearches);
    if (!IsWindowEnabled(input))
    {
        form.Edit1.SetText(L"");
        form.Edit2.SetText(L"");
        form.Image1.ClearPicture();
        clock.Mark(kControls);
        return false;
    }
    if (IsHungAppWindow(GetAncestor(input, GA_ROOT)))
    {
        clock.Mark(kPoints);
        form.Edit2.SetText(kNoAnswerText);
        form.Edit1.SetText(L"BUSY");
        form.Edit1.SetFontColor(clRed);
        form.Image1.ClearPicture();
        clock.Mark(kControls);
        return false;
    }
    const WindowPixels own(input);
    const ThreadDpiScope ownCoordinates(own.Context());
    if (!own.Measured() || ownCoordinates.Failed())
    {
        clock.Mark(kPoints);
        form.Edit1.SetText(L"");
        form.Edit2.SetText(L"");
        form.Image1.ClearPicture();
        clock.Mark(kControls);
        return false;
    }
    RECT r{};
    GetWindowRect(input, &r);
    const HWND h = WindowFromPoint({r.left, r.top});
    const HWND h2 = WindowFromPoint({r.left + kSecondProbeX, r.bottom - 1});
    clock.Mark(kPoints);

    const std::optional<std::wstring> cornerText = GetWindowString(h);
    clock.Mark(kCornerText);
    form.Edit2.SetText(cornerText.value_or(kNoAnswerText));
    clock.Mark(kControls);
    if (h != input || h2 != input)
    {
        form.Edit1.SetText(L"");
        form.Image1.ClearPicture();
        clock.Mark(kControls);
        return false;
    }

    const auto bmp = std::make_unique<TBitmap>();
    bmp->SetWidth(kStripWidth);
    bmp->SetHeight(kStripHeight);
    bmp->SetPixelFormat(pf24bit);
    const bool copied = CaptureWindowPixels(own, r.left + kStripLeft, r.bottom - kStripRise,
                                            bmp->Width(), bmp->Height(), *bmp) == CopyResult::Copied;
    clock.Mark(kCapture);
    if (!copied)
    {
        form.Edit1.SetText(L"");
        form.Image1.ClearPicture();
        clock.Mark(kControls);
        return false;
    }
    form.Image1.AssignPicture(*bmp);
    clock.Mark(kControls);

    const TBitmap &strip = *bmp;
    const bool ready = cornerText && ExaminedBytesUniform([&](int i) { return strip.ScanLine(i); },
                                                          strip.Width(), strip.Height());
    clock.Mark(kByteTest);

    form.Edit1.SetText(ready ? L"READY" : L"BUSY");
    form.Edit1.SetFontColor(ready ? clBlue : clRed);
    clock.Mark(kControls);
    return ready;
}

bool SameLines(const TForm2 &a, const TForm2 &b)
{
    const auto &p = a.Image1.Picture();
    const auto &q = b.Image1.Picture();
    const bool samePicture =
        !p == !q && (!p || (p->width == q->width && p->height == q->height &&
                            std::equal(p->bits, p->bits + p->Stride() * p->height, q->bits)));
    return a.Edit1.Text() == b.Edit1.Text() && a.Edit1.FontColor() == b.Edit1.FontColor() &&
           a.Edit2.Text() == b.Edit2.Text() && samePicture;
}

// ---- Timing ------------------------------------------------------------------------------------

struct Comparison
{
    Samples tick, floor, steppedTick;
    std::array<Samples, kStepCount> tickSteps, floorSteps;
    int notReady = 0; // passes that did not read ready: the figures are then not of the ready state
};

// Alternates short blocks of each kind of pass, rotating their order, so that the machine's
// noise falls on all of them alike. Paints run between passes, outside the timed part.
Comparison Compare(TForm2 &form, int passes, bool stepped)
{
    constexpr int kBlock = 5;
    Comparison c;
    const int kinds = stepped ? 4 : 2;
    for (int done = 0, round = 0; done < passes; done += kBlock, ++round)
        for (int k = 0; k < kinds; ++k)
        {
            const int kind = (k + round) % kinds;
            for (int i = 0; i < kBlock; ++i)
            {
                bool ready = false;
                const LONGLONG start = Now();
                if (kind == 0)
                {
                    ready = Tick(form);
                    c.tick.us.push_back(Microseconds(Now() - start));
                }
                else if (kind == 1)
                {
                    ready = Floor(nullptr);
                    c.floor.us.push_back(Microseconds(Now() - start));
                }
                else if (kind == 2)
                {
                    StepClock clock;
                    ready = SteppedTick(form, clock);
                    c.steppedTick.us.push_back(Microseconds(Now() - start));
                    clock.AddTo(c.tickSteps);
                }
                else
                {
                    StepClock clock;
                    ready = Floor(&clock);
                    clock.AddTo(c.floorSteps);
                }
                c.notReady += ready ? 0 : 1;
                PumpMessages();
            }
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

    double tickTotal = 0;
    for (const Samples &s : c.tickSteps)
        tickTotal += s.Mean();
    std::printf("\n  step by step (%zu stepped ticks and as many stepped floor passes)\n",
                c.steppedTick.us.size());
    std::printf("  %-34s %10s %10s %10s %10s\n", "step", "tick, us", "floor, us", "extra, us",
                "share");
    for (int s = 0; s < kStepCount; ++s)
    {
        const double t = c.tickSteps[s].Median();
        const double f = c.floorSteps[s].Median();
        std::printf("  %-34s %10.0f %10.0f %10.0f %9.0f%%\n", kStepNames[s], t, f,
                    std::round(t) - std::round(f), 100 * c.tickSteps[s].Mean() / tickTotal);
    }
    std::printf("  (step figures are medians; share is of the mean stepped tick, %.0f us)\n",
                tickTotal);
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
                    Floor(nullptr);
                PumpMessages();
            }
            (kind == 0 ? tick : floor) += ThreadCpuUs() - start;
        }
    return {tick / (kRounds * kBlock), floor / (kRounds * kBlock)};
}

} // namespace

void CheckSteppedTickAndFloor()
{
    const StandInProcess standIn;
    // The input window 10 pixels high at the screen's top edge: its strip lies partly above it.
    RECT input = standIn.InputRect(), main{};
    GetWindowRect(standIn.Main(), &main);
    const std::wstring atTheTop = L"top=" + std::to_wstring(2 - (input.top - main.top));
    const struct
    {
        const wchar_t *name;
        std::vector<std::wstring> commands;
        const wchar_t *status;
    } states[] = {
        {L"ready", {L"pattern=ready"}, L"READY"},
        {L"busy", {L"pattern=busy"}, L"BUSY"},
        {L"corner covered", {L"cover=corner"}, L""},
        {L"disabled", {L"cover=none", L"enabled=0"}, L""},
        {L"strip above the screen", {L"enabled=1", L"height=10", atTheTop}, L""},
    };
    const auto real = NewForm();
    const auto stepped = NewForm();
    for (const auto &state : states)
    {
        for (const std::wstring &command : state.commands)
            standIn.Send(command);
        StepClock clock;
        const bool same = WaitFor(
            [&] {
                real->Timer1Timer(real.get());
                SteppedTick(*stepped, clock);
                return real->Edit1.Text() == state.status && SameLines(*real, *stepped);
            },
            15000);
        if (!same)
            throw std::runtime_error("the stepped tick does not leave what the tick leaves (" +
                                     Narrow(state.name) + ")");
        // The screen now shows the state the tick read: the floor must read it alike.
        const bool ready = std::wstring_view(state.status) == L"READY";
        if (Floor(nullptr) != ready)
            throw std::runtime_error(std::string("the floor ") +
                                     (ready ? "does not read" : "reads") + " ready (" +
                                     Narrow(state.name) + ")");
    }
    std::printf("\nstepped tick and floor checked against the tick in %zu states: same lines and "
                "preview, ready exactly in the ready one\n",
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
        Floor(nullptr);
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

int RunFloorOnTimer(const wchar_t *eventName)
{
    // As the monitor's timer: WM_TIMER posted to a message-only window of the thread.
    const UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!window || !SetTimer(window.get(), 1, 100, nullptr))
        ThrowLastError("Cannot start the floor's timer");
    Floor(nullptr); // what a first tick makes once, before the rest is counted
    const UniqueKernelHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName));
    SetEvent(ready.get());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        if (msg.message == WM_TIMER)
            Floor(nullptr);
        DispatchMessageW(&msg);
    }
    return 0;
}

// Measures what the monitor costs: its tick, called directly, against the bare window-system
// calls a tick must make (the floor), step by step; how the tick grows with other top-level
// windows and with windows before the command window; and the real Pimbrel.exe at rest beside a
// ready stand-in. Run under Wine by scripts/bench.sh; prints its figures as tables.
//
//   Benchmark [REST_SECONDS]     the whole run; the program rests 60 seconds unless told
//   Benchmark windows N EVENT    helper: keeps N top-level windows open until told to quit
#include "app/PimbrelUnit.h"
#include "app/Strip.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/MessageCounter.h"
#include "testsupport/MonitorForm.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/LastError.h"
#include "win32/PerMonitorDpiScope.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

// ---- Clock and figures -------------------------------------------------------------------------

LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double Microseconds(LONGLONG ticks)
{
    static const double perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(ticks) * 1e6 / perSecond;
}

struct Samples
{
    std::vector<double> us;

    double Percentile(double p) const
    {
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
        return sorted[std::max<size_t>(rank, 1) - 1];
    }
    double Median() const
    {
        return Percentile(0.5);
    }
    double Mean() const
    {
        return std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
    }
};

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
                                                "enabled check, rect, 2 points",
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

// ---- Processes and windows ---------------------------------------------------------------------

// N top-level windows of another process, as other programs' windows would be: shown, 4 x 4
// pixels each in the screen's bottom-right corner, away from the stand-in and the monitor, and
// above the stand-in in z-order because they are created after it.
class OtherWindows
{
  public:
    explicit OtherWindows(int count)
    {
        const std::wstring event = L"PimbrelBenchOtherWindows" +
                                   std::to_wstring(GetCurrentProcessId()) + L"." +
                                   std::to_wstring(count);
        const UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
        started_ = StartProcess(PathBesideExe(L"Benchmark.exe"),
                                {L"windows", std::to_wstring(count), event});
        const HANDLE waits[] = {ready.get(), started_.process.get()};
        if (WaitForMultipleObjects(2, waits, FALSE, 120000) != WAIT_OBJECT_0)
            throw std::runtime_error("the other windows did not open");
    }
    ~OtherWindows()
    {
        PostThreadMessageW(started_.threadId, WM_QUIT, 0, 0); // its message loop ends on WM_QUIT
        EndProcess(started_.process.get(), nullptr, 60000);
    }
    OtherWindows(const OtherWindows &) = delete;
    OtherWindows &operator=(const OtherWindows &) = delete;

  private:
    StartedProcess started_;
};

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

// ---- The floor: the calls a tick must make, bare -----------------------------------------------

BOOL CALLBACK FindMain(HWND h, LPARAM found)
{
    wchar_t name[256]{};
    GetClassNameW(h, name, 255);
    if (std::wstring_view(name) != L"Qt5QWindowIcon")
        return TRUE;
    wchar_t title[256]{};
    if (GetWindowTextW(h, title, 255) == 0)
        return TRUE;
    const std::wstring_view t(title);
    if (!t.starts_with(L"DraftSight - [") && !t.starts_with(L"ARES Commander 2015 - ["))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = h;
    return FALSE;
}

BOOL CALLBACK FindCommand(HWND h, LPARAM found)
{
    wchar_t text[256]{};
    if (GetWindowTextW(h, text, 255) == 0 || std::wstring_view(text) != L"CFxCommandWindowWindow")
        return TRUE;
    *reinterpret_cast<HWND *>(found) = h;
    return FALSE;
}

// A tick creates its capture bitmap and opens a display DC every time, so the floor does too:
// one DIB section in a memory DC and one CreateDCW("DISPLAY") a pass. It also sets and restores
// the thread's DPI awareness around the rectangle, the points and the copy, as the tick must.
class Floor
{
  public:
    // One bare pass in the ready state; true when it reads ready. With a clock, times each step.
    bool Run(StepClock *clock)
    {
        HWND main = nullptr;
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
        HWND command = nullptr;
        EnumChildWindows(main, FindCommand, reinterpret_cast<LPARAM>(&command));
        const HWND input = GetWindow(GetWindow(command, GW_CHILD), GW_HWNDNEXT);
        if (clock)
            clock->Mark(kSearches);

        if (!IsWindowEnabled(input))
            return false;
        const PerMonitorDpiScope physicalPixels;
        RECT r{};
        GetWindowRect(input, &r);
        const HWND h = WindowFromPoint({r.left, r.top});
        const HWND h2 = WindowFromPoint({r.left + kSecondProbeX, r.bottom - 1});
        if (clock)
            clock->Mark(kPoints);

        constexpr UINT flags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
        DWORD_PTR length = 0;
        DWORD_PTR copied = 0;
        wchar_t text[kMaxWindowTextLength + 2];
        const bool answered =
            SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, flags, kAnswerTimeoutMs, &length) &&
            SendMessageTimeoutW(h, WM_GETTEXT,
                                std::min<DWORD_PTR>(length, kMaxWindowTextLength) + 1,
                                reinterpret_cast<LPARAM>(text), flags, kAnswerTimeoutMs, &copied);
        if (clock)
            clock->Mark(kCornerText);
        if (h != input || h2 != input)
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
            const UniqueDc display(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
            RECT screen{}; // a strip off the screen is not copied: the tick looks first
            GetClipBox(display.get(), &screen);
            BitBlt(memory.get(), 0, 0, kStripWidth, kStripHeight, display.get(),
                   r.left + kStripLeft, r.bottom - kStripRise, SRCCOPY | CAPTUREBLT);
        }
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
};

// ---- The tick, whole and step by step ----------------------------------------------------------

bool Tick(TForm2 &form)
{
    form.Timer1Timer(&form);
    return form.Edit1.Text() == L"READY";
}

// TForm2::Timer1Timer again, call for call, with the clock marked after each step.
// CheckSteppedTick compares what it leaves with what the tick leaves before any figure is taken,
// so that the step table cannot quietly stop describing the tick.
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
    const PerMonitorDpiScope physicalPixels;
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
    const bool copied =
        CaptureToBmp(r.left + kStripLeft, r.bottom - kStripRise, bmp->Width(), bmp->Height(), *bmp);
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

// The monitor form of this process, its timer off so that ticks are called directly.
std::unique_ptr<TForm2> NewForm()
{
    auto form = std::make_unique<TForm2>();
    PrepareForDirectTicks(*form);
    return form;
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

// Runs the tick and the stepped tick side by side through the stand-in's states; throws when the
// stepped tick leaves other lines or another preview than the tick.
void CheckSteppedTick()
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
    }
    std::printf("\nstepped tick checked against the tick: same lines and preview in %zu states\n",
                std::size(states));
}

bool TickUntilReady(TForm2 &form)
{
    return WaitFor([&] { return Tick(form); }, 15000);
}

struct Comparison
{
    Samples tick, floor, steppedTick;
    std::array<Samples, kStepCount> tickSteps, floorSteps;
    int notReady = 0; // passes that did not read ready: the figures are then not of the ready state
};

// Alternates short blocks of each kind of pass, rotating their order, so that the machine's
// noise falls on all of them alike. Paints run between passes, outside the timed part.
Comparison Compare(TForm2 &form, Floor &floor, int passes, bool stepped)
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
                    ready = floor.Run(nullptr);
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
                    ready = floor.Run(&clock);
                    clock.AddTo(c.floorSteps);
                }
                c.notReady += ready ? 0 : 1;
                PumpMessages();
            }
        }
    return c;
}

// ---- Counting writes and repaints --------------------------------------------------------------

struct Counts
{
    int textWrites, linePaints, previewPaints;
};

// Ticks and lets every paint they cause happen; counts what reached the three controls.
Counts CountTicks(TForm2 &form, int ticks)
{
    MessageCounter edit1(form.Edit1.Handle()), edit2(form.Edit2.Handle()),
        image(form.Image1.Handle());
    for (int i = 0; i < ticks; ++i)
    {
        form.Timer1Timer(&form);
        UpdateWindow(form.Handle());
        PumpMessages();
    }
    return {edit1.writes + edit2.writes, edit1.paints + edit2.paints, image.paints};
}

// ---- The real program at rest ------------------------------------------------------------------

double Seconds(FILETIME f)
{
    return static_cast<double>(static_cast<ULONGLONG>(f.dwHighDateTime) << 32 | f.dwLowDateTime) /
           1e7;
}

// CPU time of a process as the sum of its threads' own accounting. GetProcessTimes would be the
// direct call, but for another process Wine 8.0 reports the caller's times instead.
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

// ---- Report ------------------------------------------------------------------------------------

void PrintComparison(const char *title, const Comparison &c)
{
    std::printf("\n%s\n", title);
    std::printf("  %-34s %8s %8s %8s\n", "", "median", "p99", "passes");
    std::printf("  %-34s %8.0f %8.0f %8zu\n", "tick (TForm2::Timer1Timer), us", c.tick.Median(),
                c.tick.Percentile(0.99), c.tick.us.size());
    std::printf("  %-34s %8.0f %8.0f %8zu\n", "floor (bare calls), us", c.floor.Median(),
                c.floor.Percentile(0.99), c.floor.us.size());
    std::printf("  ratio tick / floor (medians): %.2f   (goal: 1.10 or less)\n",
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

// Counts the windows each search walks: the top-level windows, and all windows in the CAD main
// window (the decoys, then the command window's dock and what it holds).
BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int *>(count);
    return TRUE;
}

int WindowsWalked(bool topLevel)
{
    int count = 0;
    if (topLevel)
        EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
    else
        EnumChildWindows(ZelkMainWinHandle, CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

constexpr int kGrowthPasses = 100; // of the tick and of the floor, for each N

GrowthRow MeasureGrowthPoint(TForm2 &form, Floor &floor, int windows, bool topLevel)
{
    TickUntilReady(form);
    const Comparison c = Compare(form, floor, kGrowthPasses, false);
    return {windows, WindowsWalked(topLevel), c.tick.Median(), c.floor.Median(), c.notReady};
}

// ---- The parts of the run ----------------------------------------------------------------------

void CountWritesAndRepaints()
{
    const StandInProcess standIn;
    const auto form = NewForm();
    const Counts first = CountTicks(*form, 1);
    TickUntilReady(*form);
    constexpr int kTicks = 100;
    const Counts steady = CountTicks(*form, kTicks);
    std::printf("\nwrites and repaints (in-process monitor form, counted by subclassing)\n");
    std::printf("  %-38s %12s %12s %14s\n", "", "text writes", "line paints", "preview paints");
    std::printf("  %-38s %12d %12d %14d\n", "first tick (both lines change)", first.textWrites,
                first.linePaints, first.previewPaints);
    std::printf("  %-38s %12.2f %12.2f %14.2f\n", "per identical READY tick (100 ticks)",
                steady.textWrites / double(kTicks), steady.linePaints / double(kTicks),
                steady.previewPaints / double(kTicks));
}

void CompareTickAndFloor(TForm2 &form, Floor &floor)
{
    const StandInProcess standIn;
    if (!TickUntilReady(form))
        throw std::runtime_error("the monitor never read READY");
    for (int i = 0; i < 50; ++i) // warm both paths
    {
        Tick(form);
        floor.Run(nullptr);
        PumpMessages();
    }
    PrintComparison("tick against its floor (stand-in ready)", Compare(form, floor, 1000, true));
}

void MeasureGrowth(TForm2 &form, Floor &floor)
{
    std::vector<GrowthRow> rows;
    {
        const StandInProcess standIn;
        for (int n : {10, 100, 1000})
        {
            const OtherWindows others(n);
            rows.push_back(MeasureGrowthPoint(form, floor, n, true));
        }
    }
    PrintGrowth("tick with N other top-level windows, of another process, above the CAD window",
                rows);
    rows.clear();
    for (int n : {10, 100, 1000})
    {
        const StandInProcess standIn({L"decoys=" + std::to_wstring(n)});
        rows.push_back(MeasureGrowthPoint(form, floor, n, false));
    }
    PrintGrowth("tick with N windows before the command window (stand-in decoys=N)", rows);
}

// A CAD program busy for a moment: its input window answers each text message after 80 ms. The
// tick waits for both answers and reads the pixels.
void MeasureLateWindow(TForm2 &form)
{
    constexpr int kDelayMs = 80;
    constexpr int kTicks = 50;
    const StandInProcess standIn({L"delay=" + std::to_wstring(kDelayMs)});
    TickUntilReady(form);
    Samples ticks;
    int ready = 0;
    for (int i = 0; i < kTicks; ++i)
    {
        const LONGLONG start = Now();
        ready += Tick(form) ? 1 : 0;
        ticks.us.push_back(Microseconds(Now() - start));
        PumpMessages();
    }
    std::printf("\ntick with an input window that answers each text message after %d ms\n",
                kDelayMs);
    std::printf("  median %.1f ms, 99th percentile %.1f ms, %d of %d ticks READY (bound for the "
                "corner text: %u ms)\n",
                ticks.Median() / 1000, ticks.Percentile(0.99) / 1000, ready, kTicks,
                kAnswerTimeoutMs);
}

void MeasureAtRest(DWORD restSeconds)
{
    const StandInProcess standIn;
    const LONGLONG start = Now();
    MonitorProcess monitor;
    const double shownMs = Microseconds(Now() - start) / 1000;
    const bool ready = WaitFor([&] { return monitor.Status() == L"READY"; }, 30000);
    const double readyMs = Microseconds(Now() - start) / 1000;
    const double cpuAtReady = ThreadTimesCpu(monitor.ProcessId());
    Sleep(restSeconds * 1000);
    const double cpuAtEnd = ThreadTimesCpu(monitor.ProcessId());
    const bool stillReady = monitor.Status() == L"READY";
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool haveMemory = K32GetProcessMemoryInfo(monitor.Process(), &memory, sizeof memory);
    monitor.Close();

    const double rested = cpuAtEnd - cpuAtReady;
    std::printf("\nPimbrel.exe at rest beside a ready stand-in, started as a separate process\n");
    std::printf("  start to window shown:            %.0f ms\n", shownMs);
    std::printf("  start to first READY:             %.0f ms%s\n", readyMs,
                ready ? "" : " (never read READY)");
    std::printf("  CPU time over %lu s after READY:   %.2f s (%.1f%% of one core, %.2f ms per "
                "100 ms timer period)\n",
                restSeconds, rested, 100 * rested / restSeconds,
                1000 * rested / (10 * restSeconds));
    std::printf("  CPU time from start to the end:   %.2f s (GetThreadTimes over its threads)\n",
                cpuAtEnd);
    if (haveMemory)
        std::printf("  peak working set:                 %.1f MiB\n",
                    memory.PeakWorkingSetSize / 1048576.0);
    else
        std::printf("  peak working set:                 unknown (K32GetProcessMemoryInfo "
                    "failed)\n");
    std::printf("  status line at the end:           %s\n", stillReady ? "READY" : "not READY");
}

int RunBenchmark(DWORD restSeconds)
{
    const LONGLONG runStart = Now();
    std::printf("Pimbrel benchmark: %d x %d screen, %d top-level windows before it starts\n",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), WindowsWalked(true));
    CheckSteppedTick();
    CountWritesAndRepaints();
    {
        Floor floor;
        const auto form = NewForm();
        CompareTickAndFloor(*form, floor);
        MeasureGrowth(*form, floor);
        MeasureLateWindow(*form);
    }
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
        return RunBenchmark(argc == 2 ? std::wcstoul(argv[1], nullptr, 10) : 60);
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
}

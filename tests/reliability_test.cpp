// The monitor when things go wrong: a CAD program that hangs, an error inside a tick, bad answers
// and odd window geometry, the CAD program closing and starting again many times, and a soak that
// runs the probe through every state and shows that nothing leaks. The stand-in CAD application
// runs as a separate process throughout. The soak's tick count comes from PIMBREL_SOAK_TICKS
// (scripts/soak.sh sets it for the long run); the suite runs a short one.
#include "app/PimbrelUnit.h"
#include "host/ZelkCtrl2015.h"
#include "app/Strip.h"
#include "testsupport/MessageBoxes.h"
#include "testsupport/MonitorFixture.h"
#include "testsupport/MonitorForm.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"
#include "testsupport/ScreenPixels.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "testsupport/WindowLists.h"
#include "win32/ScopeExit.h"

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using UniqueRegion = UniqueHandle<HRGN, DeleteObject>;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Holds every GDI handle this process can still create but `spare`, so that the next creations
// fail at a chosen point. Held() is how many it could create: fewer means more in use.
class GdiFiller
{
  public:
    explicit GdiFiller(size_t spare)
    {
        constexpr size_t kCap = 200000; // past any per-process limit, so the loop always ends
        held_.reserve(kCap);
        while (held_.size() < kCap)
        {
            UniqueRegion region(CreateRectRgn(0, 0, 1, 1));
            if (!region)
                break;
            held_.push_back(std::move(region));
        }
        held_.resize(held_.size() - std::min(spare, held_.size()));
    }
    size_t Held() const
    {
        return held_.size();
    }

  private:
    std::vector<UniqueRegion> held_;
};

// This process's windows: top-level, message-only (the timer's) and all their descendants.
long OwnWindows()
{
    std::vector<HWND> roots = TopLevelWindows();
    for (HWND h = nullptr; (h = FindWindowExW(HWND_MESSAGE, h, nullptr, nullptr)) != nullptr;)
        roots.push_back(h);
    long count = 0;
    for (HWND h : roots)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == GetCurrentProcessId())
            count += 1 + static_cast<long>(ChildWindows(h).size());
    }
    return count;
}

// What the process holds, each counted the best way this system allows: by GetGuiResources and
// PrivateUsage, as Windows documents them, or another way where they read 0, as under Wine 8.0 and
// 10.0.
struct Usage
{
    long gdi = 0; // GDI objects; when probed, GDI handles still free before the limit instead
    long user = 0;
    SIZE_T privateBytes = 0;
    bool gdiProbed = false, userCounted = false, privateFromPagefile = false;
};

Usage Measure()
{
    Usage u;
    // Memory first: the GDI probe below allocates for a moment.
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc),
                            sizeof pmc);
    // Windows gives the commit charge both as PrivateUsage and as PagefileUsage; Wine 8.0 and 10.0
    // leave PrivateUsage 0 and give the process's anonymous memory as PagefileUsage.
    u.privateFromPagefile = pmc.PrivateUsage == 0;
    u.privateBytes = u.privateFromPagefile ? pmc.PagefileUsage : pmc.PrivateUsage;

    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    u.gdiProbed = gdi == 0;
    u.gdi = u.gdiProbed ? static_cast<long>(GdiFiller(0).Held()) : static_cast<long>(gdi);
    u.userCounted = user == 0;
    u.user = u.userCounted ? OwnWindows() : static_cast<long>(user);
    return u;
}

void PrintMethods(const Usage &u)
{
    std::printf("%s:\nGDI: %s\nUSER: %s\nprivate bytes: %s\n", SystemName().c_str(),
                u.gdiProbed ? "GDI handles still free before the limit (probed: GetGuiResources "
                              "reads 0, as under Wine 8.0 and 10.0)"
                            : "GDI objects (GetGuiResources)",
                u.userCounted ? "windows of this process (counted: GetGuiResources reads 0, as "
                                "under Wine 8.0 and 10.0)"
                              : "USER objects (GetGuiResources)",
                u.privateFromPagefile
                    ? "PagefileUsage (PrivateUsage reads 0, as under Wine 8.0 and 10.0)"
                    : "PrivateUsage");
}

void Print(const char *when, long ticks, const Usage &u)
{
    std::printf("%-7s %7ld ticks: GDI %ld, USER %ld, private %zu KiB\n", when, ticks, u.gdi, u.user,
                static_cast<size_t>(u.privateBytes / 1024));
}

// 1. A hung CAD program.

// The form runs on its real timer here, so that every tick can be counted and timed; seen from
// another process, a tick stuck inside a message wait would still answer sent messages.
TEST(HungCadProgram, MonitorKeepsAnsweringAndRecoversByItself)
{
    ResetZelkHandles();
    StandInProcess standIn;
    FailingCaptureForm form; // its timer runs from construction
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    struct TickRecord
    {
        Clock::time_point start;
        double ms;
        std::wstring status, corner;
    };
    std::vector<TickRecord> ticks;
    form.Timer1.OnTimer = [&](TObject *sender) {
        const auto start = Clock::now();
        form.Timer1Timer(sender);
        ticks.push_back({start, MsSince(start), form.Edit1.Text(), form.Edit2.Text()});
    };
    ASSERT_TRUE(WaitFor([&] { return form.Edit1.Text() == L"READY"; }));

    // Another thread sends the monitor's window a message every 50 ms and times the answer. A
    // jthread is told to stop and joined however the test leaves, so that an early return or an
    // exception fails this case alone instead of ending the program through std::terminate.
    std::atomic<bool> senderDone = false;
    std::vector<double> answerMs;
    std::jthread sender([&](std::stop_token stop) {
        while (!stop.stop_requested())
        {
            const auto start = Clock::now();
            DWORD_PTR result = 0;
            const bool answered =
                SendMessageTimeoutW(form.Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
            answerMs.push_back(answered ? MsSince(start) : 5000.0);
            Sleep(50);
        }
        senderDone = true;
    });
    standIn.Hang(10000);
    const auto hangStart = Clock::now();
    const bool recovered = WaitFor(
        [&] {
            return standIn.HangOver() && form.Edit1.Text() == L"READY" &&
                   form.Edit2.Text() == L"Command";
        },
        25000);
    const double recoveredMs = MsSince(hangStart);
    sender.request_stop();
    // Its last message may still be on its way: this thread answers it, as the monitor's message
    // loop would, instead of leaving it unanswered in join().
    WaitFor([&] { return senderDone.load(); });
    sender.join();

    // The ticks that found the CAD program not answering, and how long they went on.
    int hungTicks = 0;
    Clock::time_point firstHung{}, lastHung{};
    double slowestTickMs = 0;
    for (const TickRecord &t : ticks)
    {
        slowestTickMs = std::max(slowestTickMs, t.ms);
        if (t.corner != kNoAnswerText)
            continue;
        EXPECT_EQ(t.status, L"BUSY");
        if (hungTicks++ == 0)
            firstHung = t.start;
        lastHung = t.start;
    }
    const double hungSpanMs =
        std::chrono::duration<double, std::milli>(lastHung - firstHung).count();
    const double slowestAnswerMs = *std::max_element(answerMs.begin(), answerMs.end());
    std::printf("hang of 10 s: %zu ticks, %d of them while the CAD program did not answer, over "
                "%.0f ms; slowest tick %.0f ms; %zu messages sent, slowest answer %.1f ms; "
                "READY again %.0f ms after the hang began\n",
                ticks.size(), hungTicks, hungSpanMs, slowestTickMs, answerMs.size(),
                slowestAnswerMs, recoveredMs);

    EXPECT_TRUE(recovered) << "READY came back on the timer after the hang";
    EXPECT_GT(hungSpanMs, 9000) << "ticks went on through the hang";
    EXPECT_GE(hungTicks, 30);
    EXPECT_LT(slowestTickMs, 1000) << "every tick is bounded";
    EXPECT_GE(answerMs.size(), 100u);
    EXPECT_LT(slowestAnswerMs, 200) << "the monitor's window answered every message in time";
}

// On Windows a hung program that the user clicks is hidden behind a ghost window of another
// process; both probe points then fall on the ghost. The stand-in's own ghost (a window of another
// of its threads, which keeps answering) covers the whole input window while the system calls the
// stand-in hung: every reading made while the stand-in hangs must stay BUSY, not turn blank as for
// a covered command line, and READY must come back by itself once it takes messages again. The
// hang's end is the stand-in's own word, not this test's clock: a READY just after the real end
// is right, however late this test began counting.
TEST(HungCadProgram, UnderAGhostWindowReadsBusyUntilItAnswersAgain)
{
    TForm2 form;
    PrepareForDirectTicks(form);
    StandInProcess standIn;
    ASSERT_TRUE(TickUntil(form, L"READY"));
    const RECT input = standIn.InputRect();
    const HWND inputWindow = standIn.Input();

    constexpr DWORD kHangMs = 8000;
    constexpr DWORD kReadyAgainMs = 10000; // the monitor's promise once the program answers
    standIn.Hang(kHangMs, true);
    const auto hangSeen = Clock::now();
    int readings = 0, notBusy = 0, underGhost = 0;
    std::wstring firstNotBusy, ghostClass, ghostOwner;
    const bool hangEnded = WaitFor(
        [&] {
            if (standIn.HangOver())
                return true;
            form.Timer1Timer(&form);
            if (standIn.HangOver())
                return true; // the hang ended during this reading: it may read either way
            ++readings;
            const std::wstring status = form.Edit1.Text();
            const HWND over = WindowFromPoint({input.left, input.top});
            if (over != inputWindow &&
                WindowFromPoint({input.left + kSecondProbeX, input.bottom - 1}) != inputWindow)
            {
                ++underGhost;
                wchar_t name[64]{};
                GetClassNameW(over, name, 64);
                DWORD owner = 0, standInId = 0;
                GetWindowThreadProcessId(over, &owner);
                GetWindowThreadProcessId(standIn.Main(), &standInId);
                ghostClass = name;
                ghostOwner = owner == standInId
                                 ? L"the stand-in's own: this system made no ghost window"
                                 : L"another process's: the system's own ghost window";
            }
            if (status != L"BUSY" && notBusy++ == 0)
                firstNotBusy = L"\"" + status + L"\", corner \"" + form.Edit2.Text() + L"\" at " +
                               std::to_wstring(static_cast<int>(MsSince(hangSeen))) + L" ms";
            return false;
        },
        kHangMs + kMachineWaitMs);
    const double hangMs = MsSince(hangSeen);
    const auto hangEnd = Clock::now();
    const bool recovered = WaitFor(
        [&] {
            form.Timer1Timer(&form);
            return form.Edit1.Text() == L"READY";
        },
        kReadyAgainMs);

    std::printf("%s: hang of %lu ms with a ghost, over %.0f ms after it was seen to begin: %d "
                "readings while it lasted, %d with both probe points on a window of class %s (%s); "
                "READY again %.0f ms after it ended\n",
                SystemName().c_str(), kHangMs, hangMs, readings, underGhost,
                Narrow(ghostClass).c_str(), Narrow(ghostOwner).c_str(), MsSince(hangEnd));
    ASSERT_TRUE(hangEnded) << "the stand-in's hang did not end within " << kHangMs + kMachineWaitMs
                           << " ms";
    EXPECT_GT(underGhost, 0) << "no window ever covered the hung program's input window";
    EXPECT_EQ(notBusy, 0) << "first reading not BUSY while the stand-in hung: "
                          << Narrow(firstNotBusy);
    EXPECT_TRUE(recovered) << "READY did not come back within " << kReadyAgainMs
                           << " ms of the hang's end; status \"" << Narrow(form.Edit1.Text())
                           << "\"";
    EXPECT_EQ(form.Edit2.Text(), L"Command");
}

// 2. An error inside a tick.

// The whole program, with a monitor window that the system refuses to create (FailedStart.exe):
// the error's text, with the system's code, reaches a box, and the program ends with an error code
// once the box is closed.
TEST(FailedStart, IsReportedInABoxAndEndsWithAnErrorCode)
{
    const StartedProcess started = StartProcess(PathBesideExe(L"FailedStart.exe"));
    const ScopeExit end([&] { EndProcess(started.process.get(), nullptr, 0); });
    const HWND box = WaitForMessageBox(started.threadId, kMachineWaitMs);
    ASSERT_TRUE(box) << "no message box within " << kMachineWaitMs << " ms";
    const std::wstring text = MessageBoxText(box);
    std::printf("box text \"%s\"\n", Narrow(text).c_str());
    EXPECT_TRUE(text.starts_with(L"Cannot create the window (error "));
    PressOk(box);
    ASSERT_EQ(WaitForSingleObject(started.process.get(), kMachineWaitMs), WAIT_OBJECT_0)
        << "the program did not end within " << kMachineWaitMs << " ms of the box closing";
    DWORD code = 0;
    GetExitCodeProcess(started.process.get(), &code);
    EXPECT_EQ(code, 1u);
}

TEST(TickError, ShowsOneBoxWhileTicksGoOnAndTheNextTickRunsNormally)
{
    ResetZelkHandles();
    StandInProcess standIn;
    FailingCaptureForm
        form; // on its real timer: the box is modal and its loop dispatches the timer
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    std::atomic<int> ticks = 0, depth = 0, deepest = 0;
    form.Timer1.OnTimer = [&](TObject *sender) {
        struct Depth
        {
            std::atomic<int> &d;
            ~Depth()
            {
                --d;
            }
        } inTick{depth};
        deepest = std::max<int>(deepest, ++depth);
        ++ticks;
        form.Timer1Timer(sender);
    };
    ASSERT_TRUE(WaitFor([&] { return form.Edit1.Text() == L"READY"; }));

    // The box is modal on this thread, so another thread finds it, watches it and dismisses it.
    const DWORD gui = GetCurrentThreadId();
    std::atomic<bool> dismissed = false;
    std::atomic<int> ticksAtDismissal = 0;
    std::wstring boxText;
    int mostBoxes = 0, ticksWhileOpen = 0;
    form.failing = true;
    std::jthread watcher([&] { // joined however the test leaves
        const HWND box = WaitForMessageBox(gui, kMachineWaitMs);
        if (box)
        {
            boxText = MessageBoxText(box);
            // A second of timer messages, every tick failing again, while the box stays open.
            const int ticksAtOpen = ticks;
            for (const ULONGLONG end = GetTickCount64() + 1000; GetTickCount64() < end; Sleep(20))
                mostBoxes = std::max<int>(mostBoxes, static_cast<int>(MessageBoxes(gui).size()));
            ticksWhileOpen = ticks - ticksAtOpen;
        }
        form.failing = false;
        ticksAtDismissal = ticks.load();
        if (box)
            PressOk(box);
        dismissed = true;
    });
    const bool readyAgain = WaitFor([&] {
        return dismissed && ticks > ticksAtDismissal && MessageBoxes(gui).empty() &&
               form.Edit1.Text() == L"READY";
    });
    watcher.join();
    std::printf("box text \"%s\"; %d ticks while it was open, at most %d box(es) at once, "
                "deepest tick nesting %d\n",
                Narrow(boxText).c_str(), ticksWhileOpen, mostBoxes, deepest.load());

    EXPECT_EQ(boxText, L"Injected capture failure");
    EXPECT_EQ(mostBoxes, 1) << "later errors are not piled on the open box";
    EXPECT_GE(ticksWhileOpen, 3) << "timer messages went on while the box was open";
    EXPECT_EQ(deepest, 1) << "no tick ran inside another";
    EXPECT_TRUE(readyAgain) << "the next tick after the box ran normally";
    EXPECT_TRUE(form.Image1.Picture());
}

TEST_F(Monitor, EveryFailingTickReleasesWhatItCreated)
{
    StandInProcess standIn;
    ASSERT_TRUE(TickUntil(L"READY", L"Command", true));
    Tick(); // one preview picture held, as after every failing tick below
    long before = static_cast<long>(GdiFiller(0).Held());

    form_.failing = true;
    EXPECT_THROW(Tick(), std::runtime_error);
    form_.failing = false;
    EXPECT_EQ(static_cast<long>(GdiFiller(0).Held()), before) << "the injected failure";

    // The tick takes the screen's DC, creates the bitmap's pixels and its memory context: with
    // only `spare` GDI handles left, the creation after them fails. Each way out must free the
    // rest: an error frees what the tick made, and a strip that could not be copied (no screen
    // DC) shows nothing, which also lets the old preview's pixels go.
    int failures = 0;
    bool ran = false;
    for (size_t spare = 0; spare < 16 && !ran; ++spare)
    {
        std::string outcome;
        {
            const GdiFiller filler(spare);
            try
            {
                Tick();
                ran = static_cast<bool>(form_.Image1.Picture());
                outcome = ran ? "the tick ran" : "nothing seen, the strip was not copied";
                const pimbrel::Reason reason = form_.KeptRecords().back().reason;
                EXPECT_EQ(reason, ran ? pimbrel::Reason::Uniform : pimbrel::Reason::NoCopy)
                    << spare << " to spare: " << Narrow(pimbrel::ReasonName(reason));
            }
            catch (const std::exception &e)
            {
                outcome = std::string("the tick failed: ") + e.what();
                ++failures;
            }
        }
        std::printf("%zu GDI handles to spare: %s\n", spare, outcome.c_str());
        const bool previewLetGo = !form_.Image1.Picture();
        EXPECT_EQ(static_cast<long>(GdiFiller(0).Held()), before + (previewLetGo ? 1 : 0))
            << spare << " to spare";
        if (previewLetGo)
        {
            // A preview held again; pumping messages meanwhile may leave paint objects behind.
            ASSERT_TRUE(TickUntil(L"READY", L"Command", true));
            before = static_cast<long>(GdiFiller(0).Held());
        }
    }
    EXPECT_GE(failures, 1);
    EXPECT_TRUE(ran) << "with enough handles to spare the tick runs";
    EXPECT_TRUE(TickUntil(L"READY", L"Command", true));
}

// 3. Bad answers and odd geometry.

struct BadCase
{
    const char *name;
    std::vector<std::wstring> commands; // applied to a ready stand-in
    const wchar_t *status;
    const wchar_t *corner; // null: whatever window lies at the corner on this system
    bool preview;
};

TEST_F(Monitor, BadAnswersAndOddGeometryGiveAClearOutcome)
{
    StandInProcess standIn;
    // Stand-in commands that place its input window's top-left corner at screen (x, y).
    RECT input = standIn.InputRect(), main{};
    GetWindowRect(standIn.Main(), &main);
    const auto placeInput = [&](int x, int y) {
        return std::vector<std::wstring>{L"left=" + std::to_wstring(x - (input.left - main.left)),
                                         L"top=" + std::to_wstring(y - (input.top - main.top))};
    };
    const auto with = [](std::vector<std::wstring> a, const std::vector<std::wstring> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const std::wstring longText(kMaxWindowTextLength + 1000, L'x');
    const std::wstring capped = longText.substr(0, kMaxWindowTextLength);
    const BadCase cases[] = {
        {"negative text length", {L"length=negative"}, L"READY", L"", true},
        {"zero text length, yet a text", {L"length=zero"}, L"READY", L"", true},
        {"absurdly large text length", {L"length=huge"}, L"READY", L"Command", true},
        {"text shorter than its length", {L"length=shrink"}, L"READY", L"Command", true},
        {"text longer than its length", {L"length=grow"}, L"READY", L"Co", true},
        {"text longer than any real one", {L"text=" + longText}, L"READY", capped.c_str(), true},
        {"zero width", {L"width=0"}, L"", nullptr, false},
        {"zero height", {L"height=0"}, L"", nullptr, false},
        {"narrower than the second probe point", {L"width=118"}, L"", L"Command", false},
        {"just wide enough for it", {L"width=119"}, L"READY", L"Command", true},
        {"left end off the screen", placeInput(-10, 300), L"", nullptr, false},
        {"right end off the screen", placeInput(screenWidth - 110, 300), L"", L"Command", false},
        {"bottom edge off the screen", placeInput(50, screenHeight - 10), L"", L"Command", false},
        {"wholly off the screen", placeInput(-1000, 300), L"", nullptr, false},
        {"shorter than the strip at the top of the screen", with({L"height=10"}, placeInput(50, 2)),
         L"", L"Command", false},
    };
    const std::vector<std::wstring> reset = {L"pattern=ready", L"length=honest", L"text=Command",
                                             L"width=400",     L"height=24",     L"left=20",
                                             L"top=20"};
    PROCESS_MEMORY_COUNTERS peak{};
    K32GetProcessMemoryInfo(GetCurrentProcess(), &peak, sizeof peak);
    const SIZE_T peakBefore = peak.PeakWorkingSetSize;
    for (const BadCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::wstring &command : reset)
            standIn.Send(command);
        ASSERT_TRUE(TickUntil(L"READY", L"Command", true));
        for (const std::wstring &command : c.commands)
            standIn.Send(command);
        EXPECT_TRUE(TickUntil(c.status, c.corner, c.preview));
        for (int i = 0; i < 20; ++i) // and it stays so
            Tick();
        EXPECT_EQ(form_.Edit1.Text(), c.status);
        if (!c.corner)
            std::printf("%s: the corner line reads \"%s\" on this system\n", c.name,
                        Narrow(form_.Edit2.Text()).c_str());
    }
    K32GetProcessMemoryInfo(GetCurrentProcess(), &peak, sizeof peak);
    const double grownMiB = (peak.PeakWorkingSetSize - peakBefore) / 1048576.0;
    std::printf("peak working set grew %.2f MiB; slowest tick %.0f ms\n", grownMiB, slowestTickMs_);
    EXPECT_LT(grownMiB, 64) << "no text buffer follows an absurd length";
    EXPECT_LT(slowestTickMs_, 1000) << "no tick waits long on a bad answer";
}

TEST_F(Monitor, StaleHandlesClearTheLinesAndTheNextCadProgramIsFound)
{
    StandInProcess standIn;
    ASSERT_TRUE(TickUntil(L"READY", L"Command", true));
    const HWND found[] = {ZelkMainWinHandle, ZelkCommandWinHandle, ZelkOutputWinHandle,
                          ZelkInputWinHandle};
    standIn.Quit();
    // Every handle the last search left names a window that is gone.
    for (HWND h : found)
        ASSERT_TRUE(h && !IsWindow(h));
    Tick();
    EXPECT_EQ(form_.Edit1.Text(), L"");
    EXPECT_EQ(form_.Edit2.Text(), L"");
    EXPECT_FALSE(form_.Image1.Picture());

    standIn.Restart();
    ZelkMainWinHandle = found[0];
    ZelkCommandWinHandle = found[1];
    ZelkOutputWinHandle = found[2];
    ZelkInputWinHandle = found[3];
    EXPECT_TRUE(TickUntil(L"READY", L"Command", true));
    EXPECT_NE(ZelkInputWinHandle, found[3]);
}

// 4. The CAD program restarting, watched by the real monitor program.

// Whether the preview's pixels on the screen show a strip of one colour, 100 pixels wide, or only
// the form's colour.
::testing::AssertionResult PreviewShows(HWND preview, COLORREF strip)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return ShowsPixels(preview, [&](int x, int) { return x < kStripWidth ? strip : face; });
}

TEST(CadProgramRestarting, MonitorFollowsFiftyRestartsAndClearsEachClosedPeriod)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    const HWND form = monitor.Form();
    const COLORREF white = RGB(0xFF, 0xFF, 0xFF);
    const auto start = Clock::now();
    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE("restart " + std::to_string(i));
        ASSERT_TRUE(WaitFor([&] {
            return monitor.Status() == L"READY" && monitor.Corner() == L"Command" &&
                   PreviewShows(monitor.Preview(), white);
        })) << "status \""
            << Narrow(monitor.Status()) << "\", corner \"" << Narrow(monitor.Corner()) << "\"";
        standIn.Quit();
        ASSERT_TRUE(WaitFor([&] {
            return monitor.Status().empty() && monitor.Corner().empty() &&
                   PreviewShows(monitor.Preview(), GetSysColor(COLOR_BTNFACE));
        })) << "status \""
            << Narrow(monitor.Status()) << "\", corner \"" << Narrow(monitor.Corner()) << "\"";
        standIn.Restart();
    }
    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    EXPECT_TRUE(monitor.Running());
    EXPECT_EQ(FindWindowW(L"TForm2", L"Form2"), form) << "the same monitor window throughout";
    std::printf("50 closes and restarts followed in %.1f s\n", MsSince(start) / 1000);
}

// 5. No leak over a day.

// The soak's measures see what the process takes, each by the way this system allows; on every
// system but the Wine versions known to read them as 0 (8 and 10), GetGuiResources and
// PrivateUsage must give the figures themselves, as Windows documents.
TEST(Usage, SeesTheWindowsGdiObjectsAndMemoryTheProcessTakes)
{
    constexpr long kWindows = 5, kRegions = 50;
    constexpr SIZE_T kBytes = 32 << 20;
    // The first window of a thread brings more along (Wine 8.0: its IME window), for as long as
    // the thread has any: made before the start, and kept.
    const UniqueWindow first(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                             nullptr, nullptr, nullptr));
    const Usage start = Measure();
    PrintMethods(start);

    std::vector<UniqueWindow> windows;
    for (long i = 0; i < kWindows; ++i)
    {
        windows.emplace_back(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                             nullptr, nullptr, nullptr));
        ASSERT_TRUE(windows.back());
    }
    const Usage withWindows = Measure();
    std::vector<UniqueRegion> regions;
    for (long i = 0; i < kRegions; ++i)
    {
        regions.emplace_back(CreateRectRgn(0, 0, 1, 1));
        ASSERT_TRUE(regions.back());
    }
    const Usage withRegions = Measure();
    const std::vector<char> memory(kBytes, 1); // written, so that every page is taken
    const Usage withMemory = Measure();

    const long user = withWindows.user - start.user;
    const long gdi = withRegions.gdiProbed ? withWindows.gdi - withRegions.gdi
                                           : withRegions.gdi - withWindows.gdi;
    const SIZE_T bytes = withMemory.privateBytes - withRegions.privateBytes;
    std::printf("took %ld windows, %ld regions, %zu KiB; measured %ld, %ld, %zu KiB\n", kWindows,
                kRegions, static_cast<size_t>(kBytes / 1024), user, gdi,
                static_cast<size_t>(bytes / 1024));
    EXPECT_EQ(user, kWindows);
    EXPECT_EQ(gdi, kRegions);
    EXPECT_GE(bytes, kBytes);
    if (WineMajor() != 8 && WineMajor() != 10)
    {
        EXPECT_FALSE(start.gdiProbed || start.userCounted || start.privateFromPagefile)
            << "GetGuiResources or PrivateUsage read 0 on " << SystemName();
    }
}

long SoakTicks()
{
    const char *ticks = std::getenv("PIMBREL_SOAK_TICKS");
    return ticks ? std::atol(ticks) : 9000;
}

class Soak : public Monitor
{
  protected:
    static constexpr int kPhaseTicks = 500;

    // Applies the commands, ticks until the monitor shows the state, then holds it a while.
    void Phase(std::initializer_list<std::wstring_view> commands, const wchar_t *status,
               const wchar_t *corner, bool preview)
    {
        for (std::wstring_view command : commands)
            standIn_.Send(command);
        ASSERT_TRUE(TickUntil(status, corner, preview)) << "after ticks " << ticks_;
        Hold(status);
    }
    void Hold(const wchar_t *status)
    {
        for (int i = 0; i < kPhaseTicks; ++i)
        {
            Tick();
            PumpMessages(); // paint, as the program's message loop would
        }
        ASSERT_EQ(form_.Edit1.Text(), status) << "after ticks " << ticks_;
    }
    // Ready, busy, covered, disabled, hung, closed and restarted.
    void Cycle()
    {
        ASSERT_NO_FATAL_FAILURE(Phase({L"pattern=ready"}, L"READY", L"Command", true));
        ASSERT_NO_FATAL_FAILURE(Phase({L"pattern=busy"}, L"BUSY", L"Command", true));
        ASSERT_NO_FATAL_FAILURE(Phase({L"cover=corner"}, L"", L"Cover", false));
        ASSERT_NO_FATAL_FAILURE(Phase({L"cover=none", L"enabled=0"}, L"", L"", false));
        // Hung for a second: every tick waits for an answer, as long as the bound allows.
        ASSERT_NO_FATAL_FAILURE(
            Phase({L"enabled=1", L"pattern=ready"}, L"READY", L"Command", true));
        standIn_.Hang(1000);
        ASSERT_TRUE(TickUntil(L"BUSY", kNoAnswerText, true)) << "hung";
        ASSERT_TRUE(TickUntil(L"READY", L"Command", true)) << "after the hang";
        standIn_.Quit();
        ASSERT_TRUE(TickUntil(L"", L"", false)) << "closed";
        ASSERT_NO_FATAL_FAILURE(Hold(L""));
        standIn_.Restart();
        ASSERT_TRUE(TickUntil(L"READY", L"Command", true)) << "restarted";
        ASSERT_NO_FATAL_FAILURE(Hold(L"READY"));
    }

    StandInProcess standIn_;
};

TEST_F(Soak, EveryStateForManyTicksLeaksNothing)
{
    const long target = SoakTicks();
    const Usage start = Measure();
    PrintMethods(start);
    Print("start", ticks_, start);
    ASSERT_NO_FATAL_FAILURE(Cycle());
    // The first cycle makes what is made once (caches, the preview's pixels): measure from here.
    const Usage before = Measure();
    Print("before", ticks_, before);
    Usage after = before;
    SIZE_T mostPrivate = before.privateBytes;
    int cycles = 0;
    while (ticks_ < target)
    {
        ASSERT_NO_FATAL_FAILURE(Cycle());
        after = Measure();
        mostPrivate = std::max(mostPrivate, after.privateBytes);
        if (++cycles % 5 == 0)
            Print("during", ticks_, after);
    }
    Print("after", ticks_, after);
    const double grownMiB =
        (static_cast<double>(after.privateBytes) - static_cast<double>(before.privateBytes)) /
        1048576.0;
    std::printf("%d cycles after the first; private bytes grew %.0f KiB (highest %zu KiB); "
                "slowest tick %.0f ms\n",
                cycles, grownMiB * 1024, static_cast<size_t>(mostPrivate / 1024), slowestTickMs_);

    EXPECT_GE(ticks_, target);
    EXPECT_EQ(after.gdi, before.gdi);
    EXPECT_EQ(after.user, before.user);
    EXPECT_LT(grownMiB, 2.0);
    EXPECT_LT(slowestTickMs_, 1000);
}

} // namespace

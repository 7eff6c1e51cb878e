// The monitor window and its readiness probe against the stand-in CAD application running as a
// separate process: the window's layout, every outcome of a tick, and the real Pimbrel.exe on
// its real timer.
#include "app/PimbrelUnit.h"
#include "app/RecentLooksMessage.h"
#include "app/Strip.h"
#include "scripting/FreshReady.h"
#include "host/ZelkCtrl2015.h"
#include "standin/StandInCommands.h"
#include "testsupport/MessageCounter.h"
#include "testsupport/MonitorFixture.h"
#include "testsupport/MonitorForm.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/ScreenPixels.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/UniqueHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Where a control lies in its parent's client area.
RECT ClientBounds(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Whether a picture holds the stand-in's strip under pattern=gradient, pixel for pixel.
bool HoldsGradient(const TDib &picture)
{
    if (picture.width != kStripWidth || picture.height != kStripHeight ||
        picture.bitsPerPixel != 24)
        return false;
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kStripWidth; ++x)
            if (PixelOf(picture, x, y) != GradientPixel(x, y))
                return false;
    return true;
}

// Whether every pixel of a picture is the colour.
bool HoldsOnly(const TDib &picture, COLORREF colour)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (PixelOf(picture, x, y) != colour)
                return false;
    return true;
}

// Whether the control shows the picture on the screen unscaled from its top-left corner, clipped
// to the control, and the background colour where the picture does not reach.
::testing::AssertionResult ShowsPicture(HWND control, const TDib &picture, COLORREF background)
{
    return ShowsPixels(control, [&](int x, int y) {
        return x < picture.width && y < picture.height ? PixelOf(picture, x, y) : background;
    });
}

TEST_F(Monitor, WindowIsBuiltFromItsLayout)
{
    const HWND hwnd = form_.Handle();
    wchar_t caption[32]{};
    GetWindowTextW(hwnd, caption, 32);
    EXPECT_STREQ(caption, L"Form2");

    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 171);
    EXPECT_EQ(client.bottom, 87);

    RECT frame{};
    GetWindowRect(hwnd, &frame);
    EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "no maximize";
    EXPECT_FALSE(style & WS_THICKFRAME) << "fixed size";
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    struct Control
    {
        const char *name;
        HWND hwnd;
        RECT bounds;
    } controls[] = {
        {"Image1", form_.Image1.Handle(), {8, 62, 158, 80}},
        {"Edit1", form_.Edit1.Handle(), {8, 35, 158, 56}},
        {"Edit2", form_.Edit2.Handle(), {8, 8, 158, 29}},
    };
    for (const Control &c : controls)
    {
        SCOPED_TRACE(c.name);
        const RECT r = ClientBounds(c.hwnd);
        EXPECT_EQ(r.left, c.bounds.left);
        EXPECT_EQ(r.top, c.bounds.top);
        EXPECT_EQ(r.right, c.bounds.right);
        EXPECT_EQ(r.bottom, c.bounds.bottom);
    }
    EXPECT_EQ(GetNextDlgTabItem(hwnd, nullptr, FALSE), form_.Edit1.Handle()) << "tab order 0";
    EXPECT_EQ(GetNextDlgTabItem(hwnd, form_.Edit1.Handle(), FALSE), form_.Edit2.Handle());

    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form_.Edit1.Handle(), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -11);

    // Before the first tick.
    EXPECT_EQ(form_.Edit2.Text(), L"Edit2");
    EXPECT_EQ(form_.Edit1.Text(), L"Edit1");
    EXPECT_FALSE(form_.Image1.Picture());
    EXPECT_EQ(form_.Timer1.Interval(), 100u);
}

struct Outcome
{
    const char *name;
    const wchar_t *command; // applied to a ready stand-in
    const wchar_t *status;
    COLORREF ink; // of the status line
    const wchar_t *corner;
    bool preview;
    pimbrel::Reason reason; // in the record of the first look that shows the outcome
};

TEST_F(Monitor, EachSituationGivesItsOutcome)
{
    const COLORREF blue = RGB(0, 0, 0xFF), red = RGB(0xFF, 0, 0);
    using R = pimbrel::Reason;
    // The late rows: the stand-in opens a window over the line, or moves it, while it answers the
    // corner text late, after the look has found both points on the line; the cover is black,
    // so a look that copied it as the line would read READY.
    const Outcome outcomes[] = {
        {"uniform white", L"pattern=ready", L"READY", blue, L"Command", true, R::Uniform},
        {"uniform grey", L"pattern=grey", L"READY", blue, L"Command", true, R::Uniform},
        {"uniform pure blue", L"pattern=blue", L"BUSY", red, L"Command", true, R::Differs},
        {"a prompt", L"pattern=busy", L"BUSY", red, L"Command", true, R::Differs},
        {"only the top row differs", L"pattern=toprow", L"READY", blue, L"Command", true,
         R::Uniform},
        {"only bytes 100 to 299 differ", L"pattern=right", L"READY", blue, L"Command", true,
         R::Uniform},
        {"only byte 99 of the bottom row", L"pattern=lastbyte", L"BUSY", red, L"Command", true,
         R::Differs},
        {"only the reference byte itself", L"pattern=firstbyte", L"BUSY", red, L"Command", true,
         R::Differs},
        {"only byte 0 of scan line 1", L"pattern=line1first", L"BUSY", red, L"Command", true,
         R::Differs},
        {"disabled", L"enabled=0", L"", 0, L"", false, R::Disabled},
        {"main window disabled, the line enabled and uniform", L"mainenabled=0", L"", 0, L"", false,
         R::TopLevelDisabled},
        {"corner covered", L"cover=corner", L"", 0, L"Cover", false, R::CoveredFirst},
        {"second point covered", L"cover=second", L"", 0, L"Command", false, R::CoveredSecond},
        {"only the corner's pixel covered", L"cover=cornerpixel", L"", 0, L"Cover", false,
         R::CoveredFirst},
        {"only the second point's pixel covered", L"cover=secondpixel", L"", 0, L"Command", false,
         R::CoveredSecond},
        {"too narrow for the second point", L"width=100", L"", 0, L"Command", false,
         R::CoveredSecond},
        {"late: a window over the whole line", L"late=cover=whole", L"", 0, L"Command", false,
         R::CoveredDuring},
        {"late: a window at the corner", L"late=cover=corner", L"", 0, L"Command", false,
         R::CoveredDuring},
        {"late: a window at the second point", L"late=cover=second", L"", 0, L"Command", false,
         R::CoveredDuring},
        {"late: the line moved", L"late=top=60", L"", 0, L"Command", false, R::CoveredDuring},
        {"late: a window's pixels left on the line, not yet redrawn", L"late=stale=1000", L"", 0,
         L"Command", false, R::RedrawDue},
    };
    StandInProcess standIn;
    for (const Outcome &o : outcomes)
    {
        SCOPED_TRACE(o.name);
        for (const wchar_t *reset : {L"pattern=ready", L"enabled=1", L"mainenabled=1",
                                     L"cover=none", L"width=400", L"top=20"})
            standIn.Send(reset);
        ASSERT_TRUE(TickUntil(L"READY")) << Narrow(form_.Edit1.Text());
        // Start from a status line that differs from the outcome.
        if (std::wstring(o.status) == L"READY")
        {
            standIn.Send(L"pattern=busy");
            ASSERT_TRUE(TickUntil(L"BUSY"));
        }
        standIn.Send(o.command);
        EXPECT_TRUE(TickUntil(o.status)) << "status reads " << Narrow(form_.Edit1.Text());
        EXPECT_EQ(form_.Edit2.Text(), o.corner);
        EXPECT_EQ(static_cast<bool>(form_.Image1.Picture()), o.preview);
        const pimbrel::Reason reason = form_.KeptRecords().back().reason;
        EXPECT_EQ(reason, o.reason) << Narrow(pimbrel::ReasonName(reason));
        if (*o.status)
        {
            EXPECT_EQ(form_.Edit1.FontColor(), o.ink == blue ? clBlue : clRed);
            UpdateWindow(form_.Handle());
            EXPECT_TRUE(WaitFor([&] { return ShowsInk(form_.Edit1.Handle(), o.ink); }))
                << "the status line is painted in its colour";
        }
    }
}

TEST_F(Monitor, PreviewShowsTheStripUnscaledFromItsTopLeftCornerAndClipped)
{
    StandInProcess standIn({L"pattern=gradient"});
    std::shared_ptr<const TDib> picture;
    ASSERT_TRUE(WaitFor([&] {
        Tick();
        picture = form_.Image1.Picture();
        return picture && HoldsGradient(*picture);
    })) << "the preview holds the strip as the stand-in paints it";
    EXPECT_EQ(form_.Edit1.Text(), L"BUSY");

    // The control is shorter than the picture: rows 18 and 19 fall outside it.
    const HWND image = form_.Image1.Handle();
    RECT client{};
    GetClientRect(image, &client);
    ASSERT_EQ(client.right, 150);
    ASSERT_EQ(client.bottom, 18);
    UpdateWindow(form_.Handle());
    ::testing::AssertionResult shown = ::testing::AssertionFailure();
    WaitFor([&] {
        shown = ShowsPicture(image, *picture, GetSysColor(COLOR_BTNFACE));
        return static_cast<bool>(shown);
    });
    EXPECT_TRUE(shown) << "rows 0 to 17 and columns 0 to 99 of the picture, then the form's colour";
}

TEST_F(Monitor, PreviewShowsTheStripOfEachStatusAndEarlierPicturesKeepTheirPixels)
{
    const struct
    {
        const wchar_t *pattern;
        const wchar_t *status;
        COLORREF firstPixel;
    } changes[] = {
        {L"pattern=blue", L"BUSY", RGB(0, 0, 0xFF)},
        {L"pattern=grey", L"READY", RGB(0x80, 0x80, 0x80)},
        {L"pattern=busy", L"BUSY", RGB(0xFF, 0xFF, 0xFF)},
        {L"pattern=grey", L"READY", RGB(0x80, 0x80, 0x80)},
    };
    const auto firstPixel = [](const TDib &dib) {
        return RGB(dib.bits[2], dib.bits[1], dib.bits[0]);
    };
    StandInProcess standIn;
    std::shared_ptr<const TDib> first; // only its blue strip was ever copied into it
    for (const auto &c : changes)
    {
        standIn.Send(c.pattern);
        ASSERT_TRUE(TickUntil(c.status));
        EXPECT_EQ(firstPixel(*form_.Image1.Picture()), c.firstPixel)
            << Narrow(c.pattern) << ": the preview shows the strip the status was read from";
        if (!first)
            first = form_.Image1.Picture();
        EXPECT_EQ(firstPixel(*first), RGB(0, 0, 0xFF)) << "later copies do not reach it";
    }
}

TEST_F(Monitor, CoveredTickKeepsTheStatusColour)
{
    StandInProcess standIn({L"pattern=busy"});
    ASSERT_TRUE(TickUntil(L"BUSY"));
    standIn.Send(L"cover=corner");
    ASSERT_TRUE(TickUntil(L""));
    EXPECT_EQ(form_.Edit1.FontColor(), clRed);
}

TEST_F(Monitor, IdenticalTicksLeaveTheSelectionAlone)
{
    StandInProcess standIn;
    ASSERT_TRUE(TickUntil(L"READY"));
    for (HWND edit : {form_.Edit1.Handle(), form_.Edit2.Handle()})
    {
        SendMessageW(edit, EM_SETSEL, 1, 3);
        for (int i = 0; i < 5; ++i)
            Tick();
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 1u);
        EXPECT_EQ(end, 3u);
    }
}

TEST_F(Monitor, PreviewRepaintsOnlyWhenItsPixelsChange)
{
    StandInProcess standIn;
    // Counted from the stand-in's own white line. Just started, its pixels may not have reached
    // the screen yet, and what lay there before (black on a bare X screen) reads READY as well,
    // so that the next ticks would copy a strip that did change.
    const COLORREF white = RGB(0xFF, 0xFF, 0xFF);
    const auto readsItsWhiteLine = [&] {
        Tick();
        const std::shared_ptr<const TDib> &picture = form_.Image1.Picture();
        return form_.Edit1.Text() == L"READY" && picture && HoldsOnly(*picture, white);
    };
    ASSERT_TRUE(WaitFor(readsItsWhiteLine)) << "status \"" << Narrow(form_.Edit1.Text()) << "\"";
    UpdateWindow(form_.Handle());
    const MessageCounter preview(form_.Image1.Handle());
    // Runs the step, then lets every paint it caused happen; returns the preview's repaints.
    const auto paintsAfter = [&](auto step) {
        const int before = preview.paints;
        step();
        UpdateWindow(form_.Handle());
        PumpMessages();
        return preview.paints - before;
    };
    const auto identicalTicks = [&] {
        for (int i = 0; i < 10; ++i)
        {
            Tick();
            UpdateWindow(form_.Handle());
            PumpMessages();
        }
    };
    EXPECT_EQ(paintsAfter(identicalTicks), 0) << "ready strip";
    EXPECT_GE(paintsAfter([&] {
                  standIn.Send(L"pattern=busy");
                  ASSERT_TRUE(TickUntil(L"BUSY"));
              }),
              1)
        << "a changed strip";
    EXPECT_EQ(paintsAfter(identicalTicks), 0) << "busy strip";
    const auto picture = form_.Image1.Picture();
    EXPECT_EQ(paintsAfter([&] { form_.Image1.ClearPicture(); }), 1) << "cleared";
    EXPECT_EQ(paintsAfter([&] { Tick(); }), 1) << "the same strip again after a cleared preview";
    EXPECT_NE(form_.Image1.Picture(), picture) << "the newest picture is kept, even when alike";
}

TEST_F(Monitor, FollowsTheCadProgramClosingAndStartingAgain)
{
    StandInProcess standIn({L"pattern=busy"});
    ASSERT_TRUE(TickUntil(L"BUSY"));
    standIn.Quit();
    Tick();
    EXPECT_EQ(form_.Edit1.Text(), L"");
    EXPECT_EQ(form_.Edit2.Text(), L"");
    EXPECT_FALSE(form_.Image1.Picture());

    standIn.Restart();
    EXPECT_TRUE(TickUntil(L"BUSY")) << "probing resumes with the same monitor";
    EXPECT_EQ(form_.Edit2.Text(), L"Command");
}

// The last look's number and verdict, as another program asks for them. A look waits for the CAD
// program's text answers and meanwhile answers messages sent to the monitor; asked then, the
// answer says that a look is under way, so that no waiter takes that look, which began before the
// question, for a later one. A look that raises is not counted.
TEST_F(Monitor, LastLookCountsFinishedLooksAndSaysWhenOneIsUnderWay)
{
    StandInProcess standIn({L"delay=50"}); // so that the tick waits in each text message
    ASSERT_TRUE(TickUntil(L"READY"));
    const pimbrel::LastLook before = form_.LastLookAnswer();
    EXPECT_EQ(before.verdict, pimbrel::Verdict::Ready);
    EXPECT_FALSE(before.lookUnderWay);

    // Asked from another thread before the tick begins: the question waits in this thread's
    // queue, which only the tick's own wait for the stand-in takes messages from.
    const HWND form = form_.Handle();
    std::optional<pimbrel::LastLook> asked;
    std::jthread asker([&] { // joined however the test leaves
        pimbrel::LastLook look;
        if (pimbrel::AskLastLook(form, kMachineWaitMs, look))
            asked = look;
    });
    // Not WaitFor, whose pumping would answer the question before the tick.
    bool queued = false;
    for (const ULONGLONG end = GetTickCount64() + kMachineWaitMs;
         !(queued = (GetQueueStatus(QS_SENDMESSAGE) >> 16) != 0) && GetTickCount64() < end;)
        Sleep(1);
    if (queued)
        Tick();
    asker.join();
    ASSERT_TRUE(queued);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->lookUnderWay);
    EXPECT_EQ(asked->number, before.number) << "the look under way has not finished";
    const pimbrel::LastLook after = form_.LastLookAnswer();
    EXPECT_EQ(after.number, pimbrel::NextLook(before.number));
    EXPECT_FALSE(after.lookUnderWay);

    // A tick that raises gives no verdict: the answer stays that of the look the status line
    // shows.
    standIn.Send(L"pattern=busy");
    ASSERT_TRUE(TickUntil(L"BUSY"));
    const pimbrel::LastLook busy = form_.LastLookAnswer();
    form_.failing = true;
    EXPECT_THROW(Tick(), std::runtime_error);
    form_.failing = false;
    const pimbrel::LastLook raised = form_.LastLookAnswer();
    EXPECT_EQ(raised.number, busy.number);
    EXPECT_EQ(raised.verdict, pimbrel::Verdict::Busy);
    EXPECT_FALSE(raised.lookUnderWay);
    EXPECT_EQ(form_.Edit1.Text(), L"BUSY");
}

// The monitor keeps the records of its last looks: the newest is the look the lines show, the
// numbers follow each other, each step ends after the one before, and a look that raises leaves
// none. An asker gets them as they are kept, oldest first, before the ring is full and after.
TEST_F(Monitor, KeepsTheRecordsOfItsLastLooks)
{
    StandInProcess standIn;
    const auto served = [this](const std::vector<pimbrel::LookRecord> &kept) {
        const pimbrel::AskedRecords asked = pimbrel::AskRecentLooks(form_.Handle());
        EXPECT_EQ(asked.outcome, pimbrel::AskedRecords::Outcome::Records);
        ASSERT_EQ(asked.records.size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
        {
            EXPECT_EQ(asked.records[i].number, kept[i].number);
            EXPECT_EQ(asked.records[i].ended[pimbrel::kShow], kept[i].ended[pimbrel::kShow]);
        }
    };
    ASSERT_TRUE(TickUntil(L"READY"));
    served(form_.KeptRecords());
    for (int i = 0; i < 60; ++i)
        Tick();
    std::vector<pimbrel::LookRecord> records = form_.KeptRecords();
    served(records);
    ASSERT_EQ(records.size(), 50u) << "about five seconds of looks";
    EXPECT_EQ(records.back().number, form_.LastLookAnswer().number);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(records[i].number, pimbrel::NextLook(records[i - 1].number));
    for (const pimbrel::LookRecord &r : records)
    {
        std::int64_t last = r.began;
        for (const std::int64_t ended : r.ended)
        {
            EXPECT_GE(ended, last) << "look " << r.number;
            last = ended;
        }
    }
    const pimbrel::LookRecord &ready = records.back();
    EXPECT_EQ(ready.reason, pimbrel::Reason::Uniform);
    EXPECT_EQ(ready.input, standIn.Input());
    EXPECT_EQ(std::wstring(ready.corner), L"Command");
    EXPECT_EQ(ready.pixels[0][0], 0xFF);

    standIn.Send(L"pattern=busy");
    ASSERT_TRUE(TickUntil(L"BUSY"));
    form_.failing = true;
    EXPECT_THROW(Tick(), std::runtime_error);
    form_.failing = false;
    records = form_.KeptRecords();
    EXPECT_EQ(records.back().number, form_.LastLookAnswer().number);
    EXPECT_EQ(records.back().reason, pimbrel::Reason::Differs);
    EXPECT_EQ(records.back().verdict, pimbrel::Verdict::Busy);
}

TEST_F(Monitor, InputWindowThatAnswersLateIsReadOneThatDoesNotAnswerIsBusy)
{
    StandInProcess standIn({L"delay=80"}); // each text message answered after 80 ms
    ASSERT_TRUE(TickUntil(L"READY"));
    for (int i = 0; i < 10; ++i)
    {
        Tick();
        EXPECT_EQ(form_.Edit1.Text(), L"READY") << "tick " << i;
        EXPECT_EQ(form_.Edit2.Text(), L"Command") << "tick " << i;
    }

    standIn.Hang(3000);
    Tick();
    EXPECT_EQ(form_.Edit1.Text(), L"BUSY") << "uniform pixels, but no answer";
    EXPECT_EQ(form_.Edit1.FontColor(), clRed);
    EXPECT_EQ(form_.Edit2.Text(), kNoAnswerText);
    EXPECT_TRUE(form_.Image1.Picture());
    EXPECT_TRUE(WaitFor(
        [&] {
            Tick();
            return form_.Edit1.Text() == L"READY";
        },
        10000))
        << "ready again when the hang ends";
}

// A window that comes over the line of a CAD program that does not answer, as Windows' ghost
// window comes the moment the system calls a program hung: BUSY with "(Not Responding)", as for
// any look the program does not answer, but no preview of what was copied.
TEST_F(Monitor, WindowOverTheLineOfAProgramThatDoesNotAnswerShowsBusyWithoutAPreview)
{
    StandInProcess standIn({L"delay=300"}); // both text messages together take longer than 500 ms
    ASSERT_TRUE(TickUntil(L"BUSY", kNoAnswerText, true));
    standIn.Send(L"late=cover=whole");
    Tick();
    const pimbrel::LookRecord look = form_.KeptRecords().back();
    EXPECT_EQ(look.reason, pimbrel::Reason::CoveredDuring)
        << Narrow(pimbrel::ReasonName(look.reason));
    EXPECT_EQ(look.verdict, pimbrel::Verdict::BusyNoAnswer);
    EXPECT_EQ(form_.Edit1.Text(), L"BUSY");
    EXPECT_EQ(form_.Edit2.Text(), kNoAnswerText);
    EXPECT_FALSE(form_.Image1.Picture());
}

// A look that waited through a pause of the CAD program shorter than the bound reads the line as
// the program left it before the pause: the status line shows what it read, but scripts are told
// verdict 3, as for a look not answered at all. A program slow to answer every message is slow in
// its least time too, and its looks are not late.
TEST_F(Monitor, ALookThatWaitedThroughAPauseTellsScriptsNothingOfTheScreen)
{
    StandInProcess standIn({L"delay=40"}); // two messages a look: about 80 ms each
    ASSERT_TRUE(TickUntil(L"READY"));
    for (int i = 0; i < 5; ++i)
    {
        Tick();
        EXPECT_EQ(form_.LastLookAnswer().verdict, pimbrel::Verdict::Ready) << "tick " << i;
        EXPECT_FALSE(form_.KeptRecords().back().answeredLate) << "tick " << i;
    }
    standIn.Hang(300);
    Tick();
    EXPECT_EQ(form_.Edit1.Text(), L"READY") << "answered within the bound, the pixels uniform";
    EXPECT_EQ(form_.LastLookAnswer().verdict, pimbrel::Verdict::BusyNoAnswer);
    const pimbrel::LookRecord late = form_.KeptRecords().back();
    EXPECT_TRUE(late.answeredLate)
        << "waited " << pimbrel::CounterMs(pimbrel::Spent(late, pimbrel::kCornerText)) << " ms";
    EXPECT_EQ(late.verdict, pimbrel::Verdict::Ready);
    Tick();
    EXPECT_EQ(form_.LastLookAnswer().verdict, pimbrel::Verdict::Ready)
        << "the next look answered at the program's own pace";
}

// The thread's DPI awareness, by run-time look-up: the calls exist from Windows 10 1607 on.
struct DpiCalls
{
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI *)();
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT);
    using AwarenessOf = DPI_AWARENESS(WINAPI *)(DPI_AWARENESS_CONTEXT);
    using WindowContext = DPI_AWARENESS_CONTEXT(WINAPI *)(HWND);
    using SystemDpi = UINT(WINAPI *)();
    template <typename F> static F LookUp(const char *name)
    {
        return reinterpret_cast<F>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
    }
    GetContext get = LookUp<GetContext>("GetThreadDpiAwarenessContext");
    SetContext set = LookUp<SetContext>("SetThreadDpiAwarenessContext");
    AwarenessOf awarenessOf = LookUp<AwarenessOf>("GetAwarenessFromDpiAwarenessContext");
    WindowContext window = LookUp<WindowContext>("GetWindowDpiAwarenessContext");
    SystemDpi systemDpi = LookUp<SystemDpi>("GetDpiForSystem");

    DPI_AWARENESS Thread() const
    {
        return awarenessOf(get());
    }
    // The window's rectangle as a thread of the given awareness sees it.
    RECT Rect(HWND h, DPI_AWARENESS_CONTEXT context) const
    {
        const DPI_AWARENESS_CONTEXT previous = set(context);
        RECT r{};
        GetWindowRect(h, &r);
        set(previous);
        return r;
    }
};

const char *AwarenessName(DPI_AWARENESS a)
{
    return a == DPI_AWARENESS_UNAWARE             ? "unaware"
           : a == DPI_AWARENESS_SYSTEM_AWARE      ? "system aware"
           : a == DPI_AWARENESS_PER_MONITOR_AWARE ? "per-monitor aware"
                                                  : "of no known awareness";
}

struct DpiCase
{
    const char *name;
    DPI_AWARENESS_CONTEXT before;
    DPI_AWARENESS awarenessBefore;
    bool raises;
};

// Set by ctest's runs at 125 % and 150 % (scripts/at-scale.sh): there every case must run, as a
// skip would pass unseen.
const char *ExpectedDpi()
{
    return std::getenv("PIMBREL_EXPECT_DPI");
}

// The two kinds of CAD program: Qt 5 programs are per-monitor aware unless their maker's manifest
// says otherwise, and one that declares no awareness is drawn stretched by the system.
const struct CadKind
{
    const char *name;
    const wchar_t *command;
} kCadKinds[] = {
    {"CAD program per-monitor aware", L"awareness=per-monitor"},
    {"CAD program declaring no awareness", L"awareness=none"},
};

// Whether a picture holds the stand-in's gradient strip as the system draws it stretched and
// smoothed, read at each pixel's top-left corner: each pixel, channel by channel, between the
// strip's pixel at its place and the one above and left of it, which are all that such a physical
// pixel can mix (the strip's first row and column also mix what lies outside it, and are left out).
::testing::AssertionResult HoldsSmoothedGradient(const TDib &picture)
{
    if (picture.width != kStripWidth || picture.height != kStripHeight ||
        picture.bitsPerPixel != 24)
        return ::testing::AssertionFailure() << "not a 24-bit strip";
    const auto between = [](int v, int a, int b) {
        return std::min(a, b) <= v && v <= std::max(a, b);
    };
    for (int y = 1; y < kStripHeight; ++y)
        for (int x = 1; x < kStripWidth; ++x)
        {
            const COLORREF v = PixelOf(picture, x, y);
            const COLORREF a = GradientPixel(x - 1, y - 1), b = GradientPixel(x, y);
            if (!between(GetRValue(v), GetRValue(a), GetRValue(b)) ||
                !between(GetGValue(v), GetGValue(a), GetGValue(b)) ||
                !between(GetBValue(v), GetBValue(a), GetBValue(b)))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << Hex(v) << ", not between "
                       << Hex(a) << " and " << Hex(b);
        }
    return ::testing::AssertionSuccess();
}

// A monitor on a system without the per-thread DPI calls (Windows 8.1, Windows 10 before 1607),
// which Wine cannot be: the calls taken away, and the display's mode faked, at the form's seam.
class NoDpiCallsForm : public TForm2
{
  public:
    bool callsMissing = false;
    std::optional<SIZE> mode;

  protected:
    ::DpiCalls Dpi() override
    {
        return callsMissing ? ::DpiCalls{} : TForm2::Dpi();
    }
    std::optional<SIZE> DisplayMode() override
    {
        return mode;
    }
};

// There the system gives a monitor that declares no awareness its coordinates scaled down on a
// display above 100 %, while the copy reads physical pixels: the strip would come from another
// place, so the tick shows nothing. At 100 %, where the mode is unknown, or where the calls exist,
// it reads the command line as ever.
TEST(MonitorWithoutDpiCalls, ShowsNothingWhereTheSystemScalesItsCoordinates)
{
    struct Case
    {
        const char *name;
        bool callsMissing;
        std::optional<SIZE> mode; // the display's mode in physical pixels
        const wchar_t *status;
    };
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const SIZE at150{screen.cx * 3 / 2, screen.cy * 3 / 2};
    const Case cases[] = {
        {"no calls, display at 150 %", true, at150, L""},
        {"no calls, one dimension off by one", true, SIZE{screen.cx, screen.cy + 1}, L""},
        {"no calls, display at 100 %", true, screen, L"READY"},
        {"no calls, mode unknown", true, std::nullopt, L"READY"},
        {"calls there, mode at 150 %", false, at150, L"READY"},
    };
    StandInProcess standIn;
    NoDpiCallsForm form;
    PrepareForDirectTicks(form);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // From BUSY, so that what the case shows is its own.
        form.callsMissing = false;
        form.mode = std::nullopt;
        standIn.Send(L"pattern=busy");
        ASSERT_TRUE(TickUntil(form, L"BUSY"));
        standIn.Send(L"pattern=ready");
        form.callsMissing = c.callsMissing;
        form.mode = c.mode;
        const bool shown = *c.status ? TickUntil(form, c.status) : (form.Timer1Timer(&form), true);
        EXPECT_TRUE(shown);
        EXPECT_EQ(form.Edit1.Text(), c.status);
        const bool nothing = !*c.status;
        EXPECT_EQ(form.Edit2.Text(), nothing ? L"" : L"Command");
        EXPECT_EQ(static_cast<bool>(form.Image1.Picture()), !nothing);
        EXPECT_EQ(form.LastLookAnswer().verdict,
                  nothing ? pimbrel::Verdict::None : pimbrel::Verdict::Ready);
        EXPECT_EQ(form.KeptRecords().back().reason,
                  nothing ? pimbrel::Reason::CoordinatesScaled : pimbrel::Reason::Uniform);
    }
}

// The cases that set a thread's DPI awareness: skipped where the system cannot, failed where the
// scaled runs find it cannot.
class ScaledDisplay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (dpi.get && dpi.set && dpi.awarenessOf && dpi.window && dpi.systemDpi)
            return;
        ASSERT_FALSE(ExpectedDpi()) << "no SetThreadDpiAwarenessContext in the scaled run";
        GTEST_SKIP() << "no SetThreadDpiAwarenessContext here (before Windows 10 1607): the "
                        "probe runs as it would without it; nothing to do on Windows that old";
    }

    // The display's scale as a system-aware thread sees it: Windows tells a thread without DPI
    // awareness, as it runs this test program, 96 dpi at any scale. In the scaled runs it must be
    // the scale asked for.
    int DisplayDpi() const
    {
        const DPI_AWARENESS_CONTEXT own = dpi.set(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
        const int logPixels = static_cast<int>(dpi.systemDpi());
        dpi.set(own);
        if (const char *want = ExpectedDpi())
        {
            EXPECT_EQ(logPixels, std::atoi(want)) << "the display is not at the scale asked for";
        }
        return logPixels;
    }

    // Whether the system draws the stand-in's window stretched: its rectangle in its own
    // coordinates differs in size from the physical one. Says what this system does.
    bool Stretched(const StandInProcess &standIn, const char *kind) const
    {
        const DPI_AWARENESS_CONTEXT own = dpi.window(standIn.Input());
        const RECT mine = dpi.Rect(standIn.Input(), own);
        const RECT physical = dpi.Rect(standIn.Input(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
        const bool stretched = mine.right - mine.left != physical.right - physical.left ||
                               mine.bottom - mine.top != physical.bottom - physical.top;
        std::printf("%s at %d dpi, %s: runs %s; input window in its own coordinates %s, in "
                    "physical pixels %s: %s\n",
                    SystemName().c_str(), DisplayDpi(), kind, AwarenessName(dpi.awarenessOf(own)),
                    Describe(mine).c_str(), Describe(physical).c_str(),
                    stretched ? "drawn stretched" : "drawn as it is");
        return stretched;
    }

    const DpiCalls dpi;
};

TEST_F(ScaledDisplay, ProbeRunsInTheInputWindowsOwnCoordinatesAndGivesTheThreadItsAwarenessBack)
{
    FailingCaptureForm form;
    // The thread's awareness when the tick makes its capture bitmap: after the rectangle and the
    // point look-ups, before the copy.
    DPI_AWARENESS seen = DPI_AWARENESS_INVALID;
    form.onCapture = [&] { seen = dpi.Thread(); };
    PrepareForDirectTicks(form);

    const DpiCase cases[] = {
        {"unaware thread, tick runs", DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_UNAWARE, false},
        {"unaware thread, tick raises", DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_UNAWARE, true},
        {"system-aware thread, tick runs", DPI_AWARENESS_CONTEXT_SYSTEM_AWARE,
         DPI_AWARENESS_SYSTEM_AWARE, false},
        {"system-aware thread, tick raises", DPI_AWARENESS_CONTEXT_SYSTEM_AWARE,
         DPI_AWARENESS_SYSTEM_AWARE, true},
    };
    for (const CadKind &kind : kCadKinds)
    {
        SCOPED_TRACE(kind.name);
        StandInProcess standIn({kind.command});
        // Physical pixels, as before, unless the system stretches the window: then the window's
        // own awareness, in which its coordinates are the ones it drew in.
        const DPI_AWARENESS inside = Stretched(standIn, kind.name)
                                         ? dpi.awarenessOf(dpi.window(standIn.Input()))
                                         : DPI_AWARENESS_PER_MONITOR_AWARE;
        for (const DpiCase &c : cases)
        {
            SCOPED_TRACE(c.name);
            const DPI_AWARENESS_CONTEXT previous = dpi.set(c.before);
            ASSERT_EQ(dpi.Thread(), c.awarenessBefore);
            form.failing = c.raises;
            seen = DPI_AWARENESS_INVALID;
            bool raised = false;
            try
            {
                form.Timer1Timer(&form);
            }
            catch (const std::runtime_error &)
            {
                raised = true;
            }
            const DPI_AWARENESS after = dpi.Thread();
            dpi.set(previous);
            EXPECT_EQ(raised, c.raises);
            EXPECT_EQ(seen, inside) << "inside the probe's calls";
            EXPECT_EQ(after, c.awarenessBefore) << "given back after the tick";
        }
        form.failing = false;
        EXPECT_TRUE(TickUntil(form, L"READY"));
    }
}

// Run once more by ctest with the display at 125 % and at 150 % (scripts/at-scale.sh), where a
// thread without DPI awareness gets scaled coordinates, a copy still reads physical pixels and the
// system draws a program declaring no awareness stretched.
TEST_F(ScaledDisplay, StripIsCopiedFromTheInputWindowWhateverTheThreadsAwareness)
{
    const int logPixels = DisplayDpi();
    if (!ExpectedDpi() && logPixels == USER_DEFAULT_SCREEN_DPI)
        GTEST_SKIP() << "the display is not scaled (96 dpi): every thread gets physical pixels "
                        "here, so the strip's place proves nothing; on Windows, scale the display "
                        "to 125 %, then set PIMBREL_EXPECT_DPI=120 and run again from that prompt "
                        "(under Wine, monitor_test_125_percent and _150_percent do)";
    TForm2 form;
    PrepareForDirectTicks(form);
    const struct
    {
        const char *name;
        DPI_AWARENESS_CONTEXT context;
    } threads[] = {
        {"thread without DPI awareness, as Windows runs the monitor",
         DPI_AWARENESS_CONTEXT_UNAWARE},
        {"system-aware thread", DPI_AWARENESS_CONTEXT_SYSTEM_AWARE},
        {"per-monitor aware thread", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE},
    };
    for (const CadKind &kind : kCadKinds)
    {
        SCOPED_TRACE(kind.name);
        // Every row and column of the strip differ.
        StandInProcess standIn({kind.command, L"pattern=gradient"});
        const bool stretched = Stretched(standIn, kind.name);
        for (const auto &t : threads)
        {
            SCOPED_TRACE(t.name);
            // Drawn as it is, the strip pixel for pixel; stretched, each pixel from the place of
            // its own top-left corner, never mixed with the pixels right of or below it.
            const auto holdsStrip = [&](const TDib &picture) {
                return stretched ? HoldsSmoothedGradient(picture)
                                 : ::testing::AssertionResult(HoldsGradient(picture));
            };
            form.Image1.ClearPicture();
            const DPI_AWARENESS_CONTEXT previous = dpi.set(t.context);
            // Until the strip holds it: a stand-in just started may not have its pixels on the
            // screen yet, and the first copies then hold what lay there before.
            WaitFor([&] {
                form.Timer1Timer(&form);
                return form.Image1.Picture() && holdsStrip(*form.Image1.Picture());
            });
            dpi.set(previous);
            ASSERT_TRUE(form.Image1.Picture()) << "status \"" << Narrow(form.Edit1.Text()) << "\"";
            EXPECT_TRUE(holdsStrip(*form.Image1.Picture())) << "copied from another place";
        }
    }
}

// The verdict beside each kind of CAD program, with its command line at even and at odd places of
// its own coordinates (stretched by 1.25 or 1.5, an odd place's edge falls inside a physical
// pixel, which the smoothing then mixes with what lies beyond it): never blank while nothing
// covers the line. At any scale; ctest runs it at 100 %, 125 % and 150 %.
TEST_F(ScaledDisplay, ReadsTheCommandLineOfEitherKindOfCadProgramAtEvenAndOddPlaces)
{
    TForm2 form;
    PrepareForDirectTicks(form);
    const struct
    {
        const wchar_t *pattern;
        const wchar_t *status;
    } states[] = {
        {L"pattern=ready", L"READY"},
        {L"pattern=busy", L"BUSY"},
        {L"pattern=ready", L"READY"},
    };
    for (const CadKind &kind : kCadKinds)
    {
        SCOPED_TRACE(kind.name);
        StandInProcess standIn({kind.command});
        for (const int parity : {0, 1})
        {
            SCOPED_TRACE(parity ? "odd place" : "even place");
            // Moves the main window by a pixel of its own where the input window's left or top
            // has the other parity.
            const DPI_AWARENESS_CONTEXT own = dpi.window(standIn.Input());
            const RECT input = dpi.Rect(standIn.Input(), own);
            const RECT main = dpi.Rect(standIn.Main(), own);
            standIn.Send(L"left=" + std::to_wstring(main.left + ((input.left & 1) != parity)));
            standIn.Send(L"top=" + std::to_wstring(main.top + ((input.top & 1) != parity)));
            const RECT placed = dpi.Rect(standIn.Input(), own);
            ASSERT_EQ(placed.left & 1, parity);
            ASSERT_EQ(placed.top & 1, parity);
            Stretched(standIn, kind.name);
            for (const auto &s : states)
            {
                standIn.Send(s.pattern);
                EXPECT_TRUE(TickUntil(form, s.status))
                    << Narrow(s.pattern) << ": status reads \"" << Narrow(form.Edit1.Text())
                    << "\", corner \"" << Narrow(form.Edit2.Text()) << "\"";
            }
        }
    }
}

// How the system runs a program that declares no DPI awareness, as Pimbrel.exe and this test
// program do: Windows documents it as unaware, the case in which the probe must set its thread's
// awareness for each reading;
// Wine 8 runs it per-monitor aware (Wine 10 follows Windows). Said at any scale, and held to the
// documentation on every system but Wine 8.
TEST_F(ScaledDisplay, ProgramsDeclaringNoAwarenessRunUnawareOnWindows)
{
    DPI_AWARENESS testProgram = DPI_AWARENESS_INVALID;
    std::thread([&] { testProgram = dpi.Thread(); }).join(); // a new thread has the process's
    const MonitorProcess monitor;
    const struct
    {
        const char *name;
        DPI_AWARENESS awareness;
    } programs[] = {
        {"Pimbrel.exe's window", dpi.awarenessOf(dpi.window(monitor.Form()))},
        {"this test program", testProgram},
    };
    for (const auto &p : programs)
    {
        SCOPED_TRACE(p.name);
        std::printf("%s: %s runs %s\n", SystemName().c_str(), p.name,
                    p.awareness == DPI_AWARENESS_UNAWARE ? "unaware, as Windows documents"
                    : p.awareness == DPI_AWARENESS_PER_MONITOR_AWARE
                        ? "per-monitor aware, as Wine 8 runs it"
                        : "with another awareness");
        if (WineMajor() == 8)
        {
            EXPECT_TRUE(p.awareness == DPI_AWARENESS_UNAWARE ||
                        p.awareness == DPI_AWARENESS_PER_MONITOR_AWARE)
                << "neither Windows' documented awareness nor Wine 8's: " << p.awareness;
        }
        else
        {
            EXPECT_EQ(p.awareness, DPI_AWARENESS_UNAWARE) << "on " << SystemName();
        }
    }
}

TEST(MonitorProgram, ShowsReadyAndBusyOnItsOwnTimer)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    const HWND form = monitor.Form();
    EXPECT_TRUE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "taskbar button";

    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    EXPECT_TRUE(WaitFor([&] { return monitor.Corner() == L"Command"; }));
    EXPECT_TRUE(WaitFor([&] { return ShowsInk(monitor.StatusLine(), RGB(0, 0, 0xFF)); }));
    standIn.Send(L"pattern=busy");
    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == L"BUSY"; }));
    EXPECT_TRUE(WaitFor([&] { return ShowsInk(monitor.StatusLine(), RGB(0xFF, 0, 0)); }));

    EXPECT_EQ(monitor.Close(), 0u) << "closing the window ends the program";
}

TEST(MonitorProgram, ReadsAWindowThatAnswersLateAndShowsOneThatDoesNotAsBusy)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    standIn.Send(L"delay=80");
    // Every reading over two seconds: the command line is ready the whole time.
    for (const ULONGLONG end = GetTickCount64() + 2000; GetTickCount64() < end;)
    {
        EXPECT_EQ(monitor.Status(), L"READY");
        EXPECT_EQ(monitor.Corner(), L"Command");
        PumpFor(100);
    }
    standIn.Hang(3000);
    EXPECT_TRUE(WaitFor([&] {
        return monitor.Status() == L"BUSY" && monitor.Corner() == kNoAnswerText;
    })) << "status \""
        << Narrow(monitor.Status()) << "\"";
    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }, 10000))
        << "ready again when the hang ends";
}

// An asker that does not take the records holds the monitor up no longer than the monitor's bound
// for it (500 ms), and the monitor looks on.
TEST(MonitorProgram, AskerThatTakesNoRecordsHoldsTheMonitorUpOnlyBriefly)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    std::atomic<HWND> stuck = nullptr;
    std::atomic<bool> release = false;
    std::jthread owner([&] { // a window whose thread takes no message until released
        const UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                  nullptr, GetModuleHandleW(nullptr), nullptr));
        stuck = window.get();
        while (!release)
            Sleep(10);
        PumpMessages();
    });
    ASSERT_TRUE(WaitFor([&] { return stuck.load() != nullptr; }));
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR took = 0;
    const bool answered = SendMessageTimeoutW(
        monitor.Form(), RegisterWindowMessageW(pimbrel::kRecentLooksMessage),
        reinterpret_cast<WPARAM>(stuck.load()), 0, SMTO_NORMAL, kMachineWaitMs, &took);
    const ULONGLONG ms = GetTickCount64() - start;
    release = true;
    std::printf("%s: the monitor answered after %llu ms\n", SystemName().c_str(), ms);
    EXPECT_TRUE(answered);
    EXPECT_EQ(took, 0u) << "no records were taken";
    EXPECT_LT(ms, 1000u);
    const pimbrel::AskedRecords answer = pimbrel::AskRecentLooks(monitor.Form());
    ASSERT_EQ(answer.outcome, pimbrel::AskedRecords::Outcome::Records);
    ASSERT_FALSE(answer.records.empty());
    EXPECT_EQ(answer.records.back().verdict, pimbrel::Verdict::Ready);
}

// The asker takes records only from the window it asked, with the tag and the version of its own
// build, whole, and with values a monitor writes: the data come from another process. What it
// refuses, it names.
TEST(RecentLooksMessage, AskerTakesOnlyWhatAMonitorOfItsVersionSends)
{
    using Outcome = pimbrel::AskedRecords::Outcome;
    using Bytes = std::vector<unsigned char>;
    constexpr size_t kRecord = sizeof(pimbrel::wire::Header); // where the record begins
    const auto field = [](Bytes &b, size_t offset, auto value) {
        std::memcpy(b.data() + kRecord + offset, &value, sizeof value);
    };
    enum class Sender
    {
        Asked,   // sent as the window asked
        Another, // sent as another window than the one asked
        Refused, // not sent: the monitor says Windows refused it
    };
    struct Answer
    {
        const char *name;
        std::function<void(Bytes &)> spoil; // of a header and one record as a monitor sends them
        ULONG_PTR tag;
        Sender sender;
        Outcome outcome;
        size_t records;
        std::uint32_t version;
        const wchar_t *field;
    };
    const ULONG_PTR tag = pimbrel::kRecentLooksTag;
    const std::vector<Answer> answers = {
        {"as a monitor sends them", [](Bytes &) {}, tag, Sender::Asked, Outcome::Records, 1, 0,
         nullptr},
        {"no look finished yet",
         [](Bytes &b) {
             b.resize(kRecord);
             b[offsetof(pimbrel::wire::Header, count)] = 0;
         },
         tag, Sender::Asked, Outcome::Records, 0, 0, nullptr},
        {"another version", [](Bytes &b) { b[offsetof(pimbrel::wire::Header, version)] = 1; }, tag,
         Sender::Asked, Outcome::OtherVersion, 0, 1, nullptr},
        {"another tag", [](Bytes &) {}, tag + 1, Sender::Asked, Outcome::NotSent, 0, 0, nullptr},
        {"sent as another window", [](Bytes &) {}, tag, Sender::Another, Outcome::NotSent, 0, 0,
         nullptr},
        {"part of the header", [](Bytes &b) { b.resize(kRecord - 1); }, tag, Sender::Asked,
         Outcome::Malformed, 0, 0, L"header"},
        {"part of a record", [](Bytes &b) { b.pop_back(); }, tag, Sender::Asked, Outcome::Malformed,
         0, 0, L"count"},
        {"a bool of 2",
         [&](Bytes &b) { field(b, offsetof(pimbrel::LookRecord, answered), std::uint8_t{2}); }, tag,
         Sender::Asked, Outcome::Malformed, 0, 0, L"answered"},
        {"steps that end before the one before",
         [&](Bytes &b) {
             field(b, offsetof(pimbrel::LookRecord, ended) + pimbrel::kCapture * 8,
                   std::int64_t{1});
         },
         tag, Sender::Asked, Outcome::Malformed, 0, 0, L"ended"},
        {"a verdict no monitor writes",
         [&](Bytes &b) { field(b, offsetof(pimbrel::LookRecord, verdict), std::uint32_t{4}); }, tag,
         Sender::Asked, Outcome::Malformed, 0, 0, L"verdict"},
        {"a reason no monitor writes",
         [&](Bytes &b) { field(b, offsetof(pimbrel::LookRecord, reason), std::uint8_t{99}); }, tag,
         Sender::Asked, Outcome::Malformed, 0, 0, L"reason"},
        {"a rectangle out of range",
         [&](Bytes &b) {
             field(b, offsetof(pimbrel::LookRecord, rect) + offsetof(RECT, right), LONG{INT32_MAX});
         },
         tag, Sender::Asked, Outcome::Malformed, 0, 0, L"rect"},
        {"refused by Windows, says the monitor", [](Bytes &) {}, tag, Sender::Refused,
         Outcome::AnswerRefused, 0, 0, nullptr},
    };
    // A stand-in monitor of this thread that answers the question as told.
    static const Answer *answer = nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != RegisterWindowMessageW(pimbrel::kRecentLooksMessage))
            return DefWindowProcW(window, message, wParam, lParam);
        pimbrel::wire::Header header;
        header.count = 1;
        pimbrel::LookRecord record;
        record.number = 1;
        record.verdict = pimbrel::Verdict::Ready;
        record.reason = pimbrel::Reason::Uniform;
        record.began = 100;
        for (int step = 0; step < pimbrel::kStepCount; ++step)
            record.ended[step] = 101 + step;
        Bytes bytes(sizeof header + sizeof record);
        std::memcpy(bytes.data(), &header, sizeof header);
        std::memcpy(bytes.data() + sizeof header, &record, sizeof record);
        answer->spoil(bytes);
        if (answer->sender == Sender::Refused)
            return pimbrel::kRecordsRefused;
        COPYDATASTRUCT data{answer->tag, static_cast<DWORD>(bytes.size()), bytes.data()};
        const HWND from = answer->sender == Sender::Another ? GetDesktopWindow() : window;
        return SendMessageW(reinterpret_cast<HWND>(wParam), WM_COPYDATA,
                            reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data));
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PimbrelTestRecordsFrom";
    ASSERT_TRUE(RegisterClassW(&wc));
    const UniqueWindow monitor(CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0,
                                               HWND_MESSAGE, nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(monitor);
    for (const Answer &a : answers)
    {
        SCOPED_TRACE(a.name);
        answer = &a;
        const pimbrel::AskedRecords got = pimbrel::AskRecentLooks(monitor.get());
        EXPECT_EQ(got.outcome, a.outcome);
        EXPECT_EQ(got.records.size(), a.records);
        EXPECT_EQ(got.version, a.version);
        EXPECT_STREQ(got.field, a.field);
    }
}

// The real program's answer to kLastLookMessage and its status line, read between two answers that
// name the same look, agree over many looks while the command line changes under it. The answer
// is checked by another program's ask, with the message's registered name.
TEST(MonitorProgram, LastLookAnswerAgreesWithTheStatusLine)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    const wchar_t *const commands[] = {L"pattern=busy", L"cover=corner", L"cover=none",
                                       L"enabled=0",    L"enabled=1",    L"pattern=ready"};
    constexpr std::uint32_t kLooks = 100;
    std::uint32_t lastCompared = 0, looks = 0;
    bool seen[4] = {}; // by verdict; 3 only where the stand-in is slow to answer
    size_t next = 0;
    const ULONGLONG end = GetTickCount64() + 4 * kMachineWaitMs;
    while (looks < kLooks && GetTickCount64() < end)
    {
        pimbrel::LastLook before, after;
        ASSERT_TRUE(pimbrel::AskLastLook(monitor.Form(), kMachineWaitMs, before));
        const std::wstring status = monitor.Status();
        ASSERT_TRUE(pimbrel::AskLastLook(monitor.Form(), kMachineWaitMs, after));
        if (before.number != after.number || before.number == 0)
            continue; // a look ended in between
        EXPECT_EQ(before.verdict, after.verdict);
        // A look the CAD program answered late (a machine busy with other work can delay it)
        // is 3 to scripts and shows what it read: its record says which.
        std::optional<pimbrel::LookRecord> record;
        if (before.verdict == pimbrel::Verdict::BusyNoAnswer && status != L"BUSY")
            for (const pimbrel::LookRecord &r : pimbrel::AskRecentLooks(monitor.Form()).records)
                if (r.number == before.number)
                    record = r;
        if (record)
        {
            EXPECT_TRUE(record->answeredLate) << "look " << before.number;
            EXPECT_EQ(status, pimbrel::VerdictText(record->verdict)) << "look " << before.number;
        }
        else
            EXPECT_EQ(status, pimbrel::VerdictText(before.verdict))
                << "look " << before.number << ", status line \"" << Narrow(status) << "\"";
        seen[static_cast<int>(before.verdict)] = true;
        if (before.number == lastCompared)
            continue;
        lastCompared = before.number;
        // A new state every third look compared.
        if (++looks % 3 == 0)
            standIn.Send(commands[next++ % std::size(commands)]);
    }
    EXPECT_EQ(looks, kLooks);
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "none, READY and BUSY all compared";
}

TEST(MonitorProgram, KeepsProbingWhileMinimisedAndStaysAboveOtherWindowsWhileShown)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    const HWND form = monitor.Form();
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));

    // The CAD program's window moved over the monitor, raised and activated, as a user would.
    RECT m{}, cad{};
    GetWindowRect(form, &m);
    GetWindowRect(standIn.Main(), &cad);
    const POINT centre{(m.left + m.right) / 2, (m.top + m.bottom) / 2};
    standIn.Send(L"left=" + std::to_wstring(centre.x - (cad.right - cad.left) / 2));
    standIn.Send(L"top=" + std::to_wstring(centre.y - (cad.bottom - cad.top) / 2));
    standIn.Send(L"front");
    const POINT beside{m.left - 10, centre.y};
    const auto topAt = [](POINT p) { return GetAncestor(WindowFromPoint(p), GA_ROOT); };
    ASSERT_TRUE(WaitFor([&] { return topAt(beside) == standIn.Main(); }))
        << "the CAD window lies around the monitor";
    EXPECT_TRUE(WaitFor([&] { return topAt(centre) == form; })) << "the monitor stays on top";

    // Minimised, it goes on probing.
    standIn.Send(L"left=20");
    standIn.Send(L"top=20");
    PostMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(form) != FALSE; }));
    for (const wchar_t *status : {L"READY", L"BUSY", L"READY"})
    {
        standIn.Send(status == std::wstring(L"BUSY") ? L"pattern=busy" : L"pattern=ready");
        EXPECT_TRUE(WaitFor([&] { return monitor.Status() == status; }))
            << "minimised: status \"" << Narrow(monitor.Status()) << "\"";
    }
    EXPECT_TRUE(IsIconic(form));
}

// The name of the desktop that takes the input ("Default" where none can be opened: a test then
// cannot tell).
std::wstring InputDesktopName()
{
    const UniqueHandle<HDESK, CloseDesktop> input(OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
    wchar_t name[256]{};
    DWORD needed = 0;
    if (!input || !GetUserObjectInformationW(input.get(), UOI_NAME, name, sizeof name, &needed))
        return L"(none)";
    return name;
}

// A monitor on a desktop that is not the input desktop, as a locked user's, or one behind a secure
// desktop, is not: its windows answer and its copies succeed, but no one sees them. Both programs
// are started from this thread, as a user's are, from the input desktop. Windows sends window
// messages only between threads of one desktop, and a thread with windows cannot change its
// desktop: a thread of its own, on that desktop, asks the monitor and closes both. Wine 10.0 makes
// a desktop the input desktop by itself a moment after a program starts on it, unlike Windows and
// Wine 8.0: the test switches it back, and counts only looks made while every reading of this
// test found the input desktop to be the one it started on.
TEST(MonitorProgram, ShowsNothingOnADesktopNotOnView)
{
    constexpr wchar_t kName[] = L"PimbrelNotOnView";
    const std::wstring input = InputDesktopName();
    const UniqueHandle<HDESK, CloseDesktop> inputDesktop(
        OpenDesktopW(input.c_str(), 0, FALSE, DESKTOP_SWITCHDESKTOP));
    const UniqueHandle<HDESK, CloseDesktop> other(
        CreateDesktopW(kName, nullptr, nullptr, 0, GENERIC_ALL, nullptr));
    ASSERT_TRUE(inputDesktop && other) << "OpenDesktopW or CreateDesktopW error " << GetLastError();
    const std::wstring desktop = std::wstring(L"WinSta0\\") + kName;
    std::optional<StandInProcess> standIn;
    standIn.emplace(std::initializer_list<std::wstring_view>{}, desktop);
    std::optional<MonitorProcess> monitor;
    monitor.emplace(PathBesideExe(L"Pimbrel.exe"), desktop);
    std::vector<pimbrel::LookRecord> looks; // of the stand-in's line, while the input stayed
    std::wstring status = L"(not read)";
    bool onIt = false;
    int switchedBack = 0;
    std::thread([&] {
        onIt = SetThreadDesktop(other.get()) != FALSE;
        // Ten looks that found the stand-in's line, read as the report reads them, each made while
        // every reading found the input desktop unchanged.
        std::int64_t since = pimbrel::Counter();
        WaitFor([&] {
            if (InputDesktopName() != input)
            {
                ++switchedBack;
                SwitchDesktop(inputDesktop.get());
                looks.clear();
                since = pimbrel::Counter();
                return !onIt;
            }
            const pimbrel::AskedRecords answer = pimbrel::AskRecentLooks(monitor->Form());
            if (InputDesktopName() != input)
                return false;
            looks.clear();
            for (const pimbrel::LookRecord &r : answer.records)
                if (r.input == standIn->Input() && r.began > since)
                    looks.push_back(r);
            return !onIt || looks.size() >= 10;
        });
        status = monitor->Status();
        monitor.reset();
        standIn.reset();
    }).join();
    ASSERT_TRUE(onIt) << "SetThreadDesktop failed";
    std::printf("%s: %zu looks on a desktop not on view; the input desktop %ls switched back from "
                "it %d times\n",
                SystemName().c_str(), looks.size(), input.c_str(), switchedBack);
    ASSERT_GE(looks.size(), 10u);
    for (const pimbrel::LookRecord &r : looks)
    {
        SCOPED_TRACE("look " + std::to_string(r.number));
        EXPECT_EQ(r.verdict, pimbrel::Verdict::None);
        EXPECT_EQ(r.reason, pimbrel::Reason::NotOnView) << Narrow(pimbrel::ReasonName(r.reason));
        EXPECT_EQ(r.view, DesktopView::OtherDesktop);
        EXPECT_EQ(r.copy, CopyResult::NotTried);
    }
    EXPECT_EQ(status, L"");
}

} // namespace

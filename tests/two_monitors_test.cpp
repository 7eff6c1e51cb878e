// The real Pimbrel.exe beside the stand-in on a display of two monitors (scripts/two-monitors.sh):
// the primary 1280 x 1024 at (0, 0) and another 1024 x 768 right of, left of or above it, so that
// a gap lies beside the smaller one. Left of or above the primary the other monitor lies at
// negative coordinates, where screen copies most often go wrong. The verdict is read from the
// monitor's window as a user's script reads it.
#include "app/Strip.h"
#include "host/Monitors.h"
#include "standin/StandInCommands.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/ScreenPixels.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr RECT kPrimary{0, 0, 1280, 1024};

// Each layout the display script makes, and the places on it that tell a copy made right from
// one made wrong: a strip's top-left corner across the monitors' shared edge, and one with half
// of the strip on the other monitor and half in the gap beside it.
struct Layout
{
    std::string_view name; // PIMBREL_MONITORS
    const char *description;
    RECT other;
    POINT acrossEdge;
    POINT halfInGap;
};

const Layout kLayouts[] = {
    {"right", "right of the primary", {1280, 0, 2304, 768}, {1230, 300}, {1700, 758}},
    {"left", "left of the primary (x < 0)", {-1024, 0, 0, 768}, {-50, 300}, {-600, 758}},
    {"above", "above the primary (y < 0)", {0, -768, 1024, 0}, {300, -10}, {974, -400}},
};

// Where the monitor's own window stays while the strip moves: the primary's bottom-right corner,
// clear of every place below.
constexpr POINT kMonitorWindowOnPrimary{1060, 880};

// Moves the stand-in's main window so that the strip the monitor examines starts at corner.
void PlaceStrip(const StandInProcess &standIn, POINT corner)
{
    RECT main{};
    GetWindowRect(standIn.Main(), &main);
    const RECT input = standIn.InputRect();
    const POINT strip{input.left + kStripLeft, input.bottom - kStripRise};
    standIn.Send(L"left=" + std::to_wstring(main.left + corner.x - strip.x));
    standIn.Send(L"top=" + std::to_wstring(main.top + corner.y - strip.y));
    const RECT placed = standIn.InputRect();
    ASSERT_EQ(placed.left + kStripLeft, corner.x);
    ASSERT_EQ(placed.bottom - kStripRise, corner.y);
}

void MoveWindowTo(HWND window, POINT corner)
{
    SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitFor([&] {
        RECT r{};
        GetWindowRect(window, &r);
        return r.left == corner.x && r.top == corner.y;
    })) << "the monitor's window did not move";
}

// The monitor's preview on the screen: the top rows of the stand-in's gradient strip, unscaled
// from the control's corner, and the background beyond its right edge.
::testing::AssertionResult PreviewShowsGradient(const MonitorProcess &monitor)
{
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    return ShowsPixels(monitor.Preview(), [&](int x, int y) {
        return x < kStripWidth ? GradientPixel(x, y) : background;
    });
}

// READY, BUSY with a prompt, the strip itself in the preview, READY again.
void ExpectVerdictsFollowTheCommandLine(const StandInProcess &standIn,
                                        const MonitorProcess &monitor)
{
    const struct
    {
        const wchar_t *pattern;
        const wchar_t *status;
        bool gradient; // the preview then shows the stand-in's gradient strip
    } states[] = {
        {L"pattern=ready", L"READY", false},
        {L"pattern=busy", L"BUSY", false},
        {L"pattern=gradient", L"BUSY", true},
        {L"pattern=ready", L"READY", false},
    };
    for (const auto &s : states)
    {
        standIn.Send(s.pattern);
        EXPECT_TRUE(WaitFor([&] { return monitor.Status() == s.status; }))
            << Narrow(s.pattern) << ": status reads \"" << Narrow(monitor.Status())
            << "\", corner \"" << Narrow(monitor.Corner()) << "\"";
        if (s.gradient)
        {
            ::testing::AssertionResult shown = ::testing::AssertionFailure();
            EXPECT_TRUE(WaitFor([&] {
                return static_cast<bool>(shown = PreviewShowsGradient(monitor));
            })) << "the preview: "
                << shown.message();
        }
    }
}

// No verdict: the status line and the preview empty, whatever the command line shows, for as long
// as the strip lies partly in the gap. Held over a second of the monitor's own ticks.
void ExpectNoVerdict(const StandInProcess &standIn, const MonitorProcess &monitor)
{
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    const auto emptyPreview = [&] {
        return static_cast<bool>(
            ShowsPixels(monitor.Preview(), [&](int, int) { return background; }));
    };
    for (const wchar_t *pattern : {L"pattern=ready", L"pattern=busy"})
    {
        SCOPED_TRACE(Narrow(pattern));
        standIn.Send(pattern);
        EXPECT_TRUE(WaitFor([&] { return monitor.Status().empty() && emptyPreview(); }))
            << "status reads \"" << Narrow(monitor.Status()) << "\"";
        for (const ULONGLONG end = GetTickCount64() + 1000; GetTickCount64() < end;)
        {
            EXPECT_EQ(monitor.Status(), L"");
            PumpFor(100);
        }
        EXPECT_TRUE(emptyPreview());
    }
}

TEST(TwoMonitors, VerdictFollowsTheCommandLineOnEitherMonitorAndNoneInTheGap)
{
    const char *want = std::getenv("PIMBREL_MONITORS");
    if (!want)
        GTEST_SKIP() << "needs the two-monitor display of scripts/two-monitors.sh";
    const Layout *layout = nullptr;
    for (const Layout &l : kLayouts)
        if (l.name == want)
            layout = &l;
    ASSERT_TRUE(layout) << "no such layout: " << want;

    // The display is the one asked for: exactly these two monitors, the primary at the origin.
    const std::vector<RECT> monitors = MonitorRects();
    std::printf("%s, the other monitor %s: %zu monitors,", SystemName().c_str(),
                layout->description, monitors.size());
    for (const RECT &m : monitors)
        std::printf(" %s", Describe(m).c_str());
    std::printf("\n");
    ASSERT_EQ(monitors.size(), 2u);
    const auto has = [&](const RECT &want) {
        return std::any_of(monitors.begin(), monitors.end(),
                           [&](const RECT &m) { return EqualRect(&m, &want); });
    };
    ASSERT_TRUE(has(kPrimary));
    ASSERT_TRUE(has(layout->other));
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTONULL), &primary));
    EXPECT_TRUE(primary.dwFlags & MONITORINFOF_PRIMARY);

    StandInProcess standIn;
    MonitorProcess monitor;
    MoveWindowTo(monitor.Form(), kMonitorWindowOnPrimary);

    const RECT &o = layout->other;
    const struct
    {
        const char *name;
        POINT strip;
        bool judged;
    } places[] = {
        {"on the primary", {300, 400}, true},
        {"on the other monitor",
         {(o.left + o.right - kStripWidth) / 2, (o.top + o.bottom - kStripHeight) / 2},
         true},
        {"across the shared edge", layout->acrossEdge, true},
        {"half in the gap", layout->halfInGap, false},
    };
    for (const auto &p : places)
    {
        SCOPED_TRACE(p.name);
        PlaceStrip(standIn, p.strip);
        if (p.judged)
            ExpectVerdictsFollowTheCommandLine(standIn, monitor);
        else
            ExpectNoVerdict(standIn, monitor);
    }

    SCOPED_TRACE("the monitor's own window on the other monitor");
    PlaceStrip(standIn, {300, 400});
    MoveWindowTo(monitor.Form(), {o.left + 100, o.top + 100});
    ExpectVerdictsFollowTheCommandLine(standIn, monitor);
}

} // namespace

// The report program (PimbrelReport.exe) run beside the stand-in CAD application and the real
// Pimbrel.exe, as a user runs it: in each situation the verdict it writes is what the monitor
// shows at the same moment, and its reason names the cause. Run again by ctest on a display
// scaled to 150 % (scripts/at-scale.sh) and on two monitors (scripts/two-monitors.sh).
#include "app/Strip.h"
#include "host/Monitors.h"
#include "testsupport/ConsoleProcess.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"
#include "testsupport/ScreenPixels.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/DpiAwareness.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::wstring TempPath(const wchar_t *name)
{
    wchar_t dir[MAX_PATH]{};
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

std::string ReadFile(const std::wstring &path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The rest of the report's first line that begins with label; nullopt when there is none.
std::optional<std::string> Field(const std::string &report, const std::string &label)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with(label))
            return line.substr(label.size());
    }
    return std::nullopt;
}

// What one run of the report program wrote and printed.
struct Written
{
    std::string report;
    std::string printed;
    bool pictured = false;
};

// Runs the report program once, naming its report; both files are removed first so that what is
// read is this run's.
Written RunReport()
{
    const std::wstring report = TempPath(L"pimbrel-report-test.txt");
    const std::wstring picture = TempPath(L"pimbrel-report-test-strip.bmp");
    DeleteFileW(report.c_str());
    DeleteFileW(picture.c_str());
    ConsoleProcess program(PathBesideExe(L"PimbrelReport.exe"), {report});
    const std::optional<DWORD> code = program.Exit(kMachineWaitMs);
    EXPECT_EQ(code, 0u) << program.Output();
    return {ReadFile(report), program.Output(), Exists(picture)};
}

// The status line as the report names it.
std::string VerdictOf(const std::wstring &status)
{
    return status.empty() ? "(empty: no verdict)" : Narrow(status);
}

// With the monitor showing status (and holding it), the report's verdict and corner text are the
// monitor's, and its reason holds each of the given words. Returns the report.
std::string ExpectReportAgrees(const MonitorProcess &monitor, const wchar_t *status,
                               const std::vector<std::string> &reasonHolds, bool pictured)
{
    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == status; }))
        << "the monitor shows \"" << Narrow(monitor.Status()) << "\"";
    const std::wstring corner = monitor.Corner();
    const Written w = RunReport();
    // The situation is held still while the report runs: the monitor still shows it after.
    EXPECT_EQ(monitor.Status(), status);
    EXPECT_EQ(Field(w.report, "status line: "), VerdictOf(status)) << w.report;
    std::string quoted = "\"";
    quoted += Narrow(corner);
    quoted += '"';
    EXPECT_EQ(Field(w.report, "corner-text line: "), quoted) << w.report;
    const std::string reason = Field(w.report, "Reason: ").value_or("(no reason line)");
    for (const std::string &word : reasonHolds)
        EXPECT_NE(reason.find(word), std::string::npos)
            << "the reason \"" << reason << "\" lacks \"" << word << "\"";
    EXPECT_EQ(w.report.find("Note: the details"), std::string::npos)
        << "the details lead to another verdict than the look's:\n"
        << w.report;
    EXPECT_EQ(w.pictured, pictured) << w.report;
    EXPECT_NE(w.printed.find("pimbrel-report-test.txt"), std::string::npos) << w.printed;
    EXPECT_EQ(w.report.find("Pimbrel report\r\n"), 0u) << "begins with its title";
    EXPECT_NE(w.report.find("No other content of any program is in it"), std::string::npos);
    return w.report;
}

// The stand-in's line ready, then busy: each time the report agrees with the monitor, and
// check(report, ready) holds what the case holds besides.
template <typename Check>
void ExpectReportsOfReadyThenBusy(const StandInProcess &standIn, const MonitorProcess &monitor,
                                  Check check)
{
    for (const bool ready : {true, false})
    {
        SCOPED_TRACE(ready ? "ready" : "busy");
        standIn.Send(ready ? L"pattern=ready" : L"pattern=busy");
        check(ExpectReportAgrees(
                  monitor, ready ? L"READY" : L"BUSY",
                  {ready ? "every examined byte equals" : "left third of the strip not one value"},
                  true),
              ready);
    }
}

struct Situation
{
    const char *name;
    bool cad; // whether the stand-in runs
    const wchar_t *command;
    const wchar_t *status;
    std::vector<std::string> reason;
    bool pictured;
};

TEST(Report, VerdictIsTheMonitorsAndTheReasonNamesTheCause)
{
    const Situation situations[] = {
        {"ready",
         true,
         L"pattern=ready",
         L"READY",
         {"every examined byte equals the reference byte 0xFF"},
         true},
        {"busy",
         true,
         L"pattern=busy",
         L"BUSY",
         {"left third of the strip not one value: byte ", " of line ", " differs"},
         true},
        {"disabled", true, L"enabled=0", L"", {"the input window is disabled"}, false},
        {"covered at the first probe point",
         true,
         L"cover=corner",
         L"",
         {"covered at the first probe point", "text \"Cover\"", "StandIn.exe"},
         false},
        {"covered at the second probe point",
         true,
         L"cover=second",
         L"",
         {"covered at the second probe point", "text \"Cover\"", "StandIn.exe"},
         false},
        {"a command window without children",
         true,
         L"children=0",
         L"",
         {"step 2 found the command window but no input window"},
         false},
        {"no CAD program",
         false,
         nullptr,
         L"",
         {"step 1 found no CAD main window: no top-level window of class \"Qt5QWindowIcon\""},
         false},
        {"a CAD window of the right class but another title",
         true,
         L"title=Drawing1 - Viewer",
         L"",
         {"step 1 found no CAD main window", "other titles"},
         false},
    };
    std::printf("%s\n", SystemName().c_str());
    for (const Situation &s : situations)
    {
        SCOPED_TRACE(s.name);
        std::optional<StandInProcess> standIn;
        if (s.cad)
            standIn.emplace(std::initializer_list<std::wstring_view>{s.command});
        MonitorProcess monitor;
        const std::string report = ExpectReportAgrees(monitor, s.status, s.reason, s.pictured);
        if (s.command && std::wstring(s.command).starts_with(L"title="))
        {
            EXPECT_NE(report.find("not matched: "), std::string::npos) << report;
        }
        if (s.cad && std::wstring(s.status) == L"READY")
            std::printf("the report beside the ready stand-in:\n%s\n", report.c_str());
    }
}

// At 150 %, beside a CAD program declaring no awareness: the report says whether the system draws
// it stretched, as the window's rectangles in both kinds of pixels tell.
TEST(ReportScaled, VerdictIsTheMonitorsWhereTheCadWindowMayBeDrawnStretched)
{
    const char *dpiWanted = std::getenv("PIMBREL_EXPECT_DPI");
    if (!dpiWanted)
        GTEST_SKIP() << "needs the scaled display of scripts/at-scale.sh";
    const DpiCalls dpi = DpiCalls::Get();
    ASSERT_TRUE(dpi.Supported());
    StandInProcess standIn{L"awareness=none"};
    RECT own{}, physical{};
    {
        const ThreadDpiScope ownCoordinates(dpi.windowContext(standIn.Input()));
        GetWindowRect(standIn.Input(), &own);
    }
    {
        const PerMonitorDpiScope physicalPixels;
        GetWindowRect(standIn.Input(), &physical);
    }
    const bool stretched = own.right - own.left != physical.right - physical.left;
    // What the system says of the window, in the report's words: Wine 8.0 calls the stand-in's
    // windows per-monitor aware whatever it declares and draws them as they are, Wine 10.0 draws
    // them stretched.
    const DPI_AWARENESS awareness = dpi.awarenessOf(dpi.windowContext(standIn.Input()));
    const char *awarenessName = awareness == DPI_AWARENESS_UNAWARE        ? "no DPI awareness"
                                : awareness == DPI_AWARENESS_SYSTEM_AWARE ? "system DPI aware"
                                                                          : "per-monitor DPI aware";
    std::printf("%s at %s dpi: the input window %s in its own pixels, %s in physical ones, %s\n",
                SystemName().c_str(), dpiWanted, Describe(own).c_str(), Describe(physical).c_str(),
                awarenessName);
    MonitorProcess monitor;
    ExpectReportsOfReadyThenBusy(standIn, monitor, [&](const std::string &report, bool ready) {
        EXPECT_NE(report.find(std::string("the CAD window's DPI awareness: ") + awarenessName +
                              "; drawn stretched by the system: " + (stretched ? "yes" : "no")),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("system DPI " + std::string(dpiWanted)), std::string::npos) << report;
        if (ready)
            std::printf("the report at %s dpi beside the ready stand-in:\n%s\n", dpiWanted,
                        report.c_str());
    });
}

// On two monitors, with the CAD window on the one that is not the primary.
TEST(ReportTwoMonitors, VerdictIsTheMonitorsWithTheCadWindowOnTheOtherMonitor)
{
    if (!std::getenv("PIMBREL_MONITORS"))
        GTEST_SKIP() << "needs the two-monitor display of scripts/two-monitors.sh";
    const std::vector<RECT> monitors = MonitorRects();
    ASSERT_EQ(monitors.size(), 2u);
    const RECT other = monitors[0].left == 0 && monitors[0].top == 0 ? monitors[1] : monitors[0];
    std::printf("%s, the CAD window on the monitor at %s\n", SystemName().c_str(),
                Describe(other).c_str());
    StandInProcess standIn;
    MonitorProcess monitor;
    // The strip in the middle of the other monitor.
    RECT main{};
    GetWindowRect(standIn.Main(), &main);
    const RECT input = standIn.InputRect();
    const POINT strip{input.left + kStripLeft, input.bottom - kStripRise};
    const POINT want{(other.left + other.right - kStripWidth) / 2,
                     (other.top + other.bottom - kStripHeight) / 2};
    standIn.Send(L"left=" + std::to_wstring(main.left + want.x - strip.x));
    standIn.Send(L"top=" + std::to_wstring(main.top + want.y - strip.y));
    const RECT placed = standIn.InputRect();
    ASSERT_EQ(placed.left + kStripLeft, want.x);
    ExpectReportsOfReadyThenBusy(standIn, monitor, [&](const std::string &report, bool) {
        const std::string place =
            "place (" + std::to_string(want.x) + ", " + std::to_string(want.y) + ")";
        EXPECT_NE(report.find(place), std::string::npos) << report;
        EXPECT_NE(report.find("wholly on the monitors yes"), std::string::npos) << report;
        const std::string listed = "monitor (" + std::to_string(other.left) + ", " +
                                   std::to_string(other.top) + ")-(" + std::to_string(other.right) +
                                   ", " + std::to_string(other.bottom) + ")";
        EXPECT_NE(report.find(listed), std::string::npos) << report;
    });
}

} // namespace

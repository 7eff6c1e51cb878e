// The report program (PimbrelReport.exe) run beside the stand-in CAD application and the real
// Pimbrel.exe, as a user runs it: in each situation the verdict it writes is what the monitor
// shows at the same moment, and its reason names the cause. Run again by ctest on a display
// scaled to 150 % (scripts/at-scale.sh) and on two monitors (scripts/two-monitors.sh).
#include "app/LookRecord.h"
#include "app/PimbrelUnit.h"
#include "app/RecentLooksMessage.h"
#include "scripting/FreshReady.h"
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
#include "win32/ScopeExit.h"
#include "win32/UniqueHandle.h"
#include "win32/Utf8.h"

#include "SendTo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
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
// read is this run's. The program is started suspended and beforeItRuns runs first.
template <typename BeforeItRuns> Written RunReport(BeforeItRuns beforeItRuns)
{
    const std::wstring report = TempPath(L"pimbrel-report-test.txt");
    const std::wstring picture = TempPath(L"pimbrel-report-test-strip.bmp");
    DeleteFileW(report.c_str());
    DeleteFileW(picture.c_str());
    ConsoleProcess program(PathBesideExe(L"PimbrelReport.exe"), {report}, {}, CREATE_SUSPENDED);
    beforeItRuns();
    program.Resume();
    const std::optional<DWORD> code = program.Exit(kMachineWaitMs);
    EXPECT_EQ(code, 0u) << program.Output();
    return {ReadFile(report), program.Output(), Exists(picture)};
}

Written RunReport()
{
    return RunReport([] {});
}

// The monitor's own record of its last finished look, asked for as the report asks.
std::optional<pimbrel::LookRecord> NewestRecord(const MonitorProcess &monitor)
{
    const pimbrel::AskedRecords answer = pimbrel::AskRecentLooks(monitor.Form());
    if (answer.records.empty())
        return std::nullopt;
    return answer.records.back();
}

std::string NameOf(pimbrel::Reason reason)
{
    return Narrow(pimbrel::ReasonName(reason));
}

// The status line as the report names it.
std::string VerdictOf(const std::wstring &status)
{
    return status.empty() ? "(empty: no verdict)" : Narrow(status);
}

// Waits until the monitor's last look ended for reason and its status line shows status.
void WaitForLook(const MonitorProcess &monitor, pimbrel::Reason reason, const wchar_t *status)
{
    std::optional<pimbrel::LookRecord> last;
    const bool seen = WaitFor([&] {
        if (monitor.Status() != status)
            return false;
        last = NewestRecord(monitor);
        return last && last->reason == reason;
    });
    ASSERT_TRUE(seen) << "the monitor shows \"" << Narrow(monitor.Status())
                      << "\", its last look's reason: "
                      << (last ? NameOf(last->reason) : "(no record)");
}

// The report's verdict, reason and corner line are those of the monitor's look, which shows
// status for reason; the monitor still shows them after the report. The corner line's text is
// written where its window is the CAD program's, else only counted. Returns the report.
std::string ExpectReportOfLook(const MonitorProcess &monitor, pimbrel::Reason reason,
                               const wchar_t *status, const Written &w, bool pictured,
                               bool cornerOfCad = true)
{
    const std::optional<pimbrel::LookRecord> after = NewestRecord(monitor);
    EXPECT_TRUE(after && after->reason == reason) << "the situation held while the report ran";
    EXPECT_EQ(monitor.Status(), status);
    EXPECT_EQ(Field(w.report, "status line: "), VerdictOf(status)) << w.report;
    EXPECT_TRUE(Field(w.report, "Reason: ").value_or("").starts_with(NameOf(reason) + ": "))
        << "the reason is not \"" << NameOf(reason) << "\":\n"
        << w.report;
    EXPECT_NE(w.report.find("The look is the running monitor"), std::string::npos) << w.report;
    // The corner line: what the monitor shows, given as the report gives the CAD program's texts.
    const std::wstring corner = monitor.Corner();
    const std::string cornerLine = Field(w.report, "corner-text line: ").value_or("(none)");
    if (corner == kNoAnswerText)
        EXPECT_TRUE(cornerLine.starts_with("\"(Not Responding)\"")) << cornerLine;
    else if (corner.empty())
        EXPECT_TRUE(cornerLine.starts_with("empty") || cornerLine == "0 characters") << cornerLine;
    else if (!cornerOfCad)
        EXPECT_EQ(cornerLine, std::to_string(corner.size()) +
                                  " characters of a window of another program (not written here)");
    else
        EXPECT_EQ(cornerLine, std::to_string(corner.size()) + " characters, beginning \"" +
                                  Narrow(corner.substr(0, pimbrel::kCornerKept)) + "\"");
    EXPECT_EQ(w.pictured, pictured) << w.report;
    EXPECT_NE(w.printed.find("pimbrel-report-test.txt"), std::string::npos) << w.printed;
    // Its first and last lines say where to send it.
    EXPECT_EQ(w.report.find("Pimbrel report. Please send it " + Utf8(kSendTo) + ", "), 0u)
        << w.report;
    const std::string sendLine = "Please send this report" +
                                 std::string(pictured ? " and its strip picture " : " ") +
                                 Utf8(kSendTo) + ".";
    EXPECT_TRUE(w.report.ends_with(sendLine + "\r\n")) << w.report;
    EXPECT_TRUE(w.printed.ends_with(sendLine + "\n")) << w.printed;
    EXPECT_NE(w.report.find("the look copied the 100 x 20 pixel strip of the uncovered command "
                            "line, that strip as the picture beside it. It holds no text of any "
                            "other program's controls."),
              std::string::npos);
    return w.report;
}

std::string ExpectReportAgrees(const MonitorProcess &monitor, pimbrel::Reason reason,
                               const wchar_t *status, bool pictured, bool cornerOfCad = true)
{
    WaitForLook(monitor, reason, status);
    return ExpectReportOfLook(monitor, reason, status, RunReport(), pictured, cornerOfCad);
}

// The stand-in's line ready, then busy: each time the report agrees with the monitor, and
// check(report, ready) holds what the case holds besides.
template <typename Check>
void ExpectReportsOfReadyThenBusy(const StandInProcess &standIn, const MonitorProcess &monitor,
                                  Check check)
{
    using pimbrel::Reason;
    for (const bool ready : {true, false})
    {
        SCOPED_TRACE(ready ? "ready" : "busy");
        standIn.Send(ready ? L"pattern=ready" : L"pattern=busy");
        check(ExpectReportAgrees(monitor, ready ? Reason::Uniform : Reason::Differs,
                                 ready ? L"READY" : L"BUSY", true),
              ready);
    }
}

// Every reason that the stand-in can bring about: the monitor's record, its status line and the
// report name the same.
TEST(Report, VerdictAndReasonAreTheRunningMonitorsOwn)
{
    using pimbrel::Reason;
    using pimbrel::Verdict;
    const struct
    {
        const char *name;
        bool cad;               // whether the stand-in runs
        const wchar_t *command; // the stand-in starts with it
        Reason reason;
        const wchar_t *status;
        pimbrel::Verdict verdict; // as the monitor answers a script
        const char *verdictName;  // as the report names it
        bool pictured;
        std::vector<std::string> reasonHolds; // besides the reason's name
    } rows[] = {
        {"ready, a prompt longer than a record keeps",
         true,
         L"text=Command: a prompt longer than the forty characters a record keeps",
         Reason::Uniform,
         L"READY",
         Verdict::Ready,
         "READY",
         true,
         {"the reference byte 0xFF"}},
        {"busy",
         true,
         L"pattern=busy",
         Reason::Differs,
         L"BUSY",
         Verdict::Busy,
         "BUSY read on the screen",
         true,
         {"byte ", " of line ", " differs: "}},
        {"no CAD program",
         false,
         nullptr,
         Reason::NoCadWindow,
         L"",
         Verdict::None,
         "none",
         false,
         {"of class \"Qt5QWindowIcon\" whose title begins \"DraftSight - [\" or \"ARES Commander "
          "2015 - [\" (is the CAD program running?)"}},
        {"the CAD program closed after the monitor found it",
         true,
         nullptr,
         Reason::NoCadWindow,
         L"",
         Verdict::None,
         "none",
         false,
         {"the CAD program has closed: the monitor keeps the windows it found last, and they are "
          "gone"}},
        {"a CAD window of the right class but another title",
         true,
         L"title=Drawing1 - Viewer",
         Reason::NoCadWindow,
         L"",
         Verdict::None,
         "none",
         false,
         {}},
        {"no command window",
         true,
         L"commandtext=Other",
         Reason::NoCommandWindow,
         L"",
         Verdict::None,
         "none",
         false,
         {"no window with the text \"CFxCommandWindowWindow\" in"}},
        {"a command window without children",
         true,
         L"children=0",
         Reason::NoInputWindow,
         L"",
         Verdict::None,
         "none",
         false,
         {}},
        {"disabled", true, L"enabled=0", Reason::Disabled, L"", Verdict::None, "none", false, {}},
        {"the main window disabled, the line enabled",
         true,
         L"mainenabled=0",
         Reason::TopLevelDisabled,
         L"",
         Verdict::None,
         "none",
         false,
         {"its top-level window disabled: the input window is enabled, but its top-level window",
          "is not: a dialog of the CAD program"}},
        {"covered at the first probe point",
         true,
         L"cover=corner",
         Reason::CoveredFirst,
         L"",
         Verdict::None,
         "none",
         false,
         {"class \"StandInPanel\"", "5 characters, beginning \"Cover\"", "StandIn.exe"}},
        {"covered at the second probe point",
         true,
         L"cover=second",
         Reason::CoveredSecond,
         L"",
         Verdict::None,
         "none",
         false,
         {"5 characters, beginning \"Cover\"", "StandIn.exe"}},
        {"the strip above the screen",
         true,
         L"height=10",
         Reason::StripOffMonitors,
         L"",
         Verdict::None,
         "none",
         false,
         {}},
        {"the input window answering late",
         true,
         L"delay=700",
         Reason::NoAnswer,
         L"BUSY",
         Verdict::BusyNoAnswer,
         "BUSY: the CAD program did not answer",
         true,
         {"500 ms"}},
        {"hung",
         true,
         nullptr,
         Reason::Hung,
         L"BUSY",
         Verdict::BusyNoAnswer,
         "BUSY: the CAD program did not answer",
         false,
         {}},
    };
    std::printf("%s\n", SystemName().c_str());
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::optional<StandInProcess> standIn;
        if (row.cad)
            standIn.emplace(std::initializer_list<std::wstring_view>{
                row.command ? row.command : L"pattern=ready"});
        if (row.reason == Reason::StripOffMonitors)
        {
            // The input window 10 pixels high, 2 pixels below the screen's top edge: the strip
            // begins above it.
            RECT main{};
            GetWindowRect(standIn->Main(), &main);
            standIn->Send(L"top=" + std::to_wstring(2 - (standIn->InputRect().top - main.top)));
        }
        MonitorProcess monitor;
        if (row.reason == Reason::Hung)
        {
            WaitForLook(monitor, Reason::Uniform, L"READY");
            standIn->Hang(60000); // ended with the stand-in
        }
        // The one row with no CAD window that starts the stand-in with no command: it closes.
        const bool closes = row.cad && row.reason == Reason::NoCadWindow && !row.command;
        if (closes)
        {
            WaitForLook(monitor, Reason::Uniform, L"READY");
            standIn.reset();
        }
        const std::string report =
            ExpectReportAgrees(monitor, row.reason, row.status, row.pictured);
        // A script reads the two BUSYs apart: one on the screen, one the CAD program did not
        // answer.
        pimbrel::LastLook answer;
        ASSERT_TRUE(pimbrel::AskLastLook(monitor.Form(), kMachineWaitMs, answer));
        EXPECT_EQ(answer.verdict, row.verdict);
        EXPECT_EQ(Field(report, "verdict for scripts (Pimbrel.LastLook): ").value_or(""),
                  std::to_string(static_cast<int>(row.verdict)) + ", " + row.verdictName)
            << report;
        const std::string reason = Field(report, "Reason: ").value_or("");
        for (const std::string &words : row.reasonHolds)
            EXPECT_NE(reason.find(words), std::string::npos)
                << "the reason \"" << reason << "\" lacks \"" << words << "\"";
        if (closes)
        {
            for (const char *window : {"main window: ", "command window: "})
                EXPECT_TRUE(Field(report, window)
                                .value_or("")
                                .ends_with(", found at an earlier look and gone at this one"))
                    << report;
        }
        if (row.pictured) // the bytes the byte test examines, the left third of lines 1 to 19
        {
            EXPECT_NE(report.find("; examined: bytes 0 to 99 of lines 1 to 19 (the left third"),
                      std::string::npos)
                << report;
        }
        if (row.reason == Reason::Uniform)
            std::printf("the report beside the ready stand-in:\n%s\n", report.c_str());
    }
}

// The monitor keeps the main window it found when its title changes (a drawing saved under
// another name): the report says what the monitor says, and lists the window it keeps.
TEST(Report, AgreesWithTheMonitorAfterTheCadTitleChanged)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    WaitForLook(monitor, pimbrel::Reason::Uniform, L"READY");
    standIn.Send(L"title=Renamed - Viewer");
    const std::optional<pimbrel::LookRecord> before = NewestRecord(monitor);
    ASSERT_TRUE(before);
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<pimbrel::LookRecord> last = NewestRecord(monitor);
        return last && pimbrel::LooksSince(before->number, last->number) >= 2;
    }));
    const std::string report =
        ExpectReportOfLook(monitor, pimbrel::Reason::Uniform, L"READY", RunReport(), true);
    EXPECT_NE(report.find("the look's main window: window "), std::string::npos) << report;
    EXPECT_NE(report.find("Renamed - Viewer"), std::string::npos) << report;
}

// A window that comes over the command line once the report's process exists (its own console
// window, when a user starts it by a double click) is not in its look: the report gives the
// monitor's last look from before it started. Here the process is made suspended and the
// stand-in's cover comes over the line before it runs; Wine opens a new console only some
// hundreds of ms after the program runs, too late to cover the line in time.
TEST(Report, GivesTheLookFromBeforeItStarted)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    WaitForLook(monitor, pimbrel::Reason::Uniform, L"READY");
    const Written w = RunReport([&] {
        standIn.Send(L"cover=corner");
        WaitForLook(monitor, pimbrel::Reason::CoveredFirst, L"");
    });
    EXPECT_EQ(Field(w.report, "status line: "), "READY") << w.report;
    EXPECT_TRUE(Field(w.report, "Reason: ").value_or("").starts_with("uniform: ")) << w.report;
    EXPECT_TRUE(w.pictured);
    EXPECT_NE(w.report.find(" ms before this report started (the monitor: "), std::string::npos)
        << w.report;
    EXPECT_EQ(monitor.Status(), L"") << "the monitor now sees the command line covered";
}

// A window of another program over the command line, whose control holds a user's text: the
// report names the control's class, its top-level window's title and its process, and carries
// none of the text, though the monitor's corner line shows it.
TEST(Report, CarriesNoTextOfAnotherProgramsControl)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    WaitForLook(monitor, pimbrel::Reason::Uniform, L"READY");
    const RECT input = standIn.InputRect();
    const UniqueWindow cover(CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC",
                                             L"Notes of another program", WS_POPUP | WS_VISIBLE,
                                             input.left - 5, input.top - 5, 80, 30, nullptr,
                                             nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(cover);
    const std::wstring secret = L"Private text 4711";
    const HWND edit = CreateWindowExW(0, L"EDIT", secret.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 80,
                                      30, cover.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(edit);
    // This thread answers the monitor's text messages while it waits.
    ASSERT_TRUE(WaitFor([&] { return monitor.Corner() == secret; }));
    // The monitor's records, which any program may ask for, hold none of the text either.
    const pimbrel::AskedRecords answer = pimbrel::AskRecentLooks(monitor.Form());
    ASSERT_FALSE(answer.records.empty());
    const pimbrel::LookRecord &covered = answer.records.back();
    EXPECT_EQ(covered.reason, pimbrel::Reason::CoveredFirst);
    EXPECT_EQ(covered.cornerLength, secret.size());
    const auto *bytes = reinterpret_cast<const char *>(&covered);
    const std::string_view raw(bytes, sizeof covered);
    const std::wstring_view part = L"4711";
    EXPECT_EQ(raw.find(std::string_view(reinterpret_cast<const char *>(part.data()),
                                        part.size() * sizeof(wchar_t))),
              std::string_view::npos)
        << "the record holds the other program's text";
    const std::string report =
        ExpectReportAgrees(monitor, pimbrel::Reason::CoveredFirst, L"", false, false);
    EXPECT_EQ(report.find("4711"), std::string::npos) << report;
    EXPECT_EQ(report.find("Private"), std::string::npos) << report;
    EXPECT_NE(report.find("class \"Edit\", in the top-level window titled \"Notes of another "
                          "program\", process "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("report_test.exe"), std::string::npos) << report;
}

// With no monitor running the report makes a look of its own and says so at the top.
TEST(Report, WithoutARunningMonitorMakesALookOfItsOwn)
{
    StandInProcess standIn;
    {
        MonitorProcess monitor; // only to know that the ready line is on the screen
        WaitForLook(monitor, pimbrel::Reason::Uniform, L"READY");
        monitor.Close();
    }
    const Written w = RunReport();
    EXPECT_NE(w.report.find("No monitor is running: the look is one the report made of its own"),
              std::string::npos)
        << w.report;
    EXPECT_EQ(Field(w.report, "status line: "), "READY") << w.report;
    EXPECT_TRUE(Field(w.report, "Reason: ").value_or("").starts_with("uniform: ")) << w.report;
    EXPECT_TRUE(w.pictured);
}

// The report's command line as Windows programs take one, started through cmd as a user types
// it, in a folder named with a space and a letter beyond ASCII: help and wrong arguments write
// nothing, to standard output and error; a name is taken relative to that folder and printed in
// full; a folder that does not exist is said, and the report goes beside the program; an earlier
// report is kept byte for byte and the new one takes a numbered name.
TEST(Report, CommandLine)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / L"Pimbrel report test \u00fc";
    const std::string shown = Utf8(folder.wstring()) + "\\";
    const fs::path programFolder = PathBesideExe(L"");
    const std::string beside = Utf8(programFolder.wstring());
    // The reports of this program's default name beside it.
    const auto reportsBeside = [&] {
        std::set<fs::path> found;
        for (const auto &entry : fs::directory_iterator(programFolder))
            if (entry.path().filename().wstring().starts_with(L"PimbrelReport-"))
                found.insert(entry.path());
        return found;
    };
    const std::string earlier = "an earlier report\r\n";
    const struct
    {
        const char *name;
        std::wstring args;
        bool toOutput; // where the words are: standard output, else standard error
        DWORD code;
        std::vector<std::string> holds;
        std::set<std::wstring> files; // the folder's afterwards
        size_t besideProgram = 0;     // reports written beside the program
    } rows[] = {
        {"/?", L"/?", true, 0, {"Usage: PimbrelReport [REPORT.txt]\n", "Exit codes:\n"}, {}},
        {"-h", L"-h", true, 0, {"Usage: PimbrelReport [REPORT.txt]\n", "Exit codes:\n"}, {}},
        {"--help", L"--help", true, 0, {"Usage: PimbrelReport [REPORT.txt]\n"}, {}},
        {"an unknown option", L"-x", false, 2, {"no such option: \"-x\"\n", "Usage: "}, {}},
        {"a name beginning with /", L"/r.txt", false, 2, {"no such option: \"/r.txt\""}, {}},
        {"two names", L"r.txt s.txt", false, 2, {"one argument too many: \"s.txt\""}, {}},
        {"a relative name", L"r.txt", true, 0, {"Report: " + shown + "r.txt\n"}, {L"r.txt"}},
        {"a folder that does not exist",
         L"\"missing folder\\r.txt\"",
         true,
         3,
         {"Cannot write the report to \"" + shown +
              "missing folder\\r.txt\": there is no folder \"" + shown +
              "missing folder\" (error 3: ",
          "Report: " + beside + "PimbrelReport-"},
         {},
         1},
        {"an earlier report",
         L"old.txt",
         true,
         3,
         {"\"" + shown +
              "old.txt\" holds an earlier file, which is kept as it is: this report is \"" + shown +
              "old-2.txt\".\n",
          "Report: " + shown + "old-2.txt\n"},
         {L"old.txt", L"old-2.txt"}},
    };
    std::printf("%s\n", SystemName().c_str());
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / L"old.txt", std::ios::binary) << earlier;
        const std::set<fs::path> before = reportsBeside();
        const bool keepsOld = row.files.contains(L"old.txt");
        if (!keepsOld)
            fs::remove(folder / L"old.txt");
        ConsoleProcess program(CommandLine{L"cmd.exe /d /c \"\"" +
                                           PathBesideExe(L"PimbrelReport.exe") + L"\" " + row.args +
                                           (row.toOutput ? L" 2>nul" : L" 1>nul") + L"\""},
                               folder.wstring());
        const std::optional<DWORD> code = program.Exit(kMachineWaitMs);
        const std::string &printed = program.Output();
        EXPECT_EQ(code, row.code) << printed;
        for (const std::string &words : row.holds)
            EXPECT_NE(printed.find(words), std::string::npos) << "lacks " << words << ":\n"
                                                              << printed;
        std::set<std::wstring> files;
        for (const auto &entry : fs::directory_iterator(folder))
            files.insert(entry.path().filename().wstring());
        EXPECT_EQ(files, row.files) << printed;
        if (keepsOld)
        {
            EXPECT_EQ(ReadFile((folder / L"old.txt").wstring()), earlier);
        }
        size_t besideProgram = 0;
        for (const fs::path &report : reportsBeside())
            if (!before.contains(report))
            {
                ++besideProgram;
                fs::remove(report); // this run's
            }
        EXPECT_EQ(besideProgram, row.besideProgram);
    }
    fs::remove_all(folder);
}

// Double-clicked, the report gets a console made for it alone, which closes as it ends: it says so
// and waits for a key. Typed at a prompt, whose console it shares, or with its output sent to a
// pipe, as a script reads it, it never waits. Each is started with a console of its own here, as
// Explorer starts it; RunnerProbe.exe --console plays the user at that console.
TEST(Report, WaitsForAKeyOnlyInAConsoleMadeForItAlone)
{
    namespace fs = std::filesystem;
    const std::wstring user = PathBesideExe(L"RunnerProbe.exe");
    if (!Exists(user))
        GTEST_SKIP() << "needs RunnerProbe.exe of the build tree; on Windows double-click "
                        "PimbrelReport.exe instead: its window must stay until a key is pressed";
    const fs::path folder = fs::temp_directory_path() / L"Pimbrel report console test";
    fs::create_directories(folder);
    const std::wstring report = L"\"" + PathBesideExe(L"PimbrelReport.exe") + L"\"";
    const std::wstring written = (folder / L"r.txt").wstring();
    // Written whole: the report's last line is where to send it.
    const auto whole = [&] { return ReadFile(written).ends_with(Utf8(kSendTo) + ".\r\n"); };
    const struct
    {
        const char *how;
        std::wstring commandLine;
        bool piped; // its output read by the test, as a script reads it
        bool waits;
    } cases[] = {
        {"double-clicked", report + L" r.txt", false, true},
        {"typed at a prompt", L"cmd.exe /d /k \"" + report + L" r.txt & exit\"", false, false},
        {"its output read by a script", report + L" r.txt", true, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.how);
        fs::remove(written);
        std::optional<ConsoleProcess> piped;
        StartedProcess started;
        if (c.piped)
            piped.emplace(CommandLine{c.commandLine}, folder.wstring(), CREATE_NEW_CONSOLE);
        else
            started =
                StartCommandLine(c.commandLine, nullptr, folder.wstring(), CREATE_NEW_CONSOLE);
        const HANDLE process = started.process.get();
        const ScopeExit ended([&] {
            if (process)
                EndProcess(process, nullptr, 0);
        });
        const auto ends = [&](DWORD waitMs) -> std::optional<DWORD> {
            if (piped)
                return piped->Exit(waitMs);
            DWORD code = 0;
            if (WaitForSingleObject(process, waitMs) != WAIT_OBJECT_0 ||
                !GetExitCodeProcess(process, &code))
                return std::nullopt;
            return code;
        };
        if (!c.waits)
        {
            EXPECT_EQ(ends(kMachineWaitMs), 0u) << "it waits, or failed";
            EXPECT_TRUE(whole());
            continue;
        }
        // Joining its console makes it shared: only once the report is written, long after the
        // report asked whose its console is.
        ASSERT_TRUE(WaitFor(whole)) << "no report";
        ConsoleProcess atConsole(user,
                                 {L"--console", std::to_wstring(started.processId),
                                  L"Press a key to close this window."},
                                 {}, DETACHED_PROCESS);
        const std::optional<DWORD> pressed = atConsole.Exit(2 * kMachineWaitMs);
        ASSERT_TRUE(pressed) << "the user at the console did not end";
        ASSERT_EQ(*pressed, 0u) << "the user at the console saw:\n" << atConsole.Output();
        EXPECT_EQ(ends(kMachineWaitMs), 0u) << "it did not end after the key";
    }
    // The consoles' own processes may still hold the folder as their current one a moment.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("consoles of %s\n", SystemName().c_str());
}

// At 150 %, beside a CAD program declaring no awareness: the report says whether the system draws
// it stretched, as the window's rectangles in both kinds of pixels tell.
TEST(ReportScaled, VerdictIsTheMonitorsWhereTheCadWindowMayBeDrawnStretched)
{
    const char *dpiWanted = std::getenv("PIMBREL_EXPECT_DPI");
    if (!dpiWanted)
        GTEST_SKIP() << "needs a display scaled above 100 %: on Windows, scale it to 150 %, then "
                        "set PIMBREL_EXPECT_DPI=144 and run again from that prompt; under Wine, "
                        "scripts/at-scale.sh makes one";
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
        GTEST_SKIP() << "needs two monitors: on Windows, on a desktop of two, set "
                        "PIMBREL_MONITORS=two and run again from that prompt; under Wine, "
                        "scripts/two-monitors.sh makes them";
    const std::vector<RECT> monitors = MonitorRects();
    ASSERT_EQ(monitors.size(), 2u);
    const RECT other = monitors[0].left == 0 && monitors[0].top == 0 ? monitors[1] : monitors[0];
    std::printf("%s, the CAD window on the monitor at %s\n", SystemName().c_str(),
                Describe(other).c_str());
    StandInProcess standIn;
    // The strip in the middle of the other monitor, before the monitor starts: a look begun
    // before the move would find the strip where it was and be the look the report takes.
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
    MonitorProcess monitor;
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

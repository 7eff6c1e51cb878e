// RunTests.exe, the test archive's runner, run as a user runs it: a copy of it in a folder of its
// own beside probes made for the purpose (tests/RunnerProbe.cpp, copied under names that say what
// each does), started as a separate process from the folder the user types in, its report and its
// output read back. Real processes, real job objects: a probe that hangs is ended at the time
// limit with the child it started, a probe that prints without end is ended too and its output cut
// to its beginning and end, a probe that cannot load is said to at once, a report named relative to
// the caller's folder lands there whatever the folders are called, an old read-only report gives a
// new file, an open monitor or CAD window stops the run, a wrong time limit runs nothing, the
// display check takes only its own file, run-tests.cmd starts it from a folder named with '!',
// and, where no job can be had, each program runs without one.
#include "scripting/LastLookMessage.h"
#include "host/ZelkCtrl2015.h"
#include "runner/RunInJob.h"
#include "runner/Text.h"
#include "testsupport/ConsoleProcess.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"
#include "testsupport/Wait.h"
#include "win32/ScopeExit.h"
#include "win32/UniqueHandle.h"

#include "SendTo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr DWORD kNotRun = 100; // the runner's exit code when it ran nothing

// A folder of its own under the temporary folder, removed with all it holds when the test ends.
class Scratch
{
  public:
    explicit Scratch(const std::wstring &name)
        : path(fs::temp_directory_path() /
               (L"PimbrelRunnerTest-" + std::to_wstring(GetCurrentProcessId())) / name)
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch()
    {
        // Where a folder is deeper than MAX_PATH, Windows may leave it behind in the temporary
        // folder; an error here must not end the program.
        std::error_code ignored;
        for (fs::recursive_directory_iterator entry(path, ignored), end; !ignored && entry != end;
             entry.increment(ignored))
            SetFileAttributesW(entry->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(path, ignored);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const fs::path path;
};

// RunTests.exe and the probes named (without .exe) copied into folder, which is made:
// cannot_load_test is the probe that imports from RunnerProbeDll.dll, which is left behind.
void PlaceRunner(const fs::path &folder, const std::vector<std::wstring> &probes)
{
    fs::create_directories(folder);
    fs::copy_file(PathBesideExe(L"RunTests.exe"), folder / L"RunTests.exe");
    for (const std::wstring &probe : probes)
        fs::copy_file(PathBesideExe(probe == L"cannot_load_test" ? L"RunnerProbeNeedsDll.exe"
                                                                 : L"RunnerProbe.exe"),
                      folder / (probe + L".exe"));
}

struct RunnerRun
{
    DWORD exitCode = 0;
    std::string output;
    ULONGLONG ms = 0;
};

// Runs the RunTests.exe of folder with args from the folder caller, and waits within waitMs for
// it to end; nullopt if it did not.
std::optional<RunnerRun> RunRunner(const fs::path &folder, const std::vector<std::wstring> &args,
                                   const fs::path &caller, DWORD waitMs)
{
    const ULONGLONG start = GetTickCount64();
    ConsoleProcess runner((folder / L"RunTests.exe").wstring(), args, caller.wstring());
    const std::optional<DWORD> code = runner.Exit(waitMs);
    if (!code)
        return std::nullopt;
    return RunnerRun{*code, runner.Output(), GetTickCount64() - start};
}

// Each program the runner starts, the probes and its try at PimbrelReport.exe, takes at most a
// start's bound here.
DWORD RunnerBound(size_t programs)
{
    return kMachineWaitMs * static_cast<DWORD>(programs + 2);
}

// A full path as file calls take it past MAX_PATH too: in the extended form.
fs::path Extended(const fs::path &full)
{
    return L"\\\\?\\" + full.wstring();
}

// Makes the folder and every folder above it that is missing, however deep.
void MakeFolders(const fs::path &folder)
{
    fs::path made;
    for (const fs::path &part : folder)
    {
        made /= part;
        if (made.has_relative_path())
            CreateDirectoryW(Extended(made).c_str(), nullptr);
    }
}

std::string ReadBytes(const fs::path &file)
{
    std::ifstream in(Extended(file), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What the report says of one program: from its heading to the end of its verdict line.
std::string Section(const std::string &report, const std::string &program)
{
    const size_t begin = report.find("===== " + program + ", started");
    const size_t verdict = report.find("===== " + program + ": ", begin);
    if (begin == std::string::npos || verdict == std::string::npos)
        return {};
    return report.substr(begin, report.find('\n', verdict) - begin);
}

bool EndsWithSummary(const std::string &report, int passed, int total)
{
    const std::string summary = "\r\n" + std::to_string(passed) + " of " + std::to_string(total) +
                                " test programs passed\r\n";
    return report.size() >= summary.size() &&
           report.compare(report.size() - summary.size(), summary.size(), summary) == 0;
}

// Whether a probe's named event is gone: no process holds it, so the probe and its child ended.
bool EventGone(const std::wstring &tag, const std::wstring &probe)
{
    const std::wstring name = L"PimbrelRunnerProbe-" + tag + L"-" + probe;
    const UniqueKernelHandle event(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
    return !event && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// The time limit set for the probes: a hanging probe must reach its hang, a child's start
// included, before it passes, and that is the machine's speed.
constexpr DWORD kLimitS = kMachineWaitMs / 1000;

// The number of the output line that begins at at ("\nline N of ...").
unsigned long long LineNumber(const std::string &text, size_t at)
{
    return std::strtoull(text.c_str() + at + std::strlen("\nline "), nullptr, 10);
}

// Sets an environment variable, which the programs started inherit, until it goes.
class SetVariable
{
  public:
    SetVariable(const wchar_t *name, const std::wstring &value) : name_(name)
    {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name, old, 32768);
        if (n > 0 && n < 32768)
            old_ = std::wstring(old, n);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~SetVariable()
    {
        SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr);
    }
    SetVariable(const SetVariable &) = delete;
    SetVariable &operator=(const SetVariable &) = delete;

  private:
    const wchar_t *name_;
    std::optional<std::wstring> old_;
};

TEST(Runner, EndsEachProgramWithWhatItStartedAndReportsItsOutputAsItCame)
{
    const Scratch scratch(L"runner & probes");
    const std::wstring tag = std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(SetEnvironmentVariableW(L"PIMBREL_PROBE_TAG", tag.c_str()));
    PlaceRunner(scratch.path, {L"cannot_load_test", L"fails_test", L"hangs_test",
                               L"leaves_child_test", L"passes_test", L"prints_without_end_test"});

    const std::optional<RunnerRun> run =
        RunRunner(scratch.path, {L"--time-limit", std::to_wstring(kLimitS), L"report.txt"},
                  scratch.path, 2 * kLimitS * 1000 + RunnerBound(6));
    ASSERT_TRUE(run) << "RunTests.exe did not end";
    const std::string report = ReadBytes(scratch.path / L"report.txt");
    SCOPED_TRACE("the report:\n" + report.substr(0, 20000) + "\nwhat RunTests.exe printed:\n" +
                 run->output);
    EXPECT_EQ(run->exitCode, 4u) << "how many failed";
    EXPECT_GE(run->ms, 2 * kLimitS * 1000) << "a program was ended before its time limit";

    struct Case
    {
        std::string probe;
        std::string printed;  // what the program printed before it ended or was ended
        std::string verdict;  // how its verdict line begins
        std::string ended;    // what its verdict says of the processes it left, if anything
        const wchar_t *child; // the probe whose child must be gone, if any
    };
    const std::string timedOut =
        ": FAILED, still running at the time limit of " + std::to_string(kLimitS) + " s: ended";
    // Every program inherits the runner's error mode, SEM_FAILCRITICALERRORS and
    // SEM_NOGPFAULTERRORBOX (0x3), so that none waits on a box, as Windows documents; Wine 8.0
    // and 10.0 pass no error mode on to a child (0x0), and show no such box either.
    // cannot_load_test, whose DLL is missing, ends at once with the loader's status, before it
    // prints anything.
    const bool passesNoErrorMode = WineMajor() == 8 || WineMajor() == 10;
    const std::string errorMode = passesNoErrorMode ? "error mode 0x0" : "error mode 0x3";
    std::printf("[ NOTE     ] %s: the probes must print %s\n", SystemName().c_str(),
                errorMode.c_str());
    const Case cases[] = {
        {"cannot_load_test", "",
         "===== cannot_load_test: FAILED, exit code 0xC0000135, the system could not load it: a "
         "DLL it needs was not found, after",
         "", nullptr},
        {"fails_test", "probe fails_test started, " + errorMode,
         "===== fails_test: FAILED, exit code 3,", "", nullptr},
        {"hangs_test", "probe hangs_test hangs now",
         "===== hangs_test" + timedOut + ", with the 1 process it started", "", L"hangs_test"},
        {"leaves_child_test", "child process", "===== leaves_child_test: passed,",
         "it left 1 process running, ended with it", L"leaves_child_test"},
        {"passes_test", "probe passes_test started, " + errorMode, "===== passes_test: passed,", "",
         nullptr},
        {"prints_without_end_test", "\nline 1 of output without end\r\n",
         "===== prints_without_end_test" + timedOut, "", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.probe);
        const std::string section = Section(report, c.probe);
        ASSERT_FALSE(section.empty()) << "no section of its own";
        const size_t printed = section.find(c.printed);
        const size_t verdict = section.find(c.verdict);
        EXPECT_NE(printed, std::string::npos) << "its output is not in the report";
        EXPECT_NE(verdict, std::string::npos) << "its verdict is not as expected";
        EXPECT_LT(printed, verdict);
        EXPECT_NE(section.find(c.ended), std::string::npos);
        if (c.child)
        {
            EXPECT_TRUE(EventGone(tag, c.child)) << "its child is still running";
        }
    }

    // Of the output without end the report keeps the beginning and the end, and says how much it
    // left out between them.
    const std::string printer = Section(report, "prints_without_end_test");
    const size_t cut = printer.find(" bytes of its output left out here; its last ");
    ASSERT_NE(cut, std::string::npos) << "its output was not cut";
    const size_t lastBefore = printer.rfind("\nline ", cut),
                 firstAfter = printer.find("\nline ", cut);
    ASSERT_NE(lastBefore, std::string::npos) << "its beginning is not kept";
    ASSERT_NE(firstAfter, std::string::npos) << "its end is not kept";
    EXPECT_GT(LineNumber(printer, firstAfter), LineNumber(printer, lastBefore) + 1)
        << "nothing left out between its beginning and its end";
    EXPECT_LT(printer.size(), kOutputHeadBytes + kOutputTailBytes + 4096)
        << "more of its output kept than its beginning and its end";
    EXPECT_TRUE(EndsWithSummary(report, 2, 6));
}

// --time-limit takes digits alone, 1 to 86400: anything else, a sign, a space, a unit, a value
// that would wrap around, prints the usage and runs nothing, not even a report.
TEST(Runner, TakesATimeLimitOfDigitsAloneUpToADay)
{
    const Scratch scratch(L"time limit");
    PlaceRunner(scratch.path, {L"passes_test"});
    struct Case
    {
        const wchar_t *limit;
        bool runs;
    };
    const Case cases[] = {
        {L"-1", false},
        {L" 5", false},
        {L"5 ", false},
        {L"+5", false},
        {L"5s", false},
        {L"0", false},
        {L"", false},
        {L"86401", false},
        {L"86400", true},
        // Times 1000 this wraps around to 384 ms; the next, beyond 2^64, saturated to 2^64 - 1.
        {L"18446744073709552", false},
        {L"18446744073709551617", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE("--time-limit \"" + Utf8(c.limit) + "\"");
        const fs::path named = scratch.path / L"report.txt";
        fs::remove(named);
        const std::optional<RunnerRun> run = RunRunner(
            scratch.path, {L"--time-limit", c.limit, L"report.txt"}, scratch.path, RunnerBound(1));
        ASSERT_TRUE(run) << "RunTests.exe did not end";
        SCOPED_TRACE("what RunTests.exe printed:\n" + run->output);
        if (c.runs)
        {
            EXPECT_EQ(run->exitCode, 0u);
            const std::string report = ReadBytes(named);
            EXPECT_NE(report.find("each ended after " + Utf8(c.limit) + " s\r\n"),
                      std::string::npos)
                << report;
            EXPECT_TRUE(EndsWithSummary(report, 1, 1)) << report;
            continue;
        }
        EXPECT_EQ(run->exitCode, kNotRun);
        EXPECT_NE(run->output.find("Usage: run-tests.cmd [--time-limit SECONDS]"),
                  std::string::npos);
        EXPECT_NE(run->output.find("1 to 86400"), std::string::npos);
        EXPECT_FALSE(fs::exists(named)) << "a report was written";
    }
}

// The display check writes a file of its own in the temporary folder, never one that an earlier
// or a parallel run left, and removes it; the report says how the check ended.
TEST(Runner, TakesTheDisplayFromAFileOfItsOwnAndSaysHowTheCheckEnded)
{
    struct Case
    {
        const wchar_t *display; // the probe's PIMBREL_PROBE_DISPLAY; nullptr: no PimbrelReport.exe
        std::string said;
    };
    const Case cases[] = {
        {nullptr, "PimbrelReport.exe could not be started: error 2"},
        {L"writes", "the display as the probe saw it\r\n"},
        {L"none", "PimbrelReport.exe ended with exit code 3\r\nIt wrote no display.\r\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.display ? Utf8(c.display) : "no PimbrelReport.exe");
        const Scratch scratch(L"display");
        std::vector<std::wstring> probes = {L"passes_test"};
        if (c.display)
            probes.push_back(L"PimbrelReport");
        PlaceRunner(scratch.path / L"tests", probes);
        // The temporary folder the runner sees, holding a display an earlier version of it left
        // under the one name it always used.
        const fs::path temp = scratch.path / L"temp";
        fs::create_directories(temp);
        std::ofstream(temp / L"Pimbrel-test-display.txt", std::ios::binary) << "an old display";
        std::optional<RunnerRun> run;
        {
            const SetVariable tmp(L"TMP", temp.wstring() + L"\\");
            const SetVariable display(L"PIMBREL_PROBE_DISPLAY", c.display ? c.display : L"");
            run = RunRunner(scratch.path / L"tests", {L"report.txt"}, scratch.path, RunnerBound(2));
        }
        ASSERT_TRUE(run) << "RunTests.exe did not end";
        const std::string report = ReadBytes(scratch.path / L"report.txt");
        SCOPED_TRACE("the report:\n" + report);
        EXPECT_EQ(run->exitCode, 0u);
        const size_t begin = report.find("===== the display: PimbrelReport.exe =====");
        const size_t end = report.find("===== passes_test, started");
        ASSERT_LT(begin, end);
        const std::string display = report.substr(begin, end - begin);
        EXPECT_NE(display.find(c.said), std::string::npos);
        EXPECT_EQ(report.find("an old display"), std::string::npos);
        std::vector<std::string> left;
        for (const auto &entry : fs::directory_iterator(temp))
            left.push_back(Utf8(entry.path().filename().wstring()));
        EXPECT_EQ(left, std::vector<std::string>{"Pimbrel-test-display.txt"})
            << "the check left a file behind";
    }
}

// A process in a job goes into a second job only where the system nests jobs (Windows 8 on) and
// neither job limits its user interface; the runner may itself run in such a job, with no
// breakaway, as some remote shells and CI runners start programs. Each program then runs without
// a job of its own, the time limit ending it alone, and its verdict says so.
TEST(Runner, RunsEachProgramWithoutAJobOfItsOwnWhereNoneCanBeHad)
{
    const Scratch scratch(L"in a job");
    PlaceRunner(scratch.path, {L"fails_test", L"passes_test", L"prints_without_end_test"});
    // The job the runner runs in: no breakaway, a limit on its user interface that keeps any job
    // from nesting in it, and whatever is left in it ends when it goes.
    const auto outerJob = [] {
        UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        JOBOBJECT_BASIC_UI_RESTRICTIONS ui{JOB_OBJECT_UILIMIT_EXITWINDOWS};
        if (job &&
            !(SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits) &&
              SetInformationJobObject(job.get(), JobObjectBasicUIRestrictions, &ui, sizeof ui)))
            job.reset();
        return job;
    };
    const UniqueKernelHandle outer = outerJob();
    ASSERT_TRUE(outer);

    // Whether this system puts a process of such a job into a second job, as the runner will try:
    // a suspended probe tried.
    const UniqueKernelHandle tried = outerJob(), second(CreateJobObjectW(nullptr, nullptr));
    ASSERT_TRUE(tried && second);
    const StartedProcess probe = StartProcess((scratch.path / L"passes_test.exe").wstring(), {},
                                              nullptr, {}, CREATE_SUSPENDED);
    const bool inOne = AssignProcessToJobObject(tried.get(), probe.process.get());
    const bool nests = inOne && AssignProcessToJobObject(second.get(), probe.process.get());
    const DWORD nestError = nests ? 0 : GetLastError();
    TerminateProcess(probe.process.get(), 1);
    ASSERT_TRUE(inOne);
    std::printf("[ NOTE     ] %s %s\n", SystemName().c_str(),
                nests ? "nests a job in a job that limits its user interface: each program has a "
                        "job of its own"
                      : ("puts no process of a job that limits its user interface into another "
                         "(error " +
                         std::to_string(nestError) + "): each program runs without a job")
                            .c_str());
    // Windows documents that it nests no job there.
    if (!WineVersion())
    {
        EXPECT_FALSE(nests);
    }

    constexpr DWORD limitS = 5; // the printer needs only to start
    ConsoleProcess runner((scratch.path / L"RunTests.exe").wstring(),
                          {L"--time-limit", std::to_wstring(limitS), L"report.txt"},
                          scratch.path.wstring(), CREATE_SUSPENDED);
    {
        const UniqueKernelHandle process(
            OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, runner.Id()));
        ASSERT_TRUE(process && AssignProcessToJobObject(outer.get(), process.get()));
    }
    runner.Resume();
    const std::optional<DWORD> code = runner.Exit(limitS * 1000 + RunnerBound(3));
    ASSERT_TRUE(code) << "RunTests.exe did not end";
    const std::string report = ReadBytes(scratch.path / L"report.txt");
    SCOPED_TRACE("the report:\n" + report.substr(0, 20000) + "\nwhat RunTests.exe printed:\n" +
                 runner.Output());
    EXPECT_EQ(*code, 2u);
    const std::string noJob = "; run without a job of its own (error " + std::to_string(nestError);
    const std::string verdicts[] = {
        "===== fails_test: FAILED, exit code 3, after ",
        "===== passes_test: passed, after ",
        "===== prints_without_end_test: FAILED, still running at the time limit of " +
            std::to_string(limitS) + " s: ended" +
            (nests ? ", with the 0 processes it started" : "") + "; its output up to then is above",
    };
    for (const std::string &verdict : verdicts)
    {
        SCOPED_TRACE(verdict);
        const size_t at = report.find(verdict);
        ASSERT_NE(at, std::string::npos);
        const std::string line = report.substr(at, report.find('\n', at) - at);
        EXPECT_EQ(line.find(noJob) != std::string::npos, !nests) << line;
    }
    EXPECT_TRUE(EndsWithSummary(report, 1, 3));
}

// run-tests.cmd started by cmd from a folder whose name holds '!', with an argument that holds one
// too, where delayed expansion is on for every cmd (the registry's DelayedExpansion, or /V:ON):
// the runner is found beside it and gets the argument whole.
TEST(Runner, RunTestsCmdTakesAFolderAndArgumentsWithExclamationMarks)
{
    // Whether this system's cmd expands !NAME! under /V:ON at all: where it does not, nothing it
    // does to a '!' can be seen.
    const SetVariable variable(L"PIMBREL_EXPANDED", L"expanded");
    ConsoleProcess probe(CommandLine{L"cmd.exe /V:ON /c echo !PIMBREL_EXPANDED!"});
    ASSERT_TRUE(probe.Exit(kMachineWaitMs)) << "cmd did not end";
    const bool expands = probe.Output().find("expanded") != std::string::npos &&
                         probe.Output().find("!PIMBREL") == std::string::npos;
    for (const wchar_t *expansion : {L"/V:OFF", L"/V:ON"})
    {
        SCOPED_TRACE(Utf8(expansion));
        if (std::wstring(expansion) == L"/V:ON" && !expands)
        {
            std::printf("[  SKIPPED ] /V:ON: the cmd of %s does not expand !NAME!\n",
                        SystemName().c_str());
            continue;
        }
        const Scratch scratch(L"cmd");
        const fs::path tests = scratch.path / L"tests!one";
        PlaceRunner(tests, {L"passes_test"});
        fs::copy_file(PathBesideExe(L"run-tests.cmd"), tests / L"run-tests.cmd");
        // Named relative to the folder it is typed in, as a user types it; a batch file named
        // alone on the line is started without delayed expansion of the line itself.
        ConsoleProcess cmd(CommandLine{L"cmd.exe " + std::wstring(expansion) +
                                       L" /c tests!one\\run-tests.cmd my!report.txt"},
                           scratch.path.wstring());
        const std::optional<DWORD> code = cmd.Exit(RunnerBound(1));
        ASSERT_TRUE(code) << "cmd did not end";
        SCOPED_TRACE("what cmd printed:\n" + cmd.Output());
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(cmd.Output().find("Unpack the whole zip"), std::string::npos);
        EXPECT_TRUE(EndsWithSummary(ReadBytes(scratch.path / L"my!report.txt"), 1, 1));
    }
    std::printf("[ NOTE     ] run-tests.cmd under the cmd of %s\n", SystemName().c_str());
}

// The report named as a user names it, relative to the folder they type in, whatever the folders
// are called; nothing is written beside the runner.
TEST(Runner, WritesTheReportRelativeToTheCallersFolderWhateverItsName)
{
    struct Case
    {
        const wchar_t *folder;
        const wchar_t *named; // as typed; empty: the default name
        const wchar_t *lands; // where it must land, relative to the caller's folder
    };
    // Folders deeper than MAX_PATH, which cmd cannot change to.
    std::wstring deep = L"deep";
    for (int i = 0; i < 6; ++i)
        deep += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
    deep += L"\\report.txt";
    const Case cases[] = {
        {L"with space", L"", L"Pimbrel-test-report.txt"},
        {L"this & that 100% %PATH% !x!", L"my report.txt", L"my report.txt"},
        {L"\u00e9t\u00e9 \u65e5\u672c \u0416\u0443\u043a", L"sub\\..\\r\u00e9sultat.txt",
         L"r\u00e9sultat.txt"},
        {L"up one", L"..\\up.txt", L"..\\up.txt"},
        {L"long", deep.c_str(), deep.c_str()},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Utf8(c.folder));
        const Scratch scratch(c.folder);
        const fs::path tests = scratch.path / L"tests", caller = scratch.path / L"caller";
        PlaceRunner(tests, {L"fails_test", L"passes_test"});
        fs::create_directories(caller);
        const fs::path lands = (caller / c.lands).lexically_normal();
        MakeFolders(lands.parent_path());
        std::vector<std::wstring> args;
        if (*c.named)
            args.push_back(c.named);
        const std::optional<RunnerRun> run = RunRunner(tests, args, caller, RunnerBound(2));
        ASSERT_TRUE(run) << "RunTests.exe did not end";
        const std::string report = ReadBytes(lands);
        SCOPED_TRACE("what RunTests.exe printed:\n" + run->output);
        EXPECT_EQ(run->exitCode, 1u);
        EXPECT_TRUE(EndsWithSummary(report, 1, 2)) << report;
        EXPECT_NE(report.find("Test programs in \"" + Utf8(tests.wstring()) + "\\\""),
                  std::string::npos)
            << report;
        EXPECT_NE(run->output.find("Please send \"" + Utf8(lands.wstring()) + "\" " +
                                   Utf8(kSendTo) + "."),
                  std::string::npos);
        for (const auto &entry : fs::directory_iterator(tests))
            EXPECT_EQ(entry.path().extension(), L".exe") << Utf8(entry.path().wstring());
    }
}

// An old report that cannot be opened for writing, marked read-only or held open by another
// program that shares it with no writer, is kept as it was: the report goes to a new file beside
// it, and the runner says so, on the screen and in the report.
TEST(Runner, WritesANewFileWhereTheNamedReportCannotBeWritten)
{
    struct Case
    {
        const wchar_t *folder;
        bool readOnly; // else held open by this process, for reading, with no sharing
    };
    for (const Case c : {Case{L"read-only", true}, Case{L"held open", false}})
    {
        SCOPED_TRACE(Utf8(c.folder));
        const Scratch scratch(c.folder);
        PlaceRunner(scratch.path, {L"passes_test"});
        const fs::path old = scratch.path / L"report.txt";
        std::ofstream(old, std::ios::binary) << "an old report";
        UniqueFileHandle held;
        if (c.readOnly)
        {
            ASSERT_TRUE(SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY));
            // Wine 8.0 and 10.0, run as root as the tests are here, open such a file for writing
            // all the same: where the system does, the case cannot be made.
            const UniqueFileHandle writable(
                CreateFileW(old.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (writable)
            {
                std::printf("[  SKIPPED ] the read-only case: %s opens a read-only file for "
                            "writing here\n",
                            SystemName().c_str());
                continue;
            }
        }
        else
        {
            held.reset(
                CreateFileW(old.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }

        const std::optional<RunnerRun> run =
            RunRunner(scratch.path, {L"report.txt"}, scratch.path, RunnerBound(1));
        ASSERT_TRUE(run) << "RunTests.exe did not end";
        held.reset();
        SCOPED_TRACE("what RunTests.exe printed:\n" + run->output);
        EXPECT_EQ(run->exitCode, 0u);
        EXPECT_EQ(ReadBytes(old), "an old report");
        const std::string newer = Utf8((scratch.path / L"report-2.txt").wstring());
        const std::string said = "Could not write the report to \"" + Utf8(old.wstring()) + "\"";
        const std::string report = ReadBytes(scratch.path / L"report-2.txt");
        EXPECT_TRUE(EndsWithSummary(report, 1, 1)) << report;
        EXPECT_NE(report.find(said), std::string::npos) << report;
        EXPECT_NE(run->output.find(said), std::string::npos);
        EXPECT_NE(run->output.find("Please send \"" + newer + "\""), std::string::npos);
    }
}

// Answers the monitor's message as a monitor after its first look, READY, where the window's
// user data says so; as any window that does not know it, with 0, elsewhere.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT lastLook = RegisterWindowMessageW(pimbrel::kLastLookMessage);
    if (message == lastLook && GetWindowLongPtrW(window, GWLP_USERDATA))
        return pimbrel::Encode({1, pimbrel::Verdict::Ready, false});
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of this process of the class and title given, answering the monitor's
// message as a monitor does or not.
UniqueWindow OpenWindow(const std::wstring &className, const std::wstring &title,
                        bool answersAsMonitor = false)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className.c_str();
    RegisterClassW(&wc); // fails harmlessly when the class is registered already
    UniqueWindow window(CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW,
                                        100, 100, 300, 200, nullptr, nullptr, wc.hInstance,
                                        nullptr));
    if (window)
        SetWindowLongPtrW(window.get(), GWLP_USERDATA, answersAsMonitor);
    return window;
}

// A monitor window or a window of the watched CAD program, open already, stops the run, named
// with its program; a window of another title does not, nor another program's window of the
// monitor's class and caption, which does not answer its message. --run-anyway runs beside it.
TEST(Runner, RefusesToRunBesideAnOpenMonitorOrCadWindowAndNamesIt)
{
    const Scratch scratch(L"windows");
    PlaceRunner(scratch.path, {L"passes_test"});
    const std::wstring cad(kCadMainClass);
    struct Case
    {
        std::wstring className, title;
        bool answersAsMonitor;
        bool refused;
    };
    const Case cases[] = {
        {L"TForm2", L"Form2", true, true},
        {cad, L"DraftSight - [Drawing1.dwg]", false, true},
        {cad, L"ARES Commander 2015 - [Part 7.dwg]", false, true},
        {cad, L"DraftSight", false, false},
        {L"TForm2", L"Form3", true, false},
        {L"TForm2", L"Form2", false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Utf8(c.className + L" \"" + c.title + L"\"") +
                     (c.answersAsMonitor ? ", answering as a monitor" : ""));
        const UniqueWindow window = OpenWindow(c.className, c.title, c.answersAsMonitor);
        ASSERT_TRUE(window);
        const std::optional<RunnerRun> run =
            RunRunner(scratch.path, {L"report.txt"}, scratch.path, RunnerBound(1));
        ASSERT_TRUE(run) << "RunTests.exe did not end";
        const std::string report = ReadBytes(scratch.path / L"report.txt");
        SCOPED_TRACE("the report:\n" + report + "\nwhat RunTests.exe printed:\n" + run->output);
        if (!c.refused)
        {
            EXPECT_EQ(run->exitCode, 0u);
            EXPECT_TRUE(EndsWithSummary(report, 1, 1));
            continue;
        }
        EXPECT_EQ(run->exitCode, kNotRun);
        EXPECT_EQ(report.find("===== passes_test"), std::string::npos) << "a program ran";
        // Named by its title and by its program, this test program.
        for (const std::string &text :
             {"(\"" + Utf8(c.title) + "\") of ", std::string("runner_test.exe, process"),
              std::string("Nothing was run")})
        {
            EXPECT_NE(run->output.find(text), std::string::npos) << text;
            EXPECT_NE(report.find(text), std::string::npos) << text;
        }
    }

    const UniqueWindow monitor = OpenWindow(L"TForm2", L"Form2", true);
    ASSERT_TRUE(monitor);
    const std::optional<RunnerRun> anyway =
        RunRunner(scratch.path, {L"--run-anyway", L"report.txt"}, scratch.path, RunnerBound(1));
    ASSERT_TRUE(anyway) << "RunTests.exe did not end";
    const std::string report = ReadBytes(scratch.path / L"report.txt");
    EXPECT_EQ(anyway->exitCode, 0u) << anyway->output;
    EXPECT_NE(report.find("Run anyway beside these windows"), std::string::npos) << report;
    EXPECT_TRUE(EndsWithSummary(report, 1, 1)) << report;
}

// Started from inside a zip, Explorer unpacks the runner alone into a temporary folder: no test
// program beside it. It says to unpack the zip first, and runs nothing.
TEST(Runner, AloneInAFolderSaysToUnpackTheWholeZip)
{
    const Scratch scratch(L"alone");
    PlaceRunner(scratch.path, {});
    const std::optional<RunnerRun> run =
        RunRunner(scratch.path, {L"report.txt"}, scratch.path, RunnerBound(0));
    ASSERT_TRUE(run) << "RunTests.exe did not end";
    EXPECT_EQ(run->exitCode, kNotRun);
    EXPECT_NE(run->output.find("Unpack the whole zip into a folder first"), std::string::npos)
        << run->output;
    EXPECT_NE(ReadBytes(scratch.path / L"report.txt").find("Nothing was run"), std::string::npos);
}

// Double-clicked, RunTests.exe or run-tests.cmd gets a console made for it alone, which closes as
// it ends: it says so and waits for a key. Started from a prompt or a script, whose console it
// shares, it never waits. Each is started with a console of its own here, as Explorer starts it,
// a refused argument making the run short; RunnerProbe.exe --console plays the user at that
// console.
TEST(Runner, WaitsForAKeyOnlyInAConsoleMadeForItAlone)
{
    const Scratch scratch(L"console");
    PlaceRunner(scratch.path, {L"passes_test"});
    fs::copy_file(PathBesideExe(L"run-tests.cmd"), scratch.path / L"run-tests.cmd");
    const std::wstring runner = L"\"" + (scratch.path / L"RunTests.exe").wstring() + L"\"",
                       script = L"\"" + (scratch.path / L"run-tests.cmd").wstring() + L"\"";
    // run-tests.cmd knows that it was double-clicked from cmd's own command line, %cmdcmdline%;
    // the cmd of Wine 8.0 and 10.0 has none, and there it cannot tell.
    ConsoleProcess probe(CommandLine{L"cmd.exe /d /c echo [%cmdcmdline%]"});
    ASSERT_TRUE(probe.Exit(kMachineWaitMs)) << "cmd did not end";
    const bool knowsItsLine = probe.Output().find("/c echo") != std::string::npos;
    std::printf("[ NOTE     ] the cmd of %s %s\n", SystemName().c_str(),
                knowsItsLine ? "gives its command line" : "gives no command line");
    if (!knowsItsLine)
    {
        EXPECT_TRUE(WineMajor() == 8 || WineMajor() == 10)
            << "only the cmd of Wine 8.0 and 10.0 is known to give no command line";
    }
    struct Case
    {
        const char *how;
        std::wstring commandLine;
        bool waits;
    };
    const Case cases[] = {
        {"RunTests.exe double-clicked", runner + L" --no-such-option", true},
        // CreateProcessW runs a batch file in cmd, as Explorer does.
        {"run-tests.cmd double-clicked", script + L" --no-such-option", knowsItsLine},
        {"run-tests.cmd typed at a prompt",
         L"cmd.exe /d /k \"" + script + L" --no-such-option & exit\"", false},
        {"RunTests.exe started by a script", L"cmd.exe /d /c \"" + runner + L" --no-such-option\"",
         false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.how);
        ConsoleProcess started(CommandLine{c.commandLine}, scratch.path.wstring(),
                               CREATE_NEW_CONSOLE);
        if (!c.waits)
        {
            const std::optional<DWORD> code = started.Exit(kMachineWaitMs);
            ASSERT_TRUE(code) << "it waits: " << started.Output();
            EXPECT_NE(started.Output().find("Usage: run-tests.cmd"), std::string::npos)
                << started.Output();
            continue;
        }
        // It asks whose its console is first thing, before it prints: the user joins it only then,
        // as joining makes it shared.
        ASSERT_TRUE(WaitFor([&] { return !started.Output().empty(); })) << "it printed nothing";
        ConsoleProcess user(
            PathBesideExe(L"RunnerProbe.exe"),
            {L"--console", std::to_wstring(started.Id()), L"Press a key to close this window."}, {},
            DETACHED_PROCESS);
        const std::optional<DWORD> pressed = user.Exit(2 * kMachineWaitMs);
        ASSERT_TRUE(pressed) << "the user at the console did not end";
        SCOPED_TRACE("the user at the console saw:\n" + user.Output() + "\nit printed:\n" +
                     started.Output());
        ASSERT_EQ(*pressed, 0u);
        const std::optional<DWORD> code = started.Exit(kMachineWaitMs);
        ASSERT_TRUE(code) << "it did not end after the key";
        EXPECT_EQ(*code, kNotRun);
    }
    std::printf("[ NOTE     ] consoles of %s\n", SystemName().c_str());
}

} // namespace

// RunTests.exe, the test archive's runner: runs every test program beside it, one after the other,
// each in a job object with a time limit, and writes one report for the user to send, whatever
// happens: what each program printed as it printed it (its beginning and its end, where it printed
// much), whether it passed, and the display as PimbrelReport.exe sees it. Its exit code is 0 when
// every program passed, otherwise how many failed; kNotRun when it ran nothing (see Usage).
#include "report/FileNames.h"
#include "runner/Checks.h"
#include "runner/Report.h"
#include "runner/RunInJob.h"
#include "runner/Text.h"
#include "win32/Paths.h"

#include "SendTo.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr int kNotRun = 100;
// Set by run-tests.cmd when cmd was started for it alone, as a double-click starts it.
constexpr wchar_t kScriptConsole[] = L"PIMBREL_SCRIPT_CONSOLE";
constexpr ULONGLONG kDefaultLimitS = 600; // ten minutes: a whole program on a slow machine
// A day: more than any test program needs, and far from where milliseconds could wrap.
constexpr ULONGLONG kMaxLimitS = 86400;
// PimbrelReport.exe takes one look; a minute is plenty on any machine.
constexpr ULONGLONG kDisplayLimitMs = 60000;

constexpr wchar_t kUsage[] =
    L"Usage: run-tests.cmd [--time-limit SECONDS] [--run-anyway] [REPORT.txt]\r\n"
    L"Runs every test program of this folder and writes one report, Pimbrel-test-report.txt in\r\n"
    L"the current folder unless named. Each program is ended, with whatever it started, after\r\n"
    L"SECONDS, digits alone, 1 to 86400 (default 600). --run-anyway runs even beside an open\r\n"
    L"Pimbrel or CAD window.\r\n"
    L"Exit code: 0 all passed, otherwise how many failed; 100 nothing was run.\r\n";

struct Options
{
    ULONGLONG limitS = kDefaultLimitS;
    bool anyway = false;
    std::wstring report;
    bool valid = true;
};

// SECONDS as typed: digits alone (wcstoull would take a sign, spaces and wrap around), 1 to
// kMaxLimitS; 0 where it is not.
ULONGLONG ParseSeconds(std::wstring_view text)
{
    ULONGLONG seconds = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
            return 0;
        seconds = seconds * 10 + (c - L'0');
        if (seconds > kMaxLimitS)
            return 0;
    }
    return seconds;
}

Options Parse(int argc, wchar_t **argv)
{
    Options options;
    for (int i = 1; i < argc && options.valid; ++i)
    {
        const std::wstring arg = argv[i];
        if (arg == L"--time-limit" && i + 1 < argc)
        {
            options.limitS = ParseSeconds(argv[++i]);
            options.valid = options.limitS > 0;
        }
        else if (arg == L"--run-anyway")
            options.anyway = true;
        else if (!arg.starts_with(L"-") && !arg.starts_with(L"/") && options.report.empty())
            options.report = arg;
        else
            options.valid = false;
    }
    return options;
}

std::wstring Now()
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::wstring Seconds(ULONGLONG ms)
{
    return std::to_wstring(ms / 1000) + L"." + std::to_wstring(ms % 1000 / 100) + L" s";
}

// "1 process", "2 processes".
std::wstring Processes(DWORD n)
{
    return std::to_wstring(n) + (n == 1 ? L" process" : L" processes");
}

// Says a line to the user and writes it into the report.
void Tell(Report &report, const std::wstring &text)
{
    Print(text + L"\r\n");
    report.Line(text);
}

// "exit code 3"; a status in hex, and where it is the system's loader's, what it means: a program
// that cannot be loaded ends with one of these before it runs a line of its own.
std::wstring ExitCodeText(DWORD code)
{
    if (code < 0xC0000000)
        return L"exit code " + std::to_wstring(code);
    struct Status
    {
        DWORD code;
        const wchar_t *meaning;
    };
    static constexpr Status kLoaderStatuses[] = {
        {0xC0000135, L"a DLL it needs was not found"},
        {0xC0000139, L"an entry point it needs was not found in a DLL"},
        {0xC000007B, L"it or a DLL it needs is not a valid program for this Windows (bad image)"},
        {0xC0000142, L"a DLL it needs failed to start"},
    };
    wchar_t hex[16];
    std::swprintf(hex, std::size(hex), L"0x%08lX", code);
    std::wstring text = L"exit code " + std::wstring(hex);
    for (const Status &status : kLoaderStatuses)
        if (status.code == code)
            text += L", the system could not load it: " + std::wstring(status.meaning);
    return text;
}

// The display as PimbrelReport.exe reports it, taken with no CAD program running, into the report,
// and how it ended.
void AddDisplay(const std::wstring &folder, Report &report)
{
    report.Line(L"");
    report.Line(L"===== the display: PimbrelReport.exe =====");
    // A file of this run's own, made empty here, so that a file of an earlier or a parallel run
    // can never be taken for this machine's display.
    const std::wstring temp = TempFolder();
    wchar_t made[MAX_PATH + 1]{};
    if (temp.empty() || !GetTempFileNameW(temp.c_str(), L"PTD", 0, made))
    {
        report.Line(L"No file for the display could be made in the temporary folder: " +
                    ErrorText(GetLastError()));
        return;
    }
    const std::wstring display = made;
    const ProgramRun run = RunInJob(folder + L"PimbrelReport.exe", L"\"" + display + L"\"", folder,
                                    kDisplayLimitMs, report);
    std::string text;
    {
        const UniqueFileHandle file(CreateFileW(display.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
        char buffer[4096];
        DWORD n = 0;
        while (file && ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
            text.append(buffer, n);
    }
    DeleteFileW(display.c_str());
    DeleteFileW(StripPicturePath(display).c_str());
    if (run.startError)
        report.Line(L"PimbrelReport.exe could not be started: " + ErrorText(run.startError));
    else if (run.timedOut)
        report.Line(L"PimbrelReport.exe was still running after " + Seconds(kDisplayLimitMs) +
                    L": ended");
    else if (run.exitCode != 0)
        report.Line(L"PimbrelReport.exe ended with " + ExitCodeText(run.exitCode));
    if (text.empty() && !run.startError)
        report.Line(L"It wrote no display.");
    report.Write(text);
}

int Run(int argc, wchar_t **argv)
{
    // Inherited by every program it starts: one that cannot load (a DLL or an entry point
    // missing) or that crashes outside a job then ends at once with its status, where the system
    // would show a box that nobody answers and hold the program until the time limit.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const Options options = Parse(argc, argv);
    if (!options.valid)
    {
        Print(kUsage);
        return kNotRun;
    }
    const std::wstring folder = ProgramFolder();
    Report report(options.report, folder);
    if (!report.Note().empty())
        Print(report.Note() + L"\r\n");
    if (!report.IsOpen())
    {
        Print(L"Name a file in a folder you may write to, as in\r\n"
              L"  run-tests.cmd \"%USERPROFILE%\\Desktop\\Pimbrel-test-report.txt\"\r\n");
        return kNotRun;
    }
    Print(L"Writing the report to \"" + report.Path() + L"\"\r\n");
    report.Line(L"Pimbrel tests, started " + Now());
    if (!report.Note().empty())
        report.Line(report.Note());
    report.Line(L"Test programs in \"" + folder + L"\", each ended after " +
                std::to_wstring(options.limitS) + L" s");

    const std::vector<std::wstring> programs = TestPrograms(folder);
    if (programs.empty())
    {
        Tell(report, L"No test programs (*_test.exe) lie beside RunTests.exe in \"" + folder +
                         L"\": it was started from inside the zip, or the zip was unpacked only "
                         L"in part. Unpack the whole zip into a folder first (in Explorer: "
                         L"right-click it, Extract All...), then run run-tests.cmd there. "
                         L"Nothing was run.");
        return kNotRun;
    }
    const std::vector<std::wstring> inTheWay = WindowsInTheWay();
    if (!inTheWay.empty())
    {
        Tell(report, options.anyway ? L"Run anyway beside these windows, which the tests may "
                                      L"meet and take for their own:"
                                    : L"These windows are open, and the tests would meet them "
                                      L"and take them for their own:");
        for (const std::wstring &window : inTheWay)
            Tell(report, L"  " + window);
        if (!options.anyway)
        {
            Tell(report, L"Close them and run again, or run with --run-anyway. Nothing was run.");
            return kNotRun;
        }
    }

    AddDisplay(folder, report);
    int passed = 0;
    for (const std::wstring &program : programs)
    {
        const std::wstring name = program.substr(0, program.size() - 4);
        Print(name + L" ...\r\n");
        report.Line(L"");
        report.Line(L"===== " + name + L", started " + Now() + L" =====");
        const ProgramRun run =
            RunInJob(folder + program, L"", folder, options.limitS * 1000, report);
        std::wstring verdict;
        if (run.startError)
            verdict = L"FAILED, could not be started: " + ErrorText(run.startError);
        else if (run.timedOut)
            verdict =
                L"FAILED, still running at the time limit of " + std::to_wstring(options.limitS) +
                L" s: ended" +
                (run.noJobError ? L""
                                : L", with the " + Processes(run.leftRunning) + L" it started") +
                L"; its output up to then is above";
        else if (run.exitCode != 0)
            verdict = L"FAILED, " + ExitCodeText(run.exitCode) + L", after " + Seconds(run.ms);
        else
        {
            verdict = L"passed, after " + Seconds(run.ms);
            ++passed;
        }
        if (!run.timedOut && run.leftRunning > 0)
            verdict += L"; it left " + Processes(run.leftRunning) + L" running, ended with it";
        if (run.noJobError && !run.startError)
            verdict += L"; run without a job of its own (" + ErrorText(run.noJobError) +
                       L"), so nothing it started was followed or ended";
        report.Line(L"===== " + name + L": " + verdict + L", ended " + Now() + L" =====");
        Print(name + L" " + verdict + L"\r\n");
    }

    const int total = static_cast<int>(programs.size());
    const std::wstring summary =
        std::to_wstring(passed) + L" of " + std::to_wstring(total) + L" test programs passed";
    report.Line(L"");
    report.Line(summary);
    Print(summary + L". Please send \"" + report.Path() + L"\" " + kSendTo + L".\r\n");
    return total - passed;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // run-tests.cmd, double-clicked, says so: its cmd shares the console made for the two of
    // them. The programs it runs must not take that for their own.
    wchar_t script[2]{};
    const bool byScript = GetEnvironmentVariableW(kScriptConsole, script, 2) == 1;
    SetEnvironmentVariableW(kScriptConsole, nullptr);
    const bool ownConsole = ConsoleOfItsOwn(byScript ? 2 : 1);
    const int code = Run(argc, argv);
    if (ownConsole)
        WaitForAKey();
    return code;
}

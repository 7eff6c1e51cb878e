// PimbrelReport: what the running monitor saw, written down for a user to send. It asks the
// running monitor for the records of its last looks and writes the last one that ended before
// this program started, so that its own console window, wherever it opens, cannot change what it
// reports on; with no monitor running it makes one look of its own with the monitor's code. Then
// it adds what a record cannot hold (the system, the display, the CAD program's windows), read a
// moment later. Of other programs' windows it writes the class, the process and a top-level
// window's title, never a control's text. Its arguments and exit codes: kHelp below.
#include "app/LookRecord.h"
#include "app/Strip.h"
#include "report/Clock.h"
#include "report/Format.h"
#include "report/LookStory.h"
#include "report/MomentLater.h"
#include "report/Place.h"
#include "report/ReportText.h"
#include "report/Source.h"
#include "report/WindowText.h"
#include "win32/Console.h"
#include "win32/ExceptionText.h"
#include "win32/Paths.h"
#include "win32/UniqueHandle.h"

#include "SendTo.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using pimbrel::LookRecord;

// The report; returns the look it wrote.
std::optional<LookRecord> Examine(Report &out)
{
    const std::int64_t startedAt = StartedAt();
    out.Line(L"Pimbrel report. Please send it " + std::wstring(kSendTo) +
             L", with the strip picture where its last lines name one.");
    out.Line(L"It holds: the Windows version and the display's layout; the record of one look of "
             L"the monitor: the windows it found (by class, process and, for the CAD program's "
             L"own windows, the start of their text; for other programs' windows a top-level "
             L"window's title), the points and places it used, the length of the text at the "
             L"command line's corner with its first characters where that window is the CAD "
             L"program's, the bytes it examined and its step times; the CAD program's windows "
             L"read a moment later; and, when the look copied the " +
             Format(L"%d x %d", kStripWidth, kStripHeight) +
             L" pixel strip of the uncovered command line, that strip as the picture beside it. "
             L"It holds no text of any other program's controls.");
    SYSTEMTIME now{};
    GetSystemTime(&now);
    out.Line(Format(L"Taken %04u-%02u-%02u %02u:%02u:%02u UTC.", now.wYear, now.wMonth, now.wDay,
                    now.wHour, now.wMinute, now.wSecond));
    Source source = LookOfTheRunningMonitor(startedAt);
    if (!source.look)
        source = LookOfOurOwn(source.said, out);
    out.Line(source.said);
    if (!source.look)
        return std::nullopt;
    const LookRecord &r = *source.look;
    const HWND ofCad = r.input ? r.input : r.command ? r.command : r.main;
    const DWORD cadProcess = ofCad ? ProcessIdOf(ofCad) : 0;
    WriteLook(out, r, cadProcess);
    WriteMomentLater(out, r, cadProcess);
    return source.look;
}

// Where the report and the picture go: the name given, or beside this program with the time.
std::wstring DefaultReportPath()
{
    SYSTEMTIME t{};
    GetSystemTime(&t);
    return ProgramFolder() + Format(L"PimbrelReport-%04u%02u%02u-%02u%02u%02uZ.txt", t.wYear,
                                    t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

constexpr wchar_t kUsage[] = L"Usage: PimbrelReport [REPORT.txt]   (PimbrelReport /? for help)\n";

constexpr wchar_t kHelp[] =
    L"PimbrelReport writes down what the running Pimbrel monitor saw at its last look, for you to\n"
    L"send when it does not show what you expect: that look step by step with its verdict and\n"
    L"reason, the Windows version, the display and the CAD program's windows, and a picture of\n"
    L"the command line's strip where the look copied it. With no monitor running it makes one\n"
    L"look of its own.\n"
    L"\n"
    L"Usage: PimbrelReport [REPORT.txt]\n"
    L"\n"
    L"  REPORT.txt      the report's file; the picture goes beside it as REPORT-strip.bmp.\n"
    L"                  Without it: PimbrelReport-<date>-<time>Z.txt beside this program.\n"
    L"                  A file that holds something is never written over: the report then\n"
    L"                  goes to REPORT-2.txt (or the next free number), and says so. Where the\n"
    L"                  file cannot be written (no such folder, no right to write there) the\n"
    L"                  report goes beside this program, else to the temporary folder, and says\n"
    L"                  so. A name beginning with - or / is taken for an option: write\n"
    L"                  .\\-name.txt for such a file.\n"
    L"  /?, -h, --help  print this, and write nothing.\n"
    L"\n"
    L"Exit codes:\n"
    L"  0  the report written under the name asked for (or the default one)\n"
    L"  1  no report written: no place took it, or the program failed\n"
    L"  2  a wrong argument: nothing written\n"
    L"  3  the report written, but under another name or in another place, as printed\n";

constexpr int kWritten = 0, kNotWritten = 1, kWrongArgument = 2, kWrittenElsewhere = 3;

bool IsHelp(std::wstring_view arg)
{
    return arg == L"/?" || arg == L"-h" || arg == L"--help";
}

// The argument that is no report's name, with why; empty where all are good.
std::wstring WrongArgument(int argc, wchar_t **argv)
{
    if (argc > 2)
        return L"one argument too many: " + Quoted(argv[2]);
    if (argc == 2 && !*argv[1])
        return L"an empty name";
    if (argc == 2 && (*argv[1] == L'-' || *argv[1] == L'/'))
        return L"no such option: " + Quoted(argv[1]);
    return {};
}

int Run(int argc, wchar_t **argv)
{
    if (argc == 2 && IsHelp(argv[1]))
    {
        Print(kHelp);
        return kWritten;
    }
    if (const std::wstring wrong = WrongArgument(argc, argv); !wrong.empty())
    {
        Print(L"PimbrelReport: " + wrong + L"\n" + kUsage, STD_ERROR_HANDLE);
        return kWrongArgument;
    }
    try
    {
        // Every place named in full, as the user may look for it.
        const std::wstring fallback = DefaultReportPath();
        std::vector<std::wstring> places = {argc == 2 ? FullPath(argv[1]) : fallback};
        if (places[0] != fallback)
            places.push_back(fallback);
        if (const std::wstring temp = TempFolder(); !temp.empty())
            places.push_back(temp + fallback.substr(fallback.find_last_of(L'\\') + 1));
        Report report;
        const std::optional<LookRecord> look = Examine(report);
        // The strip only where the look copied it over the uncovered command line.
        const bool copied = look && pimbrel::StripShown(*look);
        const Placed placed = WriteReport(report, places, copied ? &*look : nullptr);
        for (const std::wstring &note : placed.notes)
            Print(note + L"\n", placed.report.empty() ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        if (placed.report.empty())
            return kNotWritten;
        Print(L"Report: " + placed.report + L"\n");
        Print(L"Strip picture: " + (placed.picture.empty() ? L"none" : placed.picture) + L"\n");
        Print(SendLine(!placed.picture.empty()) + L"\n");
        return placed.report == places[0] ? kWritten : kWrittenElsewhere;
    }
    catch (const std::exception &e)
    {
        Print(L"PimbrelReport: " + ExceptionText(e) + L"\n", STD_ERROR_HANDLE);
        return kNotWritten;
    }
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // A double-clicked report keeps its console open until its lines are read; asked first, as
    // anyone who joins the console later shares it. Output sent to a pipe or a file (a script,
    // the test runner) is read there, never on the console.
    DWORD mode = 0;
    const bool waits = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && ConsoleOfItsOwn();
    const int code = Run(argc, argv);
    if (waits)
        WaitForAKey();
    return code;
}

// PimbrelReport: what the running monitor saw, written down for a user to send. It asks the
// running monitor for the records of its last looks and writes the last one that ended before
// this program started, so that its own console window, wherever it opens, cannot change what it
// reports on; with no monitor running it makes one look of its own with the monitor's code. Then
// it adds what a record cannot hold (the system, the display, the CAD program's windows), read a
// moment later. Of other programs' windows it writes the class, the process and a top-level
// window's title, never a control's text. Usage: PimbrelReport [REPORT.txt]; without a name the
// report and the strip's picture are written beside this program with the time in their names.
#include "app/LookRecord.h"
#include "app/Strip.h"
#include "report/Clock.h"
#include "report/FileNames.h"
#include "report/Files.h"
#include "report/Format.h"
#include "report/LookStory.h"
#include "report/MomentLater.h"
#include "report/ReportText.h"
#include "report/Source.h"
#include "report/WindowText.h"
#include "win32/Console.h"
#include "win32/ExceptionText.h"
#include "win32/Paths.h"
#include "win32/UniqueHandle.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>

namespace
{

using pimbrel::LookRecord;

// The report; returns the look it wrote.
std::optional<LookRecord> Examine(Report &out)
{
    const std::int64_t startedAt = StartedAt();
    out.Line(L"Pimbrel report");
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

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc > 2)
    {
        Print(L"Usage: PimbrelReport [REPORT.txt]\n", STD_ERROR_HANDLE);
        return 2;
    }
    try
    {
        const std::wstring reportPath = argc == 2 ? argv[1] : DefaultReportPath();
        Report report;
        const std::optional<LookRecord> look = Examine(report);
        const std::wstring picturePath = StripPicturePath(reportPath);
        // The strip only where the look copied it over the uncovered command line.
        const bool pictured =
            look && look->copy == CopyResult::Copied && WriteBmp(picturePath, *look);
        report.Line(L"Strip picture: " + (pictured ? picturePath : L"none"));
        const std::string text = Utf8(report.Text());
        if (!WriteFileBytes(reportPath, text.data(), text.size()))
        {
            const DWORD error = GetLastError();
            if (pictured) // a picture without its report says nothing
                DeleteFileW(FileCallPath(FullPath(picturePath)).c_str());
            Print(L"Cannot write the report to " + reportPath + Format(L" (error %lu)\n", error),
                  STD_ERROR_HANDLE);
            return 1;
        }
        Print(L"Report: " + reportPath + L"\n");
        Print(L"Strip picture: " + (pictured ? picturePath : L"none") + L"\n");
        return 0;
    }
    catch (const std::exception &e)
    {
        Print(L"PimbrelReport: " + ExceptionText(e) + L"\n", STD_ERROR_HANDLE);
        return 1;
    }
}

// PimbrelReport: one look of the monitor beside the CAD program, written down for a user to send.
// The verdict comes from the monitor's own window class ticked once in this process (hidden, its
// timer stopped); the details and the reason are read again with the same host functions, in the
// tick's order, a moment after it. Nothing is read that the monitor does not read, and the only
// messages sent to other programs are the two text messages of GetWindowString, which every tick
// sends too: the window classes, titles and texts are the only content of other programs in the
// report. Usage: PimbrelReport [REPORT.txt]; without a name the report and the strip's picture
// are written beside this program with the time in their names.
#include "app/PimbrelUnit.h"
#include "app/Strip.h"
#include "host/Monitors.h"
#include "host/WindowPixels.h"
#include "host/ZelkCtrl2015.h"
#include "win32/DpiAwareness.h"
#include "win32/UniqueHandle.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// How many of the command window's children, and of the main window's descendants when no
// command window is found, the report lists: the monitor only ever looks at the first two.
constexpr int kChildrenListed = 8;
constexpr int kDescendantsListed = 40;

template <typename... Args> std::wstring Format(const wchar_t *format, Args... args)
{
    wchar_t buffer[512];
    std::swprintf(buffer, std::size(buffer), format, args...);
    return buffer;
}

std::wstring Quoted(std::wstring_view text)
{
    return L"\"" + std::wstring(text) + L"\"";
}

std::wstring Hex(BYTE b)
{
    return Format(L"0x%02X", b);
}

std::wstring RectText(const RECT &r)
{
    return Format(L"(%ld, %ld)-(%ld, %ld), %ld x %ld", r.left, r.top, r.right, r.bottom,
                  r.right - r.left, r.bottom - r.top);
}

std::wstring PointText(POINT p)
{
    return Format(L"(%ld, %ld)", p.x, p.y);
}

std::wstring HandleText(HWND h)
{
    return Format(L"0x%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
}

// Read as the monitor's searches read them: 256 units, a count of 255. GetWindowTextW reads the
// caption the window system keeps for another program's window and sends it no message.
std::wstring ClassOf(HWND h)
{
    wchar_t name[256]{};
    GetClassNameW(h, name, 255);
    return name;
}

std::wstring TitleOf(HWND h)
{
    wchar_t title[256]{};
    GetWindowTextW(h, title, 255);
    return title;
}

std::wstring ProcessOf(HWND h)
{
    DWORD id = 0;
    GetWindowThreadProcessId(h, &id);
    std::wstring text = Format(L"process %lu", id);
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    wchar_t path[MAX_PATH]{};
    DWORD size = MAX_PATH;
    if (process && QueryFullProcessImageNameW(process.get(), 0, path, &size))
    {
        const std::wstring_view p(path, size);
        text += L" (" + std::wstring(p.substr(p.find_last_of(L"\\/") + 1)) + L")";
    }
    return text;
}

std::wstring WindowText(HWND h)
{
    if (!h)
        return L"no window";
    return L"window " + HandleText(h) + L", class " + Quoted(ClassOf(h)) + L", text " +
           Quoted(TitleOf(h)) + L", " + ProcessOf(h);
}

const wchar_t *YesNo(bool b)
{
    return b ? L"yes" : L"no";
}

const wchar_t *AwarenessName(DPI_AWARENESS a)
{
    switch (a)
    {
    case DPI_AWARENESS_UNAWARE:
        return L"no DPI awareness";
    case DPI_AWARENESS_SYSTEM_AWARE:
        return L"system DPI aware";
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return L"per-monitor DPI aware";
    default:
        return L"unknown (the window is gone)";
    }
}

std::wstring WindowsVersion()
{
    // GetVersionExW answers what the program's manifest claims; RtlGetVersion answers the truth.
    using RtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    using WineGetVersion = const char *(CDECL *)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    std::wstring text = L"unknown";
    if (get && get(&v) == 0)
        text = Format(L"%lu.%lu build %lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    if (v.szCSDVersion[0])
        text += L" " + std::wstring(v.szCSDVersion);
    const auto wine = reinterpret_cast<WineGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine)
    {
        const std::string w = wine();
        text += L", under Wine " + std::wstring(w.begin(), w.end());
    }
    return text;
}

// A screen's DPI from shcore (Windows 8.1 on), looked up at run time as the DPI calls are. From
// the system folder only: Windows 7 has no shcore.dll there, and a DLL loaded by its name alone
// would then come from this program's folder, a Downloads folder for example.
std::wstring MonitorDpi(HMONITOR monitor)
{
    using GetDpiForMonitor = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    const UniqueHandle<HMODULE, FreeLibrary> shcore(
        LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    const auto get = shcore ? reinterpret_cast<GetDpiForMonitor>(reinterpret_cast<void *>(
                                  GetProcAddress(shcore.get(), "GetDpiForMonitor")))
                            : nullptr;
    UINT x = 0, y = 0;
    const bool known = get && SUCCEEDED(get(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y));
    return known ? Format(L"%u dpi (%u %%)", x, x * 100 / USER_DEFAULT_SCREEN_DPI)
                 : L"dpi unknown (no GetDpiForMonitor)";
}

// The pixels the verdict was decided from: the tick's preview.
struct Strip
{
    std::shared_ptr<const TDib> dib;

    const BYTE *ScanLine(int i) const
    {
        return dib->bits + static_cast<size_t>(i) * dib->Stride();
    }
};

bool WriteFileBytes(const std::wstring &path, const void *data, size_t size)
{
    const UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

// A .bmp of the strip, top row first as the DIB holds it (a negative height says so).
bool WriteBmp(const std::wstring &path, const TDib &dib)
{
    const BITMAPINFO info = dib.Info();
    const size_t pixels = static_cast<size_t>(dib.Stride()) * dib.height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels);
    std::string bytes(reinterpret_cast<const char *>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char *>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(reinterpret_cast<const char *>(dib.bits), pixels);
    return WriteFileBytes(path, bytes.data(), bytes.size());
}

class Report
{
  public:
    void Line(const std::wstring &text = L"")
    {
        text_ += text + L"\r\n";
    }
    void Section(const wchar_t *title)
    {
        Line();
        Line(title);
    }
    const std::wstring &Text() const
    {
        return text_;
    }

  private:
    std::wstring text_;
};

// The monitor's status line as the report names it.
std::wstring VerdictName(const std::wstring &status)
{
    return status.empty() ? L"(empty: no verdict)" : status;
}

// One look, written down. Returns the strip's pixels when there are any.
std::optional<Strip> Examine(Report &out)
{
    out.Line(L"Pimbrel report");
    out.Line(L"It holds the Windows version, the display's layout and what the monitor reads to "
             L"decide one look: the classes, titles, texts, places and processes of the windows "
             L"it looks at, and the 100 x 20 pixel strip of the command line it examines (the "
             L"picture beside it). No other content of any program is in it.");
    SYSTEMTIME now{};
    GetSystemTime(&now);
    out.Line(Format(L"Taken %04u-%02u-%02u %02u:%02u:%02u UTC.", now.wYear, now.wMonth, now.wDay,
                    now.wHour, now.wMinute, now.wSecond));

    // The look itself, by the monitor's own code; its handles start from zero as the program's do.
    TForm2 form;
    form.Timer1.SetEnabled(false);
    // Scripts find the running monitor by its class and caption (FindWindowW finds hidden windows
    // too): this hidden one, which never answers, must not pass for it.
    SetWindowTextW(form.Handle(), L"PimbrelReport");
    std::wstring raised;
    try
    {
        form.Timer1Timer(&form);
    }
    catch (const std::exception &e)
    {
        raised = std::wstring(e.what(), e.what() + std::strlen(e.what()));
    }
    const std::wstring status = form.Edit1.Text();
    const std::wstring corner = form.Edit2.Text();
    std::optional<Strip> strip;
    if (form.Image1.Picture())
        strip = Strip{form.Image1.Picture()};

    out.Section(L"System");
    out.Line(L"Windows " + WindowsVersion());

    out.Section(L"Display (physical pixels)");
    {
        const PerMonitorDpiScope physicalPixels;
        for (const RECT &m : MonitorRects())
        {
            const HMONITOR monitor = MonitorFromRect(&m, MONITOR_DEFAULTTONULL);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(monitor, &info);
            out.Line(L"monitor " + RectText(m) +
                     ((info.dwFlags & MONITORINFOF_PRIMARY) ? L", primary, " : L", ") +
                     MonitorDpi(monitor));
        }
    }
    {
        const ThreadDpiScope systemAware(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
        const UniqueScreenDc screen(GetDC(nullptr));
        out.Line(Format(L"system DPI %d", screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0));
    }
    {
        const std::optional<SIZE> mode = PrimaryDisplayMode();
        out.Line(Format(L"primary screen %d x %d as this program sees it",
                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) +
                 (mode ? Format(L", display mode %ld x %ld", mode->cx, mode->cy)
                       : std::wstring(L", display mode unknown")));
    }

    out.Section(L"Step 1: the CAD main window (top-level, class \"Qt5QWindowIcon\", title "
                L"beginning \"DraftSight - [\" or \"ARES Commander 2015 - [\")");
    const HWND main = GetZelkMainWinHandle();
    std::vector<HWND> ofClass;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, kCadMainClass.data(), nullptr));)
        ofClass.push_back(h);
    for (const HWND h : ofClass)
        out.Line((h == main ? L"matched: " : L"not matched: ") + WindowText(h));
    if (ofClass.empty())
        out.Line(L"no top-level window of class \"Qt5QWindowIcon\"");
    std::wstring noInput;
    if (!main)
        noInput = ofClass.empty() ? L"step 1 found no CAD main window: no top-level window of "
                                    L"class \"Qt5QWindowIcon\" (is the CAD program running?)"
                                  : L"step 1 found no CAD main window: the windows of class "
                                    L"\"Qt5QWindowIcon\" have other titles (listed in step 1)";

    out.Section(L"Step 2: the command window (text \"CFxCommandWindowWindow\") and its children");
    const HWND command = GetZelkCommandWinHandle();
    const HWND input = ZelkInputWinHandle;
    if (!main)
        out.Line(L"with no main window the search looks at the top-level windows");
    if (command)
    {
        out.Line(L"found: " + WindowText(command));
        int n = 0;
        for (HWND c = GetWindow(command, GW_CHILD); c && n < kChildrenListed;
             c = GetWindow(c, GW_HWNDNEXT), ++n)
        {
            RECT r{};
            GetWindowRect(c, &r);
            const wchar_t *role = c == ZelkOutputWinHandle ? L" (output window)"
                                  : c == input             ? L" (input window)"
                                                           : L"";
            out.Line(Format(L"child %d%ls: ", n + 1, role) + L"class " + Quoted(ClassOf(c)) +
                     L", text " + Quoted(TitleOf(c)) + L", rect " + RectText(r) + L", enabled " +
                     YesNo(IsWindowEnabled(c)) + L", visible " + YesNo(IsWindowVisible(c)));
        }
        if (n == 0)
            out.Line(L"the command window has no children");
        if (!input && noInput.empty())
            noInput = L"step 2 found the command window but no input window (it needs a second "
                      L"child)";
    }
    else
    {
        out.Line(L"not found");
        if (main)
        {
            out.Line(Format(L"the main window's first %d descendants:", kDescendantsListed));
            struct Seen
            {
                Report &out;
                int left = kDescendantsListed;
            } seen{out};
            EnumChildWindows(
                main,
                [](HWND h, LPARAM data) noexcept -> BOOL {
                    auto &s = *reinterpret_cast<Seen *>(data);
                    try
                    {
                        s.out.Line(L"  class " + Quoted(ClassOf(h)) + L", text " +
                                   Quoted(TitleOf(h)));
                    }
                    catch (...)
                    {
                        return FALSE; // no exception may cross the callback
                    }
                    return --s.left > 0;
                },
                reinterpret_cast<LPARAM>(&seen));
            if (noInput.empty())
                noInput = L"step 2 found no window with the text \"CFxCommandWindowWindow\" in "
                          L"the CAD main window (its descendants are listed in step 2)";
        }
        else if (noInput.empty())
            noInput = L"step 2 found no command window";
    }

    // The first thing on the tick's road that decides the look, and the status line it leads to.
    std::wstring reason, decided;
    const auto decide = [&](const wchar_t *statusLine, const std::wstring &why) {
        if (!reason.empty())
            return;
        decided = statusLine;
        reason = why;
    };
    if (!input)
        decide(L"", noInput);

    out.Section(L"Step 3: the input window");
    std::optional<WindowPixels> own;
    RECT r{};
    if (input)
    {
        out.Line(WindowText(input));
        const bool enabled = IsWindowEnabled(input);
        const bool hung = IsHungAppWindow(GetAncestor(input, GA_ROOT));
        out.Line(L"enabled " + std::wstring(YesNo(enabled)) +
                 L", its program called hung by the system " + YesNo(hung));
        if (!enabled)
            decide(L"", L"the input window is disabled: the CAD program takes no command now");
        else if (hung)
            decide(L"BUSY", L"the CAD program is not responding (the system calls it hung)");

        const DpiCalls dpi = DpiCalls::Get();
        own.emplace(input);
        if (dpi.Supported())
        {
            const DPI_AWARENESS_CONTEXT context = dpi.windowContext(input);
            out.Line(L"the CAD window's DPI awareness: " +
                     std::wstring(AwarenessName(context ? dpi.awarenessOf(context)
                                                        : DPI_AWARENESS_INVALID)) +
                     L"; drawn stretched by the system: " + YesNo(own->Stretched()));
            RECT mine{}, physical{};
            {
                const ThreadDpiScope ownCoordinates(context);
                GetWindowRect(input, &mine);
            }
            {
                const PerMonitorDpiScope physicalPixels;
                GetWindowRect(input, &physical);
            }
            out.Line(L"rect in the CAD program's own coordinates " + RectText(mine));
            out.Line(L"rect in physical pixels " + RectText(physical));
        }
        else
            out.Line(L"no DPI calls on this Windows (before Windows 10 1607): coordinates as the "
                     L"system gives them");
    }
    else
        out.Line(L"none: " + noInput);

    if (input && reason.empty())
    {
        const ThreadDpiScope ownCoordinates(own->Context());
        if (!own->Measured() || ownCoordinates.Failed())
            decide(L"", L"the input window could not be measured in its own DPI awareness");
        else if (!DpiCalls::Get().Supported() && CoordinatesScaled(PrimaryDisplayMode()))
            decide(L"", L"this Windows has no DPI calls and gives this program coordinates "
                        L"scaled from the screen's physical pixels (see the display): the strip "
                        L"cannot be placed");
        GetWindowRect(input, &r);
        out.Line(L"rect as the probe takes it " + RectText(r));

        out.Section(L"Probe points");
        const POINT first{r.left, r.top}, second{r.left + kSecondProbeX, r.bottom - 1};
        const HWND h = WindowFromPoint(first);
        const HWND h2 = WindowFromPoint(second);
        out.Line(L"first " + PointText(first) + L": " + WindowText(h) +
                 (h == input ? L" (the input window)" : L""));
        out.Line(L"second " + PointText(second) + L": " + WindowText(h2) +
                 (h2 == input ? L" (the input window)" : L""));
        LARGE_INTEGER frequency{}, start{}, end{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        const std::optional<std::wstring> cornerText = GetWindowString(h);
        QueryPerformanceCounter(&end);
        const double ms = 1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart;
        out.Line(L"corner text " +
                 (cornerText
                      ? Quoted(*cornerText)
                      : L"none: no answer within " + std::to_wstring(kAnswerTimeoutMs) + L" ms") +
                 Format(L", answered in %.1f ms", ms));
        if (h != input)
            decide(L"", L"covered at the first probe point " + PointText(first) + L" by " +
                            WindowText(h));
        else if (h2 != input)
            decide(L"", L"covered at the second probe point " + PointText(second) + L" by " +
                            WindowText(h2));

        out.Section(L"Strip");
        const RECT place{r.left + kStripLeft, r.bottom - kStripRise,
                         r.left + kStripLeft + kStripWidth, r.bottom - kStripRise + kStripHeight};
        const POINT topLeft = own->Physical({place.left, place.top});
        const POINT bottomRight = own->Physical({place.right - 1, place.bottom - 1});
        const RECT physical{topLeft.x, topLeft.y, bottomRight.x + 1, bottomRight.y + 1};
        bool onMonitors = false;
        {
            const PerMonitorDpiScope physicalPixels;
            onMonitors = WhollyOnMonitors(physical, MonitorRects());
        }
        out.Line(L"place " + RectText(place) + L", in physical pixels " + RectText(physical) +
                 L", wholly on the monitors " + YesNo(onMonitors));
        // No copy of its own where the look made none: over a covered command line it would hold
        // another window's pixels, which the report promises not to carry.
        if (!strip)
        {
            out.Line(L"pixels: none, the look made no copy");
            decide(L"", onMonitors ? L"the look made no copy of the strip"
                                   : L"the strip " + RectText(physical) +
                                         L" does not lie wholly on the monitors");
        }
        else
        {
            out.Line(L"pixels: the look's own copy");
            // The same test the look decides by; the line it gave up on is the last it asked for.
            int lastLine = 0;
            const bool uniform = ExaminedBytesUniform(
                [&](int i) {
                    lastLine = i;
                    return strip->ScanLine(i);
                },
                kStripWidth, kStripHeight);
            const BYTE co = strip->ScanLine(0)[0];
            out.Line(L"reference byte (byte 0 of line 0) " + Hex(co) +
                     L"; examined: bytes 0 to 99 of lines 1 to 19 (the left third of each line)");
            std::wstring differs;
            if (uniform)
                out.Line(L"every examined byte equals the reference byte");
            else
            {
                const BYTE *line = strip->ScanLine(lastLine);
                const int j = static_cast<int>(
                    std::find_if(line, line + kStripWidth, [co](BYTE b) { return b != co; }) -
                    line);
                differs = Format(L"byte %d of line %d differs: ", j, lastLine) + Hex(line[j]) +
                          L" against the reference byte " + Hex(co);
                out.Line(L"first differing byte: " + differs);
            }
            if (!cornerText)
                decide(L"BUSY", L"the input window did not answer its text within " +
                                    std::to_wstring(kAnswerTimeoutMs) +
                                    L" ms: its program is busy");
            if (uniform)
                decide(L"READY", L"every examined byte equals the reference byte " + Hex(co));
            else
                decide(L"BUSY", L"left third of the strip not one value: " + differs);
        }
    }

    out.Section(L"Verdict");
    out.Line(L"status line: " + VerdictName(status));
    out.Line(L"corner-text line: " + Quoted(corner));
    out.Line(L"preview shown: " + std::wstring(YesNo(form.Image1.Picture() != nullptr)));
    if (!raised.empty())
        out.Line(L"the look raised an error: " + raised);
    out.Line(L"Reason: " + (reason.empty() ? L"not found by the report" : reason));
    if (!reason.empty() && decided != status)
        out.Line(L"Note: the details, read a moment after the look, lead to " +
                 VerdictName(decided) +
                 L": what the screen showed changed in between; run the report again.");
    return strip;
}

// Where the report and the picture go: the name given, or beside this program with the time.
std::wstring DefaultReportPath()
{
    wchar_t exe[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe, n);
    dir.erase(dir.find_last_of(L"\\/") + 1);
    SYSTEMTIME t{};
    GetSystemTime(&t);
    return dir + Format(L"PimbrelReport-%04u%02u%02u-%02u%02u%02uZ.txt", t.wYear, t.wMonth, t.wDay,
                        t.wHour, t.wMinute, t.wSecond);
}

std::wstring PicturePath(const std::wstring &reportPath)
{
    const size_t dot = reportPath.find_last_of(L'.');
    const size_t slash = reportPath.find_last_of(L"\\/");
    const bool hasExtension =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    return (hasExtension ? reportPath.substr(0, dot) : reportPath) + L"-strip.bmp";
}

// To the console as text, elsewhere (a pipe, a file) as UTF-8.
void Print(FILE *stream, const std::wstring &text)
{
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(handle, &mode))
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    else
    {
        const std::string utf8 = Utf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        std::fflush(stream);
    }
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc > 2)
    {
        Print(stderr, L"Usage: PimbrelReport [REPORT.txt]\n");
        return 2;
    }
    try
    {
        const std::wstring reportPath = argc == 2 ? argv[1] : DefaultReportPath();
        Report report;
        const std::optional<Strip> strip = Examine(report);
        const std::wstring picturePath = PicturePath(reportPath);
        const bool pictured = strip && WriteBmp(picturePath, *strip->dib);
        report.Line(L"Strip picture: " + (pictured ? picturePath : L"none"));
        const std::string text = Utf8(report.Text());
        if (!WriteFileBytes(reportPath, text.data(), text.size()))
        {
            Print(stderr, L"Cannot write the report to " + reportPath +
                              Format(L" (error %lu)\n", GetLastError()));
            return 1;
        }
        Print(stdout, L"Report: " + reportPath + L"\n");
        Print(stdout, L"Strip picture: " + (pictured ? picturePath : L"none") + L"\n");
        return 0;
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "PimbrelReport: %s\n", e.what());
        return 1;
    }
}

// PimbrelReport: what the running monitor saw, written down for a user to send. It asks the
// running monitor for the records of its last looks and writes the last one that ended before
// this program started, so that its own console window, wherever it opens, cannot change what it
// reports on; with no monitor running it makes one look of its own with the monitor's code. Then
// it adds what a record cannot hold (the system, the display, the CAD program's windows), read a
// moment later. Of other programs' windows it writes the class, the process and a top-level
// window's title, never a control's text. Usage: PimbrelReport [REPORT.txt]; without a name the
// report and the strip's picture are written beside this program with the time in their names.
#include "app/LookRecord.h"
#include "app/PimbrelUnit.h"
#include "app/RecentLooks.h"
#include "app/Strip.h"
#include "scripting/FreshReady.h"
#include "host/Monitors.h"
#include "host/ZelkCtrl2015.h"
#include "win32/Console.h"
#include "win32/DpiAwareness.h"
#include "win32/Paths.h"
#include "win32/UniqueHandle.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using pimbrel::LookRecord;
using pimbrel::Reason;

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

// An error's message, ASCII as this program's and the standard library's are.
std::wstring MessageOf(const std::exception &e)
{
    return std::wstring(e.what(), e.what() + std::strlen(e.what()));
}

// Read as the monitor's searches read them: 256 units, a count of 255 (a class name has at most
// 256 characters).
std::wstring ClassOf(HWND h)
{
    wchar_t name[256]{};
    GetClassNameW(h, name, 255);
    return name;
}

// The whole caption, however long: a buffer it fills to the last unit may have cut it. For another
// program's window GetWindowTextW reads the caption the window system keeps, sending no message.
std::wstring TitleOf(HWND h)
{
    std::wstring title(256, L'\0');
    for (;;)
    {
        const int n = GetWindowTextW(h, title.data(), static_cast<int>(title.size()));
        if (n < static_cast<int>(title.size()) - 1 || title.size() >= 65536)
        {
            title.resize(std::max(n, 0));
            return title;
        }
        title.resize(title.size() * 4);
    }
}

// A text of the CAD program's as the report gives it: its length and first characters.
std::wstring TextStart(std::wstring_view text)
{
    std::wstring start(text.substr(0, pimbrel::kCornerKept));
    return Format(L"%zu characters", text.size()) +
           (text.empty() ? L"" : L", beginning " + Quoted(start));
}

DWORD ProcessIdOf(HWND h)
{
    DWORD id = 0;
    GetWindowThreadProcessId(h, &id);
    return id;
}

std::wstring ProcessText(DWORD id)
{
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

// A window in words. Of the CAD program's own windows their caption's start; of another
// program's only a top-level window's title: a control's text there may be a user's document.
std::wstring WindowText(HWND h, DWORD cadProcess)
{
    if (!h)
        return L"no window";
    if (!IsWindow(h))
        return L"window " + HandleText(h) + L" (gone since)";
    const DWORD process = ProcessIdOf(h);
    std::wstring text = L"window " + HandleText(h) + L", class " + Quoted(ClassOf(h));
    const HWND top = GetAncestor(h, GA_ROOT);
    if (process == cadProcess)
        text += L", text of " + TextStart(TitleOf(h));
    else if (top == h)
        text += L", title " + Quoted(TitleOf(h));
    else
        text += L", in the top-level window titled " + Quoted(TitleOf(top));
    return text + L", " + ProcessText(process);
}

const wchar_t *YesNo(bool b)
{
    return b ? L"yes" : L"no";
}

const wchar_t *AwarenessName(std::int32_t a)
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

const wchar_t *CopyText(CopyResult copy)
{
    switch (copy)
    {
    case CopyResult::NotTried:
        return L"not tried";
    case CopyResult::Copied:
        return L"copied";
    case CopyResult::NoPhysicalPixels:
        return L"none: this thread could not be given physical pixels";
    case CopyResult::OffMonitors:
        return L"none: the strip does not lie wholly on the monitors";
    case CopyResult::NoDisplayDc:
        return L"none: no device context of the screen";
    case CopyResult::Failed:
        return L"none: the copy from the screen failed";
    }
    return L"unknown";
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

bool WriteFileBytes(const std::wstring &path, const void *data, size_t size)
{
    const UniqueFileHandle file(CreateFileW(FileCallPath(FullPath(path)).c_str(), GENERIC_WRITE, 0,
                                            nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

// A .bmp of the look's strip, top row first as the record holds it (a negative height says so).
bool WriteBmp(const std::wstring &path, const LookRecord &look)
{
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = kStripWidth;
    info.biHeight = -kStripHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + sizeof look.pixels);
    std::string bytes(reinterpret_cast<const char *>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char *>(&info), sizeof info);
    bytes.append(reinterpret_cast<const char *>(look.pixels), sizeof look.pixels);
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

// Milliseconds between two counter readings.
double Ms(std::int64_t from, std::int64_t to)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to - from) / static_cast<double>(frequency.QuadPart);
}

// When this program started, on the records' clock: a look that ended later may have seen this
// program's own console window over the command line.
std::int64_t StartedAt()
{
    using PreciseTime = void(WINAPI *)(FILETIME *);
    const auto precise = reinterpret_cast<PreciseTime>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME now{}, created{}, exited{}, kernel{}, user{};
    const std::int64_t counter = pimbrel::Counter();
    (precise ? precise : GetSystemTimeAsFileTime)(&now);
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return counter;
    const auto units = [](FILETIME f) {
        return static_cast<std::int64_t>(static_cast<ULONGLONG>(f.dwHighDateTime) << 32 |
                                         f.dwLowDateTime);
    };
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return counter - (units(now) - units(created)) * frequency.QuadPart / 10'000'000;
}

// The look's reason in the closed list's words, with what the record knows of it.
std::wstring ReasonText(const LookRecord &r, DWORD cadProcess)
{
    std::wstring why;
    switch (r.reason)
    {
    case Reason::NoCadWindow:
        why = L"no top-level window of class \"Qt5QWindowIcon\" whose title begins \"DraftSight - "
              L"[\" or \"ARES Commander 2015 - [\" (is the CAD program running?)";
        break;
    case Reason::NoCommandWindow:
        why = L"no window with the text \"CFxCommandWindowWindow\" in the CAD main window";
        break;
    case Reason::NoInputWindow:
        why = L"the command window has no second child";
        break;
    case Reason::Disabled:
        why = L"the input window is disabled: the CAD program takes no command now";
        break;
    case Reason::Hung:
        why = L"the CAD program is not responding (the system calls it hung)";
        break;
    case Reason::NotMeasurable:
        why = L"the input window could not be measured in its own DPI awareness";
        break;
    case Reason::CoordinatesScaled:
        why = L"this Windows has no DPI calls and gives this program coordinates scaled from the "
              L"screen's physical pixels: the strip cannot be placed";
        break;
    case Reason::CoveredFirst:
        why =
            PointText({r.rect.left, r.rect.top}) + L" lies on " + WindowText(r.atFirst, cadProcess);
        break;
    case Reason::CoveredSecond:
        why = PointText({r.rect.left + kSecondProbeX, r.rect.bottom - 1}) + L" lies on " +
              WindowText(r.atSecond, cadProcess);
        break;
    case Reason::StripOffMonitors:
        why = L"the strip " + RectText(r.stripPhysical) + L" does not lie wholly on the monitors";
        break;
    case Reason::NoCopy:
        why = CopyText(r.copy);
        break;
    case Reason::NoAnswer:
        why = L"the input window did not answer its text within " +
              std::to_wstring(kAnswerTimeoutMs) + L" ms: its program is busy";
        break;
    case Reason::Uniform:
        why = L"every examined byte equals the reference byte " + Hex(r.reference);
        break;
    case Reason::Differs:
        why = Format(L"byte %d of line %d differs: ", r.differsByte, r.differsLine) +
              Hex(r.differsValue) + L" against the reference byte " + Hex(r.reference);
        break;
    }
    return std::wstring(pimbrel::ReasonName(r.reason)) + L": " + why;
}

const wchar_t *StatusText(pimbrel::Verdict verdict)
{
    switch (verdict)
    {
    case pimbrel::Verdict::Ready:
        return L"READY";
    case pimbrel::Verdict::Busy:
    case pimbrel::Verdict::BusyNoAnswer:
        return L"BUSY";
    default:
        return L"(empty: no verdict)";
    }
}

// The verdict as a script reads it from the monitor, which tells the two BUSYs apart.
std::wstring ScriptVerdict(pimbrel::Verdict verdict)
{
    switch (verdict)
    {
    case pimbrel::Verdict::None:
        return L"0, none";
    case pimbrel::Verdict::Ready:
        return L"1, READY";
    case pimbrel::Verdict::Busy:
        return L"2, BUSY read on the screen";
    case pimbrel::Verdict::BusyNoAnswer:
        return L"3, BUSY: the CAD program did not answer";
    }
    return std::to_wstring(static_cast<unsigned>(verdict));
}

// The corner-text line as the look left it, in the report's words.
std::wstring CornerText(const LookRecord &r)
{
    if (r.reason == Reason::Hung)
        return L"\"(Not Responding)\": the CAD program was not asked";
    if (!r.ended[pimbrel::kCornerText])
        return L"empty: the look did not get to the probe points";
    if (!r.answered)
        return L"\"(Not Responding)\": no answer within " + std::to_wstring(kAnswerTimeoutMs) +
               L" ms";
    if (!r.cornerIsCad)
        return Format(L"%lu characters of a window of another program (not written here)",
                      static_cast<unsigned long>(r.cornerLength));
    const std::wstring_view kept(r.corner); // the first kCornerKept characters at most
    return Format(L"%lu characters", static_cast<unsigned long>(r.cornerLength)) +
           (kept.empty() ? L"" : L", beginning " + Quoted(kept));
}

// One look's record in words: what the user saw and why, then its road step by step.
void WriteLook(Report &out, const LookRecord &r, DWORD cadProcess)
{
    out.Section(L"Verdict");
    out.Line(L"status line: " + std::wstring(StatusText(r.verdict)));
    out.Line(std::wstring(L"verdict for scripts (") + pimbrel::kLastLookMessage + L"): " +
             ScriptVerdict(r.verdict));
    out.Line(L"Reason: " + ReasonText(r, cadProcess));
    out.Line(L"corner-text line: " + CornerText(r));
    out.Line(L"preview shown: " + std::wstring(YesNo(r.copy == CopyResult::Copied)));

    out.Section(L"Step 1: the CAD main window (top-level, class \"Qt5QWindowIcon\", title "
                L"beginning \"DraftSight - [\" or \"ARES Commander 2015 - [\")");
    out.Line(L"main window: " + WindowText(r.main, cadProcess));
    out.Section(L"Step 2: the command window (text \"CFxCommandWindowWindow\") and the input "
                L"window (its second child)");
    if (!r.main)
        out.Line(L"with no main window the search looks at the top-level windows");
    out.Line(L"command window: " + WindowText(r.command, cadProcess));
    out.Line(L"input window: " + WindowText(r.input, cadProcess));

    out.Section(L"Step 3: the input window");
    if (!r.ended[pimbrel::kChecks] || !r.input)
        out.Line(L"not reached");
    else
    {
        out.Line(r.enabled ? L"enabled yes, its program called hung by the system " +
                                 std::wstring(YesNo(r.hung))
                           : L"enabled no");
        if (r.enabled && !r.hung)
        {
            if (r.dpiCalls)
                out.Line(L"the CAD window's DPI awareness: " +
                         std::wstring(AwarenessName(r.awareness)) +
                         L"; drawn stretched by the system: " + YesNo(r.stretched) +
                         L"; measured in it: " + YesNo(r.measured));
            else
                out.Line(L"no DPI calls on this Windows (before Windows 10 1607): coordinates as "
                         L"the system gives them");
        }
    }
    if (r.ended[pimbrel::kCornerText])
    {
        out.Line(L"rect as the probe takes it " + RectText(r.rect));
        out.Section(L"Probe points");
        const POINT first{r.rect.left, r.rect.top};
        const POINT second{r.rect.left + kSecondProbeX, r.rect.bottom - 1};
        out.Line(L"first " + PointText(first) + L": " + WindowText(r.atFirst, cadProcess) +
                 (r.atFirst == r.input ? L" (the input window)" : L""));
        out.Line(L"second " + PointText(second) + L": " + WindowText(r.atSecond, cadProcess) +
                 (r.atSecond == r.input ? L" (the input window)" : L""));
        out.Line(L"corner text: " + CornerText(r) +
                 Format(L"; asked in %.1f ms",
                        Ms(r.ended[pimbrel::kChecks], r.ended[pimbrel::kCornerText])));
    }
    if (r.copy != CopyResult::NotTried)
    {
        out.Section(L"Strip");
        out.Line(L"place " + RectText(r.strip) + L", in physical pixels " +
                 RectText(r.stripPhysical) + L", wholly on the monitors " +
                 (r.copy == CopyResult::OffMonitors        ? L"no"
                  : r.copy == CopyResult::NoPhysicalPixels ? L"not known"
                                                           : L"yes"));
        out.Line(L"copy: " + std::wstring(CopyText(r.copy)));
        if (r.copy == CopyResult::Copied)
        {
            out.Line(L"reference byte (byte 0 of line 0) " + Hex(r.reference) +
                     L"; examined: bytes 0 to 99 of lines 1 to 19 (the left third of each line)");
            out.Line(r.differsLine < 0 ? L"every examined byte equals the reference byte"
                                       : Format(L"first differing byte: byte %d of line %d, ",
                                                r.differsByte, r.differsLine) +
                                             Hex(r.differsValue));
        }
    }

    out.Section(L"Step times (ms)");
    static const wchar_t *const kSteps[pimbrel::kStepCount] = {
        L"window searches", L"enabled, hung, DPI, rect, points",
        L"corner text",     L"capture",
        L"byte test",       L"controls"};
    std::wstring times;
    for (int s = 0; s < pimbrel::kStepCount; ++s)
        if (r.ended[s])
            times += (times.empty() ? L"" : L"; ") + std::wstring(kSteps[s]) +
                     Format(L" %.2f", Ms(0, pimbrel::Spent(r, s)));
    out.Line(times + Format(L"; the whole look %.2f", Ms(r.began, r.ended[pimbrel::kShow])));
}

// What no record holds, read now: the system, the display and the CAD program's windows.
void WriteMomentLater(Report &out, const LookRecord &r, DWORD cadProcess)
{
    out.Section(L"Read a moment after the look, not part of it");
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

    out.Section(L"Top-level windows of class \"Qt5QWindowIcon\"");
    bool any = false;
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, kCadMainClass.data(), nullptr));)
    {
        out.Line((h == r.main ? L"the look's main window: " : L"not the look's: ") +
                 WindowText(h, cadProcess));
        any = true;
    }
    if (!any)
        out.Line(L"none");

    if (IsWindow(r.command))
    {
        out.Section(L"The command window's children");
        int n = 0;
        for (HWND c = GetWindow(r.command, GW_CHILD); c && n < kChildrenListed;
             c = GetWindow(c, GW_HWNDNEXT), ++n)
        {
            RECT place{};
            GetWindowRect(c, &place);
            const wchar_t *role = c == r.input ? L" (the look's input window)" : L"";
            out.Line(Format(L"child %d%ls: ", n + 1, role) + WindowText(c, cadProcess) +
                     L", rect " + RectText(place) + L", enabled " + YesNo(IsWindowEnabled(c)) +
                     L", visible " + YesNo(IsWindowVisible(c)));
        }
        if (n == 0)
            out.Line(L"none");
    }
    else if (IsWindow(r.main))
    {
        out.Section(L"No command window: the main window's first descendants");
        struct Seen
        {
            Report &out;
            DWORD cadProcess;
            int left = kDescendantsListed;
        } seen{out, cadProcess};
        EnumChildWindows(
            r.main,
            [](HWND h, LPARAM data) noexcept -> BOOL {
                auto &s = *reinterpret_cast<Seen *>(data);
                try
                {
                    s.out.Line(L"  " + WindowText(h, s.cadProcess));
                }
                catch (...)
                {
                    return FALSE; // no exception may cross the callback
                }
                return --s.left > 0;
            },
            reinterpret_cast<LPARAM>(&seen));
    }
}

// Where the look comes from: the running monitor's record, or a look of this program's own.
struct Source
{
    std::optional<LookRecord> look;
    std::wstring said; // how it was had, for the report's top
};

Source LookOfTheRunningMonitor(std::int64_t startedAt)
{
    const pimbrel::FoundMonitor found = pimbrel::FindMonitor();
    const HWND monitor = found.window;
    if (!monitor)
        return {std::nullopt, found.zeroSeen
                                  ? L"No monitor answers: a window of its class and caption runs "
                                    L"but does not know its message (an older Pimbrel, one that "
                                    L"has just started, or another program's window)"
                                  : L"No monitor is running"};
    const std::wstring which =
        L"window " + HandleText(monitor) + L", " + ProcessText(ProcessIdOf(monitor));
    const pimbrel::RecentLooks answer = pimbrel::AskRecentLooks(monitor);
    const std::wstring from = L"The running monitor (" + which + L") ";
    using Outcome = pimbrel::RecentLooks::Outcome;
    switch (answer.outcome)
    {
    case Outcome::Records:
        break;
    case Outcome::NoAnswer:
        return {std::nullopt, from + L"did not answer within 2 s"};
    case Outcome::Refused:
        return {std::nullopt, from + L"runs at a higher integrity level than this report (as "
                                     L"administrator, say): Windows keeps the question from it"};
    case Outcome::NotSent:
        return {std::nullopt, from + L"answered but sent no records: a Pimbrel older than this "
                                     L"report, or a window of that name that is not Pimbrel's"};
    case Outcome::OtherVersion:
        return {std::nullopt,
                from + Format(L"is of another version: its records are of version "
                              L"%lu, this report reads version %lu",
                              static_cast<unsigned long>(answer.version),
                              static_cast<unsigned long>(pimbrel::kLookRecordVersion))};
    case Outcome::Malformed:
        return {std::nullopt, from + L"sent records that no Pimbrel of this version writes (" +
                                  answer.field + L")"};
    }
    const std::vector<LookRecord> &records = answer.records;
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        if (r->ended[pimbrel::kShow] < startedAt)
            return {*r, Format(L"The look is the running monitor's own record of its look %lu, "
                               L"which ended %.0f ms before this report started (the monitor: ",
                               static_cast<unsigned long>(r->number),
                               Ms(r->ended[pimbrel::kShow], startedAt)) +
                            which + L")."};
    return {std::nullopt, L"The running monitor (" + which +
                              L") had finished no look before this report started"};
}

// One look with the monitor's own code, in a hidden monitor window of this process.
Source LookOfOurOwn(const std::wstring &why, Report &out)
{
    // Scripts find the running monitor by its class and caption, hidden windows too: this one's
    // caption is another from the start.
    TForm2 form(L"PimbrelReport");
    form.Timer1.SetEnabled(false);
    try
    {
        form.Timer1Timer(&form);
    }
    catch (const std::exception &e)
    {
        out.Line(L"The report's own look raised an error: " + MessageOf(e));
        return {std::nullopt, why + L": the report made a look of its own, which failed."};
    }
    return {form.RecentLooks().back(),
            why + L": the look is one the report made of its own, with the monitor's code."};
}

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
             L"read a moment later; and, when the look copied the 100 x 20 pixel strip of the "
             L"uncovered command line, that strip as the picture beside it. It holds no text of "
             L"any other program's controls.");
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
        Print(L"PimbrelReport: " + MessageOf(e) + L"\n", STD_ERROR_HANDLE);
        return 1;
    }
}

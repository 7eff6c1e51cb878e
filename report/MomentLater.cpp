// What the report reads after the look: Windows, the monitors and the CAD program's windows now.
#include "report/MomentLater.h"

#include "host/Monitors.h"
#include "host/ZelkCtrl2015.h"
#include "report/Format.h"
#include "report/SystemText.h"
#include "report/WindowText.h"
#include "win32/DpiAwareness.h"
#include "win32/UniqueHandle.h"

#include <optional>

namespace
{

// How many of the command window's children, and of the main window's descendants when no
// command window is found, the report lists: the monitor only ever looks at the first two.
constexpr int kChildrenListed = 8;
// Larger than the limit for children, because the enumeration it bounds goes through descendants
// at every depth.
constexpr int kDescendantsListed = 40;

} // namespace

using pimbrel::LookRecord;

// Uses the record only for its window handles, to mark the look's windows among those found now;
// everything else is asked of Windows anew and may differ from what the look saw.
void WriteMomentLater(Report &out, const LookRecord &r, DWORD cadProcess)
{
    // A heading without lines of its own, which applies to all the sections after it.
    out.Section(L"Read a moment after the look, not part of it");
    out.Section(L"System");
    out.Line(L"Windows " + WindowsVersion());

    out.Section(L"Display (physical pixels)");
    {
        // Holds until the block ends, so that the rects, the search by rect and the monitor's
        // details all use the same physical coordinates.
        const PerMonitorDpiScope physicalPixels;
        for (const RECT &m : MonitorRects())
        {
            // Gives null if the monitor has gone since the list was made; info then keeps its
            // zeros and the line does not say primary.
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
        // A block of its own, so that this awareness ends before the next reading.
        const ThreadDpiScope systemAware(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
        const UniqueScreenDc screen(GetDC(nullptr));
        out.Line(Format(L"system DPI %d", screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0));
    }
    {
        // The two sizes differ where Windows scales this program's coordinates: a 1920 x 1080 mode
        // at 150% can appear as 1280 x 720.
        const std::optional<SIZE> mode = PrimaryDisplayMode();
        out.Line(Format(L"primary screen %d x %d as this program sees it",
                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) +
                 (mode ? Format(L", display mode %ld x %ld", mode->cx, mode->cy)
                       : std::wstring(L", display mode unknown")));
    }

    out.Section(L"Top-level windows of class " + Quoted(kCadMainClass));
    bool any = false;
    // Each search goes on behind the window found last; null starts it at the top, and a null
    // result ends the loop.
    for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, kCadMainClass.data(), nullptr));)
    {
        out.Line((h == r.main ? L"the look's main window: " : L"not the look's: ") +
                 WindowText(h, cadProcess));
        any = true;
    }
    if (!any)
        out.Line(L"none");

    // Time has passed since the look, so the handles are tested again. If neither window exists
    // any more, nothing further is written.
    if (IsWindow(r.command))
    {
        out.Section(L"The command window's children");
        int n = 0;
        // The number printed is n + 1, so the input window, the second child, normally appears as
        // child 2.
        for (HWND c = GetWindow(r.command, GW_CHILD); c && n < kChildrenListed;
             c = GetWindow(c, GW_HWNDNEXT), ++n)
        {
            // Stays all zeros if the child closes before it can be measured.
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
        // The callback can capture nothing if it is to convert to a plain function pointer, so
        // what it needs travels through LPARAM. EnumChildWindows returns only when the walk is
        // over, so this local outlives each use.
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
                // Counts down after writing: the fortieth line brings left to 0, and the FALSE
                // that results ends the walk.
                return --s.left > 0;
            },
            reinterpret_cast<LPARAM>(&seen));
    }
}

// Everything the monitor knows about the CAD application it watches: where its main window,
// command window, output window and input window are, a window's text read by message, and a
// copy of a rectangle of the screen. Talks to the CAD application only through the window system.
#pragma once

#include "scripting/LastLookMessage.h"
#include "widgets/Graphics.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Found by the searches below; zero until found. The main and command handles keep the last
// window found, the output and input handles are recomputed from the command handle.
extern HWND ZelkMainWinHandle;
extern HWND ZelkCommandWinHandle;
extern HWND ZelkInputWinHandle;
extern HWND ZelkOutputWinHandle;

// How the searches know the CAD program's windows: its main window by class and title prefix, its
// command window by its text.
inline constexpr std::wstring_view kCadMainClass = L"Qt5QWindowIcon";
inline constexpr std::wstring_view kCadTitlePrefixes[] = {L"DraftSight - [",
                                                          L"ARES Commander 2015 - ["};
inline constexpr std::wstring_view kCommandWindowText = L"CFxCommandWindowWindow";

// Class names and titles are read into 256 units with a count of 255, as the CAD program's
// windows have always been matched: at most 254 characters, what precedes the first NUL.
using NameBuffer = wchar_t[256];
inline constexpr int kNameCount = 255;

// A window's class name read so into name, empty when it cannot be read. It allocates nothing,
// so an enumeration callback may call it.
inline std::wstring_view ClassNameOf(HWND h, NameBuffer &name) noexcept
{
    name[0] = L'\0';
    GetClassNameW(h, name, kNameCount);
    return name;
}

// Whether h is the CAD program's main window: of class kCadMainClass, its title beginning with
// one of kCadTitlePrefixes. Both read as above; allocates nothing.
inline bool IsCadMainWindow(HWND h) noexcept
{
    NameBuffer name;
    if (ClassNameOf(h, name) != kCadMainClass)
        return false;
    NameBuffer title{};
    if (GetWindowTextW(h, title, kNameCount) == 0)
        return false;
    const std::wstring_view t(title);
    return std::ranges::any_of(kCadTitlePrefixes,
                               [t](std::wstring_view p) { return t.starts_with(p); });
}

// How long one reading of a window's text may wait for the other program's answer: the bound
// the monitor promises scripts, which therefore lives with what they include.
using pimbrel::kAnswerTimeoutMs;
// Longest text read from another window, whatever length it claims.
constexpr int kMaxWindowTextLength = 4096;

// Sends one message of a text reading to another program's window and waits for its answer until
// deadline (a GetTickCount64 time), so that the messages of one reading share one bound. False
// when the deadline has passed, the window did not answer in time, or its program is known hung.
bool SendBefore(ULONGLONG deadline, HWND h, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD_PTR &result);

// What became of a screen copy.
enum class CopyResult : std::uint8_t
{
    NotTried,
    Copied,
    NoPhysicalPixels, // the thread could not be made per-monitor DPI aware
    OffMonitors,      // the rectangle does not lie wholly on the monitors
    NoDisplayDc,      // the screen's device context could not be had
    Failed,           // the copy itself failed
};

// Copies the W x H screen rectangle at (Lf, Tp), in physical pixels, into bmp, sized to W x H;
// the thread is per-monitor DPI aware for the copy and the monitors' rectangles. Anything but
// Copied leaves pixels that show nothing.
CopyResult CaptureToBmp(int Lf, int Tp, int W, int H, TBitmap &bmp);

// The text window h reports by message; empty when it has none or is gone, nullopt when it gave
// no answer within kAnswerTimeoutMs (too busy to answer, or known by the system to be hung).
std::optional<std::wstring> GetWindowString(HWND h);

HWND GetZelkCommandWinHandle();
HWND GetZelkMainWinHandle();

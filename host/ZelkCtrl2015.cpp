// Finds the CAD program's windows by class, title, text and child order, reads window text by
// message with a bounded wait, and copies the screen.
#include "host/ZelkCtrl2015.h"
#include "host/Monitors.h"
#include "win32/DpiAwareness.h"

#include <algorithm>
#include <string_view>
#include <vector>

HWND ZelkMainWinHandle = nullptr;
HWND ZelkCommandWinHandle = nullptr;
HWND ZelkInputWinHandle = nullptr;
HWND ZelkOutputWinHandle = nullptr;

namespace
{

BOOL CALLBACK EnumWindowProcMainWin(HWND h, LPARAM) noexcept
{
    if (!IsCadMainWindow(h))
        return TRUE;
    ZelkMainWinHandle = h;
    return FALSE;
}

BOOL CALLBACK EnumCWinProc_CommandWinHandle(HWND h, LPARAM) noexcept
{
    NameBuffer text{};
    if (GetWindowTextW(h, text, kNameCount) != 0 && text == kCommandWindowText)
    {
        ZelkCommandWinHandle = h;
        return FALSE;
    }
    return TRUE;
}

} // namespace

CopyResult CaptureToBmp(int Lf, int Tp, int W, int H, TBitmap &bmp)
{
    static_assert(CAPTUREBLT == 0x40000000); // include layered windows in the copy
    bmp.SetWidth(W);
    bmp.SetHeight(H);
    // The monitors' rectangles in the physical pixels the copy reads, whatever the caller's
    // awareness: on a scaled display a thread of another awareness would get them scaled.
    const PerMonitorDpiScope physicalPixels;
    if (physicalPixels.Failed())
        return CopyResult::NoPhysicalPixels;
    // Off the monitors there is nothing to copy: Wine 8.0 then copies nothing while reporting
    // success, and a gap between monitors of different sizes reads black, either of which would
    // pass for a uniform strip.
    if (!WhollyOnMonitors({Lf, Tp, Lf + W, Tp + H}, MonitorRects()))
        return CopyResult::OffMonitors;
    // The DC of the entire screen speaks screen coordinates whatever monitor lies left of or
    // above the primary, as Windows documents for both. Under Wine 8.0 and 10.0 a display DC from
    // CreateDCW(L"DISPLAY") counts from the virtual screen's top-left instead, so there a second
    // monitor at negative coordinates shifted every copy, black on the primary.
    const UniqueScreenDc screen(GetDC(nullptr));
    if (!screen)
        return CopyResult::NoDisplayDc;
    return BitBlt(bmp.CanvasHandle(), 0, 0, W, H, screen.get(), Lf, Tp, SRCCOPY | CAPTUREBLT)
               ? CopyResult::Copied
               : CopyResult::Failed;
}

bool SendBefore(ULONGLONG deadline, HWND h, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD_PTR &result)
{
    // SMTO_NORMAL keeps our own window answering sent messages while we wait; ABORTIFHUNG
    // gives up at once on a program the system already knows to be hung.
    constexpr UINT flags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
    const ULONGLONG now = GetTickCount64();
    return now < deadline && SendMessageTimeoutW(h, message, wParam, lParam, flags,
                                                 static_cast<UINT>(deadline - now), &result);
}

std::optional<std::wstring> GetWindowString(HWND h)
{
    // Both messages share one bound: the second waits only for what the first left of it.
    const ULONGLONG deadline = GetTickCount64() + kAnswerTimeoutMs;
    const auto send = [&](UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR &result) {
        return SendBefore(deadline, h, message, wParam, lParam, result);
    };
    const auto noAnswer = [h] {
        return IsWindow(h) ? std::nullopt : std::optional<std::wstring>(L"");
    };
    DWORD_PTR length = 0;
    if (!send(WM_GETTEXTLENGTH, 0, 0, length))
        return noAnswer();
    // The length is only a hint: programs answer it wrongly, too small or absurdly large.
    const auto hint = static_cast<LRESULT>(length);
    if (hint <= 0)
        return L"";
    const int capacity = static_cast<int>(std::min<LRESULT>(hint, kMaxWindowTextLength)) + 1;
    // One unit more than we offer, so that the text is terminated whatever the window writes.
    std::vector<wchar_t> buffer(static_cast<size_t>(capacity) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!send(WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer.data()), copied))
        return noAnswer();
    // Trust the count the text message returns, and no more than what precedes a NUL.
    const std::wstring_view text(buffer.data());
    return std::wstring(text.substr(0, std::min<size_t>(copied, capacity - 1)));
}

HWND GetZelkCommandWinHandle()
{
    // Windows documents a null parent as enumerating the top-level windows (EnumWindows);
    // Wine 8.0 enumerates nothing for it, so ask for the top-level windows directly.
    if (ZelkMainWinHandle)
        EnumChildWindows(ZelkMainWinHandle, EnumCWinProc_CommandWinHandle, 0);
    else
        EnumWindows(EnumCWinProc_CommandWinHandle, 0);
    const HWND r = ZelkCommandWinHandle;
    if (r)
    {
        ZelkOutputWinHandle = GetWindow(r, GW_CHILD);
        ZelkInputWinHandle = GetWindow(ZelkOutputWinHandle, GW_HWNDNEXT);
    }
    return r;
}

HWND GetZelkMainWinHandle()
{
    EnumWindows(EnumWindowProcMainWin, 0);
    return ZelkMainWinHandle;
}

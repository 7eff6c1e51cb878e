// The timer component over SetTimer on a message-only window.
#include "widgets/Timer.h"
#include "win32/LastError.h"
#include "win32/ScopeExit.h"

namespace
{
constexpr wchar_t kClassName[] = L"TTimerWindow";
constexpr UINT_PTR kTimerId = 1;
} // namespace

TTimer::TTimer(UINT interval, bool enabled) : interval_(interval), enabled_(enabled)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc<TTimer>;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc); // already registered for a second timer
    hwnd_.reset(
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this));
    if (!hwnd_)
        ThrowLastError("Cannot create a timer window");
    Restart();
}

TTimer::~TTimer()
{
    KillTimer(hwnd_.get(), kTimerId);
}

void TTimer::SetInterval(UINT interval)
{
    if (interval == interval_)
        return;
    interval_ = interval;
    Restart();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::Restart()
{
    KillTimer(hwnd_.get(), kTimerId);
    if (enabled_ && interval_ > 0)
        SetTimer(hwnd_.get(), kTimerId, interval_, nullptr);
}

void TTimer::Tick()
{
    // Anything that pumps messages inside a tick (a message box, a modal loop) must not start
    // another tick on top of it.
    if (ticking_ || !OnTimer)
        return;
    ticking_ = true;
    const ScopeExit done([this] { ticking_ = false; });
    OnTimer(this);
}

LRESULT TTimer::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // An error ends the tick; WindowProc reports it, and the next tick runs normally.
    Tick();
    return 0;
}

// A thread's DPI awareness, set for the length of a scope. On a display scaled above 100 %,
// Windows gives each thread window coordinates in its own awareness: physical pixels to a
// per-monitor aware thread, the window's logical pixels to a thread of the window's own awareness.
// The calls exist from Windows 10 1607 on and are looked up at run time; where they are missing
// nothing here changes anything. There a program that declares no awareness, as the monitor does,
// still gets coordinates scaled to the system's DPI above 100 % (Windows 8.1 and 10 before 1607;
// Windows 7 from 150 %, unless DPI virtualization is off), while a copy of the screen reads
// physical pixels.
#pragma once

#include <windows.h>

#include <optional>
#include <type_traits>

// The DPI calls of user32, or null where this Windows lacks them.
struct DpiCalls
{
    DPI_AWARENESS_CONTEXT(WINAPI *setThreadContext)(DPI_AWARENESS_CONTEXT);
    DPI_AWARENESS_CONTEXT(WINAPI *windowContext)(HWND);
    DPI_AWARENESS(WINAPI *awarenessOf)(DPI_AWARENESS_CONTEXT);

    // All of them, or none.
    static DpiCalls Get() noexcept
    {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        const auto find = [user32](auto &call, const char *name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
                reinterpret_cast<void *>(GetProcAddress(user32, name)));
            return call != nullptr;
        };
        DpiCalls c{};
        if (find(c.setThreadContext, "SetThreadDpiAwarenessContext") &&
            find(c.windowContext, "GetWindowDpiAwarenessContext") &&
            find(c.awarenessOf, "GetAwarenessFromDpiAwarenessContext"))
            return c;
        return DpiCalls{};
    }
    bool Supported() const noexcept
    {
        return setThreadContext != nullptr;
    }
};

// The primary display's current mode in physical pixels; nullopt when the system does not say.
inline std::optional<SIZE> PrimaryDisplayMode() noexcept
{
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return std::nullopt;
    return SIZE{static_cast<LONG>(mode.dmPelsWidth), static_cast<LONG>(mode.dmPelsHeight)};
}

// Whether the coordinates this thread gets are scaled from physical pixels, as a system without
// the DPI calls gives them to a program that declares no awareness on a display above 100 %:
// the primary screen's size in them differs from its mode's. Without a mode, nothing says so.
inline bool CoordinatesScaled(std::optional<SIZE> mode) noexcept
{
    return mode &&
           (mode->cx != GetSystemMetrics(SM_CXSCREEN) || mode->cy != GetSystemMetrics(SM_CYSCREEN));
}

// Sets the thread's DPI awareness context for the scope and puts the previous one back when the
// scope ends, on every path. A null context, or a system without the calls, changes nothing.
class ThreadDpiScope
{
  public:
    explicit ThreadDpiScope(DPI_AWARENESS_CONTEXT context,
                            const DpiCalls &dpi = DpiCalls::Get()) noexcept
        : dpi_(dpi)
    {
        if (context && dpi_.Supported())
        {
            previous_ = dpi_.setThreadContext(context);
            failed_ = previous_ == nullptr;
        }
    }
    ~ThreadDpiScope()
    {
        if (previous_)
            dpi_.setThreadContext(previous_);
    }
    ThreadDpiScope(const ThreadDpiScope &) = delete;
    ThreadDpiScope &operator=(const ThreadDpiScope &) = delete;

    // The system refused the context (SetThreadDpiAwarenessContext returned null): the thread
    // keeps its own awareness, so coordinates read in the scope are not the ones asked for.
    bool Failed() const noexcept
    {
        return failed_;
    }

  private:
    DpiCalls dpi_;
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
    bool failed_ = false;
};

// Physical pixels for the scope. PER_MONITOR_AWARE rather than its V2: both give physical
// coordinates, and V2 only exists from Windows 10 1703 on.
class PerMonitorDpiScope : public ThreadDpiScope
{
  public:
    PerMonitorDpiScope() noexcept : ThreadDpiScope(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)
    {
    }
};

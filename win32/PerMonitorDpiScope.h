// Runs the window-system calls of its scope with per-monitor DPI awareness, and puts the thread's
// previous awareness back when the scope ends, on every path. On a display scaled above 100 %,
// Windows 8.1 and later give a process without DPI awareness scaled (logical) coordinates from
// GetWindowRect and WindowFromPoint, while a copy from the display DC reads physical pixels: in
// this scope all of them speak physical pixels. SetThreadDpiAwarenessContext exists from
// Windows 10 1607 on and is looked up at run time; where it is missing the scope changes nothing.
#pragma once

#include <windows.h>

class PerMonitorDpiScope
{
  public:
    // PER_MONITOR_AWARE rather than its V2: both give physical coordinates, and V2 only exists
    // from Windows 10 1703 on.
    PerMonitorDpiScope() noexcept : set_(LookUp())
    {
        if (set_)
            previous_ = set_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    }
    ~PerMonitorDpiScope()
    {
        if (previous_)
            set_(previous_);
    }
    PerMonitorDpiScope(const PerMonitorDpiScope &) = delete;
    PerMonitorDpiScope &operator=(const PerMonitorDpiScope &) = delete;

    // Whether this system can set a thread's DPI awareness at all.
    static bool Supported() noexcept
    {
        return LookUp() != nullptr;
    }

  private:
    using SetContextProc = DPI_AWARENESS_CONTEXT(WINAPI *)(DPI_AWARENESS_CONTEXT);
    static SetContextProc LookUp() noexcept
    {
        return reinterpret_cast<SetContextProc>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    }

    SetContextProc set_;
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

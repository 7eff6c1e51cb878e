// The windows an enumeration walks, listed: what the tests count and order, and what the
// benchmark's window searches walk through.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The top-level windows in the window system's enumeration order (EnumWindows): of this thread's
// desktop, or of the one named ("WinSta0\\NAME", EnumDesktopWindows).
std::vector<HWND> TopLevelWindows(const std::wstring &desktop = {});

// Whether a top-level window is shown, by its own style: asked from another desktop,
// IsWindowVisible says no under Wine 8.0 and 10.0.
inline bool ShownByStyle(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// All descendants of parent, as EnumChildWindows gives them: children, then theirs.
std::vector<HWND> ChildWindows(HWND parent);

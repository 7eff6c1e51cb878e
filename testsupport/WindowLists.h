// The windows an enumeration walks, listed: what the tests count and order, and what the
// benchmark's window searches walk through.
#pragma once

#include <windows.h>

#include <vector>

// The top-level windows in the window system's enumeration order (EnumWindows).
std::vector<HWND> TopLevelWindows();

// All descendants of parent, as EnumChildWindows gives them: children, then theirs.
std::vector<HWND> ChildWindows(HWND parent);

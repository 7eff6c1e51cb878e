// Where the screen really is: the display monitors' rectangles, and whether a rectangle lies
// wholly on them. The virtual screen (and the display DC's clip box) is the bounding box of all
// monitors, so with monitors of different sizes or offsets it holds gaps that no monitor shows; a
// copy from a gap reads black, which would pass for a uniform strip.
#pragma once

#include <windows.h>

#include <vector>

// The monitors' rectangles in virtual-screen coordinates. In a per-monitor DPI-aware thread they
// are physical pixels, as a copy from the display DC reads them.
std::vector<RECT> MonitorRects();

// True when every pixel of r lies on one of the monitors; a rectangle across the seam of two
// touching monitors counts as on them. An empty r is on no monitor.
bool WhollyOnMonitors(const RECT &r, const std::vector<RECT> &monitors);

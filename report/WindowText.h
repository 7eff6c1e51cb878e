// Windows and processes in words: a window's class, caption and process, as the report names the
// windows a look found.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Read as the monitor's searches read them: 256 units, a count of 255 (a class name has at most
// 256 characters).
std::wstring ClassOf(HWND h);

// The whole caption, however long: a buffer it fills to the last unit may have cut it. For another
// program's window GetWindowTextW reads the caption the window system keeps, sending no message.
std::wstring TitleOf(HWND h);

// A text of the CAD program's as the report gives it: its length and first characters.
std::wstring TextStart(std::wstring_view text);

DWORD ProcessIdOf(HWND h);
std::wstring ProcessText(DWORD id);

// A window in words. Of the CAD program's own windows their caption's start; of another
// program's only a top-level window's title: a control's text there may be a user's document.
std::wstring WindowText(HWND h, DWORD cadProcess);

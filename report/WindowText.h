// Windows and processes in words: a window's class, caption and process, as the report names the
// windows a look found.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The whole caption, however long: a buffer it fills to the last unit may have cut it. For another
// program's window GetWindowTextW reads the caption the window system keeps, sending no message.
std::wstring TitleOf(HWND h);

// A text of the CAD program's as the report gives it: its length and its first characters, as
// many as a record keeps (kCornerKept) of start.
std::wstring TextStart(size_t length, std::wstring_view start);

DWORD ProcessIdOf(HWND h);
std::wstring ProcessText(DWORD id);

// A window in words. Of the CAD program's own windows their caption's start; of another
// program's only a top-level window's title: a control's text there may be a user's document.
std::wstring WindowText(HWND h, DWORD cadProcess);

// How the stand-in CAD application is told what to do: one command "name=value" (or "name") per
// command-line argument, or per WM_COPYDATA message whose dwData is kStandInCommand.
//
//   class=NAME      main window class (start only)       title=TEXT   main window title
//   decoys=N        N windows before the command window  children=0|1 command window's children
//   text=TEXT       input window text                     commandtext=TEXT  command window text
//   pattern=P       input window pixels:
//                   ready, grey, busy, typed, blue, toprow, right, firstbyte,
//                   line1first, lastbyte, gradient
//   enabled=0|1     input window enabled                  cover=none|corner|second|
//   mainenabled=0|1 main window enabled                         cornerpixel|secondpixel|whole
//   width=N         input window width                    height=N     input window height
//   left=N          main window's screen x (may be off)   top=N        main window's screen y
//   length=L        WM_GETTEXTLENGTH answer: honest, negative, zero, huge, shrink, grow
//   hang=MS         stop answering messages for MS ms     quit         close and exit
//   ghost=MS        hang for MS ms; a window of another thread covers the main window while
//                   the system calls it hung, as Windows' ghost window would
//   delay=MS        answer each text message of the input window after MS ms (0: at once)
//   lag=MS          show each later pattern or enabled command MS ms after it arrives, taking
//                   messages meanwhile, as a CAD program drawing a command's response (0: at once)
//   pause=MS        take no message for MS ms when each later pattern or enabled command arrives,
//                   then answer the messages that came meanwhile and show it lag ms later, as a
//                   CAD program computing a command before it draws its response (0: no pause)
//   typed=MS        show the command as typed (pattern typed) for MS ms when each later pattern
//                   command arrives, then the empty line (ready), and the pattern lag ms later,
//                   as a CAD program slow to take a typed command's Enter key (0: none)
//   late=COMMAND    at the input window's next WM_GETTEXT, apply COMMAND (cover=whole, top=N,
//                   ...) and answer 100 ms later: a window over the line while the look waits
//   stale=MS        paint the input window grey outside its WM_PAINT and leave it due to be
//                   redrawn, as a window that closed over the line leaves it; then take no
//                   message for MS ms after the one being answered, so that it stays so
//   front           raise the main window above the other ordinary windows and activate it
//   awareness=A     (start only) per-monitor: per-monitor DPI aware; none (default): declares no
//                   DPI awareness, so the system draws it stretched on a scaled display
#pragma once

#include <windows.h>

#include <string>

constexpr ULONG_PTR kStandInCommand = 0x5A454C4B;

// Sent to the stand-in's main window, both parameters 0: it answers how many of the commands it
// was given have yet to show, behind a typed command, a pause or a lag. A phase of a moment (the
// line empty between the typed command and the response) can pass unseen by a test that a busy
// machine keeps from running; this says when the stand-in has drawn them all.
constexpr UINT kStandInPendingMessage = WM_APP + 3;

// The name of the stand-in's manual-reset event that is set except while a hang lasts: reset when
// a hang is commanded, set when the hang is over, just before the stand-in takes messages again.
// It tells a test exactly when the hang ended as the stand-in saw it, whatever the test's own
// clock says.
inline std::wstring StandInAwakeEvent(DWORD processId)
{
    return L"PimbrelStandInAwake." + std::to_wstring(processId);
}

// The strip's pixel (x, y), counted from its top-left corner, under pattern=gradient: red follows
// the column, green the row and blue both, so that no two rows and no two columns are alike and
// a picture shown shifted or flipped by even one pixel cannot match.
constexpr COLORREF GradientPixel(int x, int y)
{
    return RGB(20 + 2 * x, 30 + 10 * y, 0x40 + x + 3 * y);
}

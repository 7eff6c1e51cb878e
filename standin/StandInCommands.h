// How the stand-in CAD application is told what to do: one command "name=value" (or "name") per
// command-line argument, or per WM_COPYDATA message whose dwData is kStandInCommand.
//
//   class=NAME      main window class (start only)       title=TEXT   main window title
//   decoys=N        N windows before the command window  children=0|1 command window's children
//   text=TEXT       input window text                     pattern=P    input window pixels:
//                   ready, grey, busy, blue, toprow, right, firstbyte,
//                   lastbyte
//   enabled=0|1     input window enabled                  cover=none|corner|second
//   width=N         input window width                    height=N     input window height
//   left=N          main window's screen x (may be off)   top=N        main window's screen y
//   length=L        WM_GETTEXTLENGTH answer: honest, negative, zero, huge, shrink, grow
//   hang=MS         stop answering messages for MS ms     quit         close and exit
//   delay=MS        answer each text message of the input window after MS ms (0: at once)
//   front           raise the main window above the other ordinary windows and activate it
#pragma once

#include <windows.h>

constexpr ULONG_PTR kStandInCommand = 0x5A454C4B;

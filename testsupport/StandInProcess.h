// Runs the stand-in CAD application as a separate process, as the real one would be, and drives
// it by WM_COPYDATA commands. The process is always waited for and its handles closed. Failures
// are thrown as std::runtime_error.
#pragma once

#include "win32/UniqueHandle.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class StandInProcess
{
  public:
    // Starts the stand-in with these commands and waits until its windows exist; on another
    // desktop ("WinSta0\\NAME") only from a thread of that desktop, the one whose windows it sees.
    explicit StandInProcess(std::initializer_list<std::wstring_view> commands = {},
                            const std::wstring &desktop = {});
    ~StandInProcess();
    StandInProcess(const StandInProcess &) = delete;
    StandInProcess &operator=(const StandInProcess &) = delete;

    // Applies one command; returns once the stand-in has applied it and repainted (under lag=MS,
    // once it has taken a pattern or enabled command, which shows MS ms later).
    void Send(std::wstring_view command) const;
    // Makes the stand-in stop answering messages for ms milliseconds; returns once it has
    // stopped, as a message sent before it takes the posted hang would still be answered. With
    // ghost, a window of another of its threads covers the main window while the system calls it
    // hung, as Windows' ghost window would.
    void Hang(DWORD ms, bool ghost = false) const;
    // Whether the last hang is over: the stand-in says so just before it takes messages again,
    // so a reading made while this is false was made while the stand-in hung.
    bool HangOver() const;
    // Asks the stand-in to close and waits until the process has ended.
    void Quit();
    // Starts a new stand-in process with the same commands, after Quit.
    void Restart();

    HWND Main() const
    {
        return main_;
    }
    HWND Command() const; // the window whose text is "CFxCommandWindowWindow"
    HWND Input() const;   // the window of class "StandInInput"
    RECT InputRect() const;
    // How many of the commands sent have yet to show (a typed command's, a pause's, a lag's).
    size_t Pending() const;

  private:
    void Start();

    std::vector<std::wstring> commands_;
    std::wstring desktop_;
    UniqueKernelHandle process_;
    UniqueKernelHandle awake_; // StandInAwakeEvent
    HWND main_ = nullptr;
};

// Whether this program's desktop is the one on the screen. When the workstation is locked, a UAC
// prompt or a secure screen saver holds the secure desktop, the session is disconnected or another
// user is switched in, the windows of this desktop still answer and a screen copy may still
// succeed, but with pixels no one sees (black, as reported of screen-capture tools): a uniform
// strip that would read READY.
#pragma once

#include "win32/UniqueHandle.h"

#include <windows.h>
#include <wtsapi32.h>

#include <cstdint>

// What the check found.
enum class DesktopView : std::uint8_t
{
    NotTried,
    OnView,         // this thread's desktop takes the input, and the session is on a screen
    NoInputDesktop, // the input desktop cannot be opened: locked, or a secure desktop
    OtherDesktop,   // another desktop takes the input
    SessionNotShown // the session is connected to no screen: disconnected, or switched out
};

// Holds wtsapi32.dll, loaded at run time from the system folder alone, for the session's state.
class DesktopWatch
{
  public:
    DesktopWatch() noexcept;
    // Where wtsapi32.dll or its calls are missing, or the session's state cannot be read, only
    // the desktop is checked.
    DesktopView Check() const noexcept;

  private:
    UniqueHandle<HMODULE, FreeLibrary> wtsapi_;
    decltype(&WTSQuerySessionInformationW) query_ = nullptr;
    decltype(&WTSFreeMemory) free_ = nullptr;
};

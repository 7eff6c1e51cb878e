// Bounded waits for the tests: every loop has a limit, and pumps this thread's messages while it
// waits so that our own windows keep working.
//
// Two kinds of bound. A wait for what only the machine's speed decides (a process starting, its
// first window, a message box appearing, a repaint reaching the screen, a state the stand-in was
// just told to show) takes kMachineWaitMs, a bound a slow, busy machine meets with room to spare:
// on a newly set-up machine one test program took 25 s where it takes 5 s later. A bound that is
// the monitor's own promise (it answers within its limit, READY back so long after a hang, a tick
// bounded) is written where it is asserted, and names that promise.
#pragma once

#include <windows.h>

constexpr DWORD kMachineWaitMs = 30000;

inline void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps messages until condition() holds or timeoutMs pass; returns whether it held.
template <typename Condition> bool WaitFor(Condition condition, DWORD timeoutMs = kMachineWaitMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;)
    {
        PumpMessages();
        if (condition())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Pumps messages for ms milliseconds.
inline void PumpFor(DWORD ms)
{
    WaitFor([] { return false; }, ms);
}

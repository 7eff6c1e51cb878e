// Bounded waits for the tests: every loop has a limit, and pumps this thread's messages while it
// waits so that our own windows keep working.
#pragma once

#include <windows.h>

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
template <typename Condition> bool WaitFor(Condition condition, DWORD timeoutMs = 5000)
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

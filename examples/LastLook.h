// The monitor's answer to "which look made the verdict you show?", and a wait for a READY that is
// newer than the one asking. The status line alone cannot tell a script whether its READY was seen
// before or after the script's last command: it holds the last look's verdict, up to a period old.
// So the monitor window answers the registered message kLastLookMessage (both parameters 0) with
// one 32-bit value that holds the number of its last finished look and that look's verdict, taken
// together so that they always come from the same look:
//   bits 0-1   the verdict: 0 none (the status line is empty), 1 READY, 2 BUSY
//   bit  2     a look was under way when the monitor answered: the monitor answers messages sent
//              to it while a look waits for the CAD program's answer, so that look began before
//              the question and ends after it
//   bits 3-31  the number of the last finished look: 0 until the first look ends, then 1, 2, ...
//              up to kLastLookMax, after which it goes on from 1 (about 620 days at ten looks a
//              second); a look that ends in an error is not counted and changes nothing
// Shared by the monitor and examples/WaitForReady.cpp; C++17 and user32 only, so that it can be
// copied with the example.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pimbrel
{

inline constexpr wchar_t kLastLookMessage[] = L"Pimbrel.LastLook";

enum class Verdict : std::uint32_t
{
    None = 0,
    Ready = 1,
    Busy = 2,
};

inline constexpr std::uint32_t kLastLookMax = (1u << 29) - 1;

struct LastLook
{
    std::uint32_t number = 0; // 0: no look has finished yet
    Verdict verdict = Verdict::None;
    bool lookUnderWay = false;
};

inline constexpr std::uint32_t Encode(const LastLook &look)
{
    return look.number << 3 | (look.lookUnderWay ? 4u : 0u) |
           static_cast<std::uint32_t>(look.verdict);
}

inline constexpr LastLook Decode(std::uint32_t value)
{
    return {value >> 3, static_cast<Verdict>(value & 3), (value & 4) != 0};
}

// The number that follows look n.
inline constexpr std::uint32_t NextLook(std::uint32_t n)
{
    return n >= kLastLookMax ? 1 : n + 1;
}

// How many looks after look `from` (0: before the first) look `to` finished, across the wrap.
inline constexpr std::uint32_t LooksSince(std::uint32_t from, std::uint32_t to)
{
    if (from == 0)
        return to;
    return (to + kLastLookMax - from) % kLastLookMax;
}

inline const wchar_t *VerdictText(Verdict v)
{
    return v == Verdict::Ready ? L"READY" : v == Verdict::Busy ? L"BUSY" : L"";
}

// The monitor window, or nullptr while none is open.
inline HWND FindMonitor()
{
    return FindWindowW(L"TForm2", L"Form2");
}

// Asks the monitor for its last look; false when it gave no answer within answerMs.
inline bool AskLastLook(HWND monitor, DWORD answerMs, LastLook &look)
{
    static const UINT message = RegisterWindowMessageW(kLastLookMessage);
    DWORD_PTR value = 0;
    // A plain SendMessageW would wait as long as the monitor's thread does not answer.
    if (!message ||
        !SendMessageTimeoutW(monitor, message, 0, 0, SMTO_ABORTIFHUNG, answerMs, &value))
        return false;
    look = Decode(static_cast<std::uint32_t>(value));
    return true;
}

struct WaitResult
{
    int exitCode;  // 0 READY, 1 the monitor was found but showed no fresh READY in time, 2 none
    LastLook last; // the last answer read; on 0, the look whose READY was taken
};

// Waits up to timeoutMs for a READY from a look that began at least laterMs after this call: the
// first question asked after that moment counts the looks, and a look that finished before its
// answer, or was under way when it was given, is never taken. onStatus(text) is called with each
// new status line text read.
template <typename OnStatus>
WaitResult WaitForFreshReady(DWORD timeoutMs, DWORD laterMs, OnStatus onStatus)
{
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG end = start + timeoutMs;
    bool found = false;
    HWND baselineOf = nullptr; // the window whose looks are counted from `baseline`
    std::uint32_t baseline = 0;
    std::uint32_t freshAfter = 0; // looks after the baseline that may still have begun too early
    bool read = false;
    LastLook last;
    for (;;)
    {
        // Read before the question, so that the answer is given after the moment.
        const bool due = GetTickCount64() >= start + laterMs;
        const HWND monitor = FindMonitor();
        found = found || monitor;
        LastLook look;
        if (monitor && AskLastLook(monitor, 1000, look))
        {
            if (!read || look.verdict != last.verdict)
                onStatus(VerdictText(look.verdict));
            read = true;
            last = look;
            // A monitor started again counts its looks afresh, so its looks are counted from
            // its own first answer.
            if (monitor != baselineOf && due)
            {
                baselineOf = monitor;
                baseline = look.number;
                freshAfter = look.lookUnderWay ? 1 : 0;
            }
            else if (monitor == baselineOf && look.verdict == Verdict::Ready &&
                     LooksSince(baseline, look.number) > freshAfter)
                return {0, look};
        }
        if (GetTickCount64() >= end)
            return {found ? 1 : 2, last};
        Sleep(20); // a few questions a look: the monitor looks every 100 ms
    }
}

} // namespace pimbrel

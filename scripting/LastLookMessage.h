// The monitor's answer to "which look made the verdict you show?". The status line alone cannot
// tell a script whether its READY was seen before or after the script's last command: it holds the
// last look's verdict, up to a period old. So the monitor window answers the registered message
// kLastLookMessage (both parameters 0) with one 32-bit value that holds the number of its last
// finished look and that look's verdict, taken together so that they always come from the same
// look:
//   bits 0-1   the verdict: 0 none (the status line is empty), 1 READY, 2 BUSY read on the
//              screen, 3 the look says nothing of the screen: the CAD program did not answer
//              (the look waited out its bound, or the system calls the program hung), or it
//              answered kLateAnswerMs later than its least time over the monitor's last looks,
//              at the end of a pause, before it could draw; the status line shows 3 as BUSY, or
//              as the late look read it
//   bit  2     a look was under way when the monitor answered: the monitor answers messages sent
//              to it while a look waits for the CAD program's answer, so that look began before
//              the question and ends after it
//   bits 3-31  the number of the last finished look: 0 until the first look ends, then 1, 2, ...
//              up to kLastLookMax, after which it goes on from 1 (about 620 days at ten looks a
//              second); a look that ends in an error is not counted and changes nothing
// The monitor answers with it, and scripts ask with it (FreshReady.h beside it, and the example
// in examples/); shipped in the release archive, C++17 and user32 only, so that a script's author
// can copy the folder.
#pragma once

#include <cstdint>

namespace pimbrel
{

inline constexpr wchar_t kLastLookMessage[] = L"Pimbrel.LastLook";

// The monitor window: the top-level window of this class with this caption.
inline constexpr wchar_t kMonitorClass[] = L"TForm2";
inline constexpr wchar_t kMonitorCaption[] = L"Form2";

enum class Verdict : std::uint32_t
{
    None = 0,
    Ready = 1,
    Busy = 2,
    BusyNoAnswer = 3,
};

// The monitor's bound on the CAD program's answer: how long one reading of a window's text (both
// of its messages together) may wait for the other program, a look that waits it out giving
// BusyNoAnswer. A CAD program's window thread is often busy for a moment (a redraw, a
// regeneration, an autosave) and answers late but answers; a window silent for longer counts as
// not answering. Half a second holds the monitor's own painting and timer up for at most five
// ticks, while messages sent to the monitor are answered during the wait all the same.
inline constexpr std::uint32_t kAnswerTimeoutMs = 500;

// Both BUSYs show alike: "BUSY" in red.
inline constexpr bool IsBusy(Verdict v)
{
    return v == Verdict::Busy || v == Verdict::BusyNoAnswer;
}

inline constexpr std::uint32_t kLastLookMax = (1u << 29) - 1;

// A look whose CAD program answered it this much later than it answered the quickest of the
// monitor's last looks waited through a pause: a program that pauses to compute answers the
// waiting look before it draws, so the look's copy may hold the line from before. Well above the
// jitter of a program's answers, and below any pause worth the name; a program slow to answer
// every message is slow in the least time too, so it is not late.
inline constexpr std::uint32_t kLateAnswerMs = 30;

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

} // namespace pimbrel

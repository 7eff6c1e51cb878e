// A wait for a READY that saw the script's command, for a script that drives the CAD program:
// it finds the monitor by its answer to Pimbrel.LastLook (LastLookMessage.h), asks it every few
// milliseconds and feeds each answer to the rule (ReadyRule.h), which decides. The promise and
// the rule: docs/scripting.md for script authors, docs/design.md for engineers.
//
// The wait follows the monitor window it found first: a monitor that closes or starts its count
// again (started anew) during the wait cannot say anything of the command, and ends the wait.
// C++17 and user32 only, so that it can be copied with the example.
#pragma once

#include "LastLookMessage.h"
#include "ReadyRule.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cwchar>

namespace pimbrel
{

// Windows of the monitor's class and caption that answer 0 to every question for this long do not
// know kLastLookMessage (an older Pimbrel, or another program's window): a monitor that knows it
// ends its first look a period after its window opens, and says that a look is under way while
// one waits.
inline constexpr DWORD kUnknownAfterMs = 5000;

// How the wait ends; the example's exit codes.
enum WaitExit : int
{
    kReady = 0,         // READY from a look that saw the command
    kNotReady = 1,      // the monitor was found but showed no such READY in time
    kNoMonitor = 2,     // no monitor window answered in time
    kMonitorGone = 3,   // the monitor followed closed, or started its count again
    kMonitorTooOld = 4, // windows of its class and caption answer only 0: none knows the message
};

inline const wchar_t *VerdictText(Verdict v)
{
    return v == Verdict::Ready ? L"READY" : IsBusy(v) ? L"BUSY" : L"";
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

// Whether an answer is one only a monitor gives: a window that does not know the message answers
// 0, as a monitor does only until its first look.
inline constexpr bool AnswersAsMonitor(const LastLook &answer)
{
    return Encode(answer) != 0;
}

// A window found, with its first answer.
struct FoundMonitor
{
    HWND window = nullptr; // nullptr while none answers as a monitor does
    LastLook look;
    bool zeroSeen = false; // a window of that class and caption answered 0
};

// The monitor window: the first top-level window of its class and caption that answers
// kLastLookMessage with anything but 0. Any program may have a window of that class and caption
// (the defaults of a kind of program), and such a window answers 0 to a message it does not know,
// as an older Pimbrel does, and a monitor does only until its first look.
inline FoundMonitor FindMonitor()
{
    FoundMonitor found;
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, kMonitorClass, kMonitorCaption));)
        if (AskLastLook(w, 1000, found.look))
        {
            if (AnswersAsMonitor(found.look))
            {
                found.window = w;
                return found;
            }
            found.zeroSeen = true;
        }
    return found;
}

struct WaitResult
{
    int exitCode;  // a WaitExit
    LastLook last; // the last answer read; on kReady, the look whose READY was taken
    // The wait started over at least once, after a look that the CAD program answered late or not
    // at all, or one that the wait missed (as on a busy machine): READY then came a settling time
    // later.
    bool startedOver = false;
};

// The script's clock for the rule: milliseconds of a steady clock, finer than GetTickCount64's
// tick of up to 16 ms, which the settling time would otherwise lose.
inline std::uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// How often the wait asks: a few questions a look, as the monitor looks every 100 ms. The rule
// holds at any rate (docs/scripting.md); asking less often only misses looks and starts over.
inline constexpr DWORD kAskEveryMs = 20;

// Once the wait has found no monitor for this long, it says so (onNoMonitorYet), once.
inline constexpr std::uint64_t kNoMonitorYetMs = 1000;

// Waits up to timeoutMs for a READY that saw a command given just before this call, by the rule
// of ReadyRule.h with settleMs the settling time (0: READY from any look that began after the
// call, or after the first look answered after a pause) and `mode` what it may assume of the
// line. onStatus(text) is called with each new status line text read; onNoMonitorYet() once when
// no monitor has answered for kNoMonitorYetMs.
template <typename OnStatus, typename OnNoMonitorYet = void (*)()>
WaitResult WaitForFreshReady(
    DWORD timeoutMs, DWORD settleMs, OnStatus onStatus, ReadyMode mode = ReadyMode::SettledLine,
    OnNoMonitorYet onNoMonitorYet = +[] {})
{
    const std::uint64_t start = NowMs();
    ReadyRule rule(settleMs, mode);
    HWND monitor = nullptr;      // the monitor followed: the first found
    std::uint64_t zeroSince = 0; // windows of its class and caption have answered only 0 since
    bool toldNoMonitor = false;
    bool read = false; // the monitor has answered
    LastLook last;
    for (;;)
    {
        // Read before the question, so that the answer is given after the moment.
        const std::uint64_t askedAt = NowMs();
        LastLook look;
        bool answered = false;
        if (!monitor)
        {
            const FoundMonitor found = FindMonitor();
            monitor = found.window;
            look = found.look;
            answered = monitor != nullptr;
            zeroSince = found.zeroSeen ? (zeroSince ? zeroSince : askedAt) : 0;
            if (zeroSince && askedAt - zeroSince >= kUnknownAfterMs)
                return {kMonitorTooOld, look};
            if (!monitor && !toldNoMonitor && askedAt - start >= kNoMonitorYetMs &&
                askedAt - start < timeoutMs)
            {
                toldNoMonitor = true;
                onNoMonitorYet();
            }
        }
        else if (!IsWindow(monitor))
            return {kMonitorGone, last, rule.StartedOver()};
        else
            answered = AskLastLook(monitor, 1000, look);
        if (answered)
        {
            const RuleStep step = rule.Step({look, askedAt, NowMs()});
            if (step == RuleStep::MonitorGone)
                return {kMonitorGone, look, rule.StartedOver()};
            if (!read || std::wcscmp(VerdictText(look.verdict), VerdictText(last.verdict)) != 0)
                onStatus(VerdictText(look.verdict));
            read = true;
            last = look;
            if (step == RuleStep::Ready)
                return {kReady, look, rule.StartedOver()};
        }
        if (NowMs() >= start + timeoutMs)
            return {monitor ? kNotReady : kNoMonitor, last, rule.StartedOver()};
        Sleep(kAskEveryMs);
    }
}

} // namespace pimbrel

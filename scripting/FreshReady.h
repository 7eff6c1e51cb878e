// A wait for a READY that saw the script's command, for a script that drives the CAD program and
// asks the monitor (LastLookMessage.h, beside this file) which look made its verdict.
//
// A look number promises one thing: a look numbered after the answer to a question (and after the
// look under way then) began after that question. It does not promise that the CAD program had
// drawn the command's response by then. The keys a script sends wait in the CAD program's input
// queue behind the messages each look sends it, and its new prompt reaches the screen only after
// the program has drawn it: a look that began after the command can still copy the line from
// before. So the wait takes READY from a look that began after the command, and only once either
// a look that began after the command read BUSY (the response was on the screen, and has gone
// again) or the settling time has passed (a look that began that long after the command reads
// READY), whichever comes first.
//
// A look that the CAD program did not answer (verdict 3) says nothing of the screen: a program
// that computes a command before it draws the response takes no messages meanwhile, and once it
// takes them again it answers the next look before it draws. So after such a look the wait starts
// over from the first look that got an answer: a BUSY read since, or the settling time from there.
// A look that ended unread (the next answer's number skips it) may have been one, whether or not
// the answer before said a look was under way: a wait that a busy machine keeps from running
// misses whole looks.
//
// The wait follows the monitor window it found first: a monitor that closes or starts its count
// again (started anew) during the wait cannot say anything of the command, and ends the wait.
// C++17 and user32 only, so that it can be copied with the example.
#pragma once

#include "LastLookMessage.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

namespace pimbrel
{

// How long after the command a look must begin to be trusted without a BUSY seen first. A CAD
// program that answers its messages takes its command's keys at once and draws the response in a
// frame or two; one that needs longer, because it stops taking messages for its work, is BUSY to
// the monitor once it keeps a look waiting for the monitor's bound on an answer. Five looks, half
// a second, cover the first and leave room for the second.
inline constexpr DWORD kSettleMs = kAnswerTimeoutMs;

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

// Whether look `look` began after the question that `asked` answered.
inline constexpr bool BeganAfter(const LastLook &asked, const LastLook &look)
{
    return LooksSince(asked.number, look.number) > (asked.lookUnderWay ? 1u : 0u);
}

// Whether one monitor's count cannot go from `from` to `to`: it began again.
inline constexpr bool CountedAgain(std::uint32_t from, std::uint32_t to)
{
    return to == 0 ? from != 0 : LooksSince(from, to) > kLastLookMax / 2;
}

struct WaitResult
{
    int exitCode;  // a WaitExit
    LastLook last; // the last answer read; on kReady, the look whose READY was taken
    // The wait started over at least once, after a look that the CAD program did not answer or
    // one that the wait missed (as on a busy machine): READY then came a settling time later.
    bool startedOver = false;
};

// Waits up to timeoutMs for a READY that saw a command given just before this call, with settleMs
// the settling time (0: READY from any look that began after the call). onStatus(text) is called
// with each new status line text read.
template <typename OnStatus>
WaitResult WaitForFreshReady(DWORD timeoutMs, DWORD settleMs, OnStatus onStatus)
{
    const ULONGLONG start = GetTickCount64();
    HWND monitor = nullptr;  // the monitor followed: the first found
    bool read = false;       // it has answered
    ULONGLONG zeroSince = 0; // windows of its class and caption have answered only 0 since
    LastLook command;        // its first answer: the looks after it began after the command
    ULONGLONG from = start;  // the settling time counts from here
    bool settled = false;    // a question has been answered a settling time after `from`
    LastLook settledAsk;     // the first such answer
    bool busySeen = false;   // a look that began after the command read BUSY, since `from`
    bool unanswered = false; // the CAD program did not answer the last look read
    bool startedOver = false;
    LastLook last;
    for (;;)
    {
        // Read before the question, so that the answer is given after the moment.
        const ULONGLONG askedAt = GetTickCount64();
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
        }
        else if (!IsWindow(monitor))
            return {kMonitorGone, last};
        else
            answered = AskLastLook(monitor, 1000, look);
        if (answered)
        {
            if (read && CountedAgain(last.number, look.number))
                return {kMonitorGone, look};
            if (!read || std::wcscmp(VerdictText(look.verdict), VerdictText(last.verdict)) != 0)
                onStatus(VerdictText(look.verdict));
            const bool missed = read && LooksSince(last.number, look.number) > 1;
            unanswered = unanswered || missed || look.verdict == Verdict::BusyNoAnswer;
            if (unanswered && look.verdict != Verdict::BusyNoAnswer)
            {
                // The first look answered after the pause: its copy may still hold the line
                // from before, so the wait starts over from here.
                unanswered = false;
                startedOver = true;
                from = GetTickCount64();
                settled = false;
                busySeen = false;
            }
            if (!read)
                command = look;
            read = true;
            last = look;
            if (!settled && askedAt >= from + settleMs)
            {
                settled = true;
                settledAsk = look;
            }
            const bool afterCommand = BeganAfter(command, look);
            busySeen = busySeen || (afterCommand && look.verdict == Verdict::Busy);
            if (afterCommand && look.verdict == Verdict::Ready &&
                (busySeen || (settled && BeganAfter(settledAsk, look))))
                return {kReady, look, startedOver};
        }
        if (GetTickCount64() >= start + timeoutMs)
            return {monitor ? kNotReady : kNoMonitor, last};
        Sleep(20); // a few questions a look: the monitor looks every 100 ms
    }
}

} // namespace pimbrel

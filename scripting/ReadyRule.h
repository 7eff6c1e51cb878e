// The rule by which a script takes READY from the monitor's answers to Pimbrel.LastLook
// (LastLookMessage.h): pure code, fed one answer at a time with the script's own clock, so that it
// can be tried against a simulated monitor (native/ReadySimulationTest.cpp); FreshReady.h asks,
// sleeps and finds the monitor around it. The promise it keeps, the assumptions it needs and what
// the simulation holds it to: docs/design.md, "What a script's READY promises"; for script
// authors: docs/scripting.md. C++17, no Windows header.
#pragma once

#include "LastLookMessage.h"

#include <cstdint>

namespace pimbrel
{

// How long the line must have read READY, since the command and since the CAD program last did
// anything the monitor saw (a BUSY, a look it answered late or not at all), before READY is
// taken: a CAD program draws its response within this time of taking the command, of its typed
// text going and of the end of a pause longer than kSeenPauseMs.
inline constexpr std::uint32_t kSettleMs = 500;

// The longest pause the monitor may miss: a look each 100 ms, and one answered kLateAnswerMs
// later than the CAD program's least time is reported as answered late (verdict 3). Shorter
// pauses count as time the program answered.
inline constexpr std::uint32_t kSeenPauseMs = 150;

// What the rule may assume of the line.
enum class ReadyMode
{
    // Nothing beyond the settling time: whatever the line shows first may be the script's own
    // typed command, and an empty moment may follow it before the response, so READY comes only
    // once the line has read READY for the settling time (a settling time after a response that
    // showed has gone).
    SettledLine,
    // The line shows nothing of the command before its response (the script's keys are not
    // echoed there, or the CAD program takes them at once) and never empties between two parts
    // of a response: the first BUSY read on the screen is the response, and READY is taken from
    // the look after it, a settling time sooner.
    BusyIsResponse,
};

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

// One answer of the monitor, with the script's clock (milliseconds, any origin) read just before
// the question and just after the answer.
struct TimedAnswer
{
    LastLook answer;
    std::uint64_t askedAtMs = 0;
    std::uint64_t answeredAtMs = 0;
};

enum class RuleStep
{
    KeepWaiting,
    Ready,       // the last answer's look saw the command's response drawn and gone
    MonitorGone, // its count began again: another monitor, or the same started anew
};

// The wait for a READY that saw a command given just before the first answer.
class ReadyRule
{
  public:
    explicit ReadyRule(std::uint32_t settleMs = kSettleMs, ReadyMode mode = ReadyMode::SettledLine)
        : settleMs_(settleMs), mode_(mode)
    {
    }

    RuleStep Step(const TimedAnswer &timed)
    {
        const LastLook &look = timed.answer;
        if (read_ && CountedAgain(last_.number, look.number))
            return RuleStep::MonitorGone;
        // A look the script did not read may have waited for a paused CAD program: the first
        // read after it may then have copied the line from before.
        const bool missed = read_ && LooksSince(last_.number, look.number) > 1;
        if (!read_)
        {
            command_ = look;
            from_ = timed.askedAtMs;
        }
        read_ = true;
        last_ = look;
        if (look.verdict == Verdict::BusyNoAnswer)
        {
            // Says nothing of the screen: the CAD program paused, or answered only late.
            afterPause_ = true;
            return RuleStep::KeepWaiting;
        }
        if (afterPause_ || missed)
        {
            // The first look answered after a pause can hold the line from before it: the
            // settling time counts from here, and this look is not trusted.
            afterPause_ = false;
            startedOver_ = true;
            StartOver(timed.answeredAtMs);
        }
        if (mode_ == ReadyMode::SettledLine && settleMs_ > 0)
        {
            // Anything but READY may be the script's own typed command, or the response: the line
            // must read READY for the settling time from the first READY after it.
            if (look.verdict != Verdict::Ready)
            {
                notReady_ = true;
                return RuleStep::KeepWaiting;
            }
            if (notReady_)
            {
                notReady_ = false;
                StartOver(timed.answeredAtMs);
            }
        }
        busySeen_ = busySeen_ || (look.verdict == Verdict::Busy && BeganAfter(command_, look));
        if (!settled_ && timed.askedAtMs >= from_ + settleMs_)
        {
            settled_ = true;
            settledAsk_ = look;
        }
        const bool fresh = (settled_ && BeganAfter(settledAsk_, look)) ||
                           (mode_ == ReadyMode::BusyIsResponse && busySeen_);
        return look.verdict == Verdict::Ready && fresh ? RuleStep::Ready : RuleStep::KeepWaiting;
    }

    // The last answer read; after Ready, the one whose READY was taken.
    const LastLook &Last() const
    {
        return last_;
    }
    // It started over at least once after a look answered late or not at all, or one it missed.
    bool StartedOver() const
    {
        return startedOver_;
    }

  private:
    void StartOver(std::uint64_t atMs)
    {
        from_ = atMs;
        settled_ = false;
    }

    std::uint32_t settleMs_;
    ReadyMode mode_;
    bool read_ = false;        // an answer has been read
    LastLook command_;         // the first answer: the looks after it began after the command
    LastLook last_;            // the last answer read
    std::uint64_t from_ = 0;   // the settling time counts from here
    bool settled_ = false;     // a question was asked a settling time after from_
    LastLook settledAsk_;      // the first such answer
    bool busySeen_ = false;    // a look that began after the command read BUSY
    bool afterPause_ = false;  // the last answer read said nothing of the screen
    bool notReady_ = false;    // the last answer read was not READY
    bool startedOver_ = false; // after a pause or a missed look, at least once
};

} // namespace pimbrel

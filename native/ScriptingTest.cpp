// The rule of scripting/ReadyRule.h, clause by clause, on answer sequences written out: what the
// monitor answered, when the script asked and read it, and what the rule must say to each. The
// simulation (ReadySimulationTest.cpp) holds the whole rule to its promise; these show each
// clause where a reader can follow it.
#include "scripting/ReadyRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using pimbrel::kLastLookMax;
using pimbrel::ReadyMode;
using pimbrel::RuleStep;
using pimbrel::Verdict;

constexpr Verdict R = Verdict::Ready;
constexpr Verdict B = Verdict::Busy;
constexpr Verdict N = Verdict::None;
constexpr Verdict X = Verdict::BusyNoAnswer; // no answer, or answered late

constexpr RuleStep kWait = RuleStep::KeepWaiting;
constexpr RuleStep kReady = RuleStep::Ready;
constexpr RuleStep kGone = RuleStep::MonitorGone;

struct Answer
{
    std::uint32_t number;
    Verdict verdict;
    bool underWay;
    std::uint64_t askedAtMs;
    RuleStep expected;
    std::uint64_t readAtMs = 0; // 0: read in the same millisecond as asked
};

struct Sequence
{
    const char *name;
    std::uint32_t settleMs;
    ReadyMode mode;
    std::vector<Answer> answers;
};

const ReadyMode kSettled = ReadyMode::SettledLine;
const ReadyMode kBusyIsResponse = ReadyMode::BusyIsResponse;

TEST(ReadyRule, SaysForEachAnswerWhatItsClausesDecide)
{
    const Sequence sequences[] = {
        {"after the command: not the look under way at the first answer, the one after it",
         0,
         kSettled,
         {{10, R, true, 0, kWait}, {11, R, false, 30, kWait}, {12, R, false, 130, kReady}}},
        {"settled: a look that began after the first question a settling time on",
         500,
         kSettled,
         {{10, R, false, 0, kWait},
          {10, R, false, 499, kWait},
          {10, R, true, 500, kWait},  // the settled question; look 11 under way
          {11, R, false, 560, kWait}, // began before it
          {12, R, false, 660, kReady}}},
        {"the script's typed command: BUSY, then the line empty a moment, then the response",
         500,
         kSettled,
         {{10, R, false, 0, kWait},
          {11, B, false, 100, kWait}, // the typed command
          {12, R, false, 200, kWait}, // the empty moment: the settling time starts over
          {12, R, false, 600, kWait},
          {13, B, false, 700, kWait},  // the response
          {14, R, false, 800, kWait},  // gone: the settling time starts over
          {14, R, false, 1299, kWait}, // too soon by a millisecond
          {14, R, false, 1300, kWait}, // the settled question
          {15, R, false, 1400, kReady}}},
        {"a line disabled is not READY either",
         500,
         kSettled,
         {{10, R, false, 0, kWait},
          {11, N, false, 100, kWait},
          {12, R, false, 700, kWait},
          {12, R, false, 1199, kWait},
          {12, R, false, 1200, kWait},
          {13, R, false, 1300, kReady}}},
        {"BUSY is the response: READY from the look after it",
         500,
         kBusyIsResponse,
         {{10, R, false, 0, kWait}, {11, B, false, 100, kWait}, {12, R, false, 200, kReady}}},
        {"BUSY is the response, but not a BUSY of the look under way at the command",
         500,
         kBusyIsResponse,
         {{10, R, true, 0, kWait},
          {11, B, false, 50, kWait}, // began before the command
          {12, R, false, 150, kWait},
          {12, R, false, 500, kWait},
          {13, R, false, 600, kReady}}},
        {"no settling time: READY right after a BUSY",
         0,
         kSettled,
         {{10, R, false, 0, kWait}, {11, B, false, 100, kWait}, {12, R, false, 200, kReady}}},
        {"start over after a verdict 3: READY at n, 3 at n + 1, READY at n + 2 not taken",
         0,
         kSettled,
         {{10, R, false, 0, kWait},
          {11, X, false, 100, kWait},
          {12, R, false, 200, kWait},
          {13, R, false, 300, kReady}}},
        {"the same where BUSY is the response",
         0,
         kBusyIsResponse,
         {{10, R, false, 0, kWait},
          {11, X, false, 100, kWait},
          {12, R, false, 200, kWait},
          {13, R, false, 300, kReady}}},
        {"start over after several verdicts 3, from the first answer with another",
         500,
         kSettled,
         {{10, R, false, 0, kWait},
          {11, X, false, 100, kWait},
          {12, X, false, 600, kWait},
          {13, R, false, 700, kWait},
          {13, R, false, 1199, kWait},
          {13, R, false, 1200, kWait},
          {14, R, false, 1300, kReady}}},
        {"start over after a look missed, though no look was under way",
         0,
         kSettled,
         {{10, R, false, 0, kWait}, {12, R, false, 200, kWait}, {13, R, false, 300, kReady}}},
        {"a start-over counts from the answer, not the question",
         500,
         kSettled,
         {{10, R, false, 0, kWait},
          {11, X, false, 100, kWait},
          {12, R, false, 200, kWait, 260},
          {12, R, false, 700, kWait}, // 500 ms after the question, not after the answer
          {13, R, false, 730, kWait}, // so this look is not yet one to take
          {13, R, false, 760, kWait}, // the settled question
          {14, R, false, 860, kReady}}},
        {"the settling time after a BUSY counts from the answer, not the question",
         500,
         kSettled,
         {{10, R, false, 0, kWait},
          {11, B, false, 100, kWait},
          {12, R, false, 200, kWait, 260},
          {12, R, false, 700, kWait}, // 500 ms after the question, not after the answer
          {13, R, false, 730, kWait}, // so this look is not yet one to take
          {13, R, false, 760, kWait}, // the settled question
          {14, R, false, 860, kReady}}},
        {"the wrap: 1 follows the last number",
         0,
         kSettled,
         {{kLastLookMax, R, false, 0, kWait}, {1, R, false, 100, kReady}}},
        {"the wrap: a look missed across it",
         0,
         kSettled,
         {{kLastLookMax - 1, R, false, 0, kWait},
          {1, R, false, 200, kWait},
          {2, R, false, 300, kReady}}},
        {"counted again: the number goes back",
         0,
         kSettled,
         {{100, B, false, 0, kWait}, {101, B, false, 100, kWait}, {3, R, false, 200, kGone}}},
        {"counted again: the number 0, which a monitor gives only before its first look",
         0,
         kSettled,
         {{5, R, false, 0, kWait}, {0, N, false, 100, kGone}}},
    };
    for (const Sequence &s : sequences)
    {
        SCOPED_TRACE(s.name);
        pimbrel::ReadyRule rule(s.settleMs, s.mode);
        for (std::size_t i = 0; i < s.answers.size(); ++i)
        {
            const Answer &a = s.answers[i];
            const std::uint64_t origin = 1000; // the script's clock at the command
            const RuleStep step = rule.Step({{a.number, a.verdict, a.underWay},
                                             origin + a.askedAtMs,
                                             origin + (a.readAtMs ? a.readAtMs : a.askedAtMs)});
            EXPECT_EQ(step, a.expected) << "answer " << i << ": look " << a.number;
            if (step != a.expected)
                break;
        }
    }
}

// Whether the wait started over after a pause or a missed look: what the tests of the example
// allow a later READY for.
TEST(ReadyRule, SaysWhetherItStartedOverAfterAPauseOrAMissedLook)
{
    pimbrel::ReadyRule settledAfterBusy(500);
    settledAfterBusy.Step({{10, R, false}, 0, 0});
    settledAfterBusy.Step({{11, B, false}, 100, 100});
    settledAfterBusy.Step({{12, R, false}, 200, 200});
    EXPECT_FALSE(settledAfterBusy.StartedOver()) << "a BUSY gone is no start-over";

    pimbrel::ReadyRule afterMissed(500);
    afterMissed.Step({{10, R, false}, 0, 0});
    afterMissed.Step({{12, R, false}, 200, 200});
    EXPECT_TRUE(afterMissed.StartedOver());
}

} // namespace

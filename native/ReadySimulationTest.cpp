// The rule of scripting/ReadyRule.h held to its promise (docs/design.md, "What a script's READY
// promises") against a simulated monitor, CAD program and script, over a million seeded
// schedules: the wait never ends READY from a look that copied the line before the command's
// response had been drawn and, where it went again, gone; and it ends READY within a bound once
// the line stays empty, also beside a CAD program that answers every message slowly. A failing
// schedule prints its seed and its timeline; PIMBREL_SIMULATION_SEED=N runs that one alone and
// prints its timeline.
//
// The model, in microseconds from the script's command:
// - the monitor: a look at each tick of its timer (a period of 100 to 112 ms, each tick up to
//   3 ms late; a tick that passes during a look starts the next look as soon as it ends), which
//   finds the windows, sends the CAD program its two text messages within one bound of 500 ms,
//   copies the line once they are answered, numbers itself (across the wrap) and reports
//   verdict 3 when unanswered or answered kLateAnswerMs later than the least wait of its last 50
//   answered looks. It answers the script at once while a look waits for the CAD program (with
//   the under-way bit), else once the look under way has ended;
// - the CAD program: answers each message a fixed time after it reaches it (0, or up to 45 ms
//   for one slow but steady), except during its pauses, after which it answers what came
//   meanwhile in order; its line shows, possibly, the last command's prompt until the command,
//   and after the command possibly the typed command, then
//   stretches of answering with the line unchanged and pauses of any length (1 ms to 3 s) at any
//   phase, then the response (a prompt, or the line disabled; or nothing visible at all), drawn
//   after a lag, which goes again after a time or stays;
// - the script: starts its wait up to 40 ms after the command, asks every 1 to 100 ms (and a
//   little more, as Sleep does), and is kept from running for up to 400 ms now and then, between
//   any two of its steps, so that it misses looks.
// What the rule may assume of the CAD program (the model keeps to it, and so must a real one):
// from the command, from the end of a typed command shown for a look's period or longer, and
// from the end of each pause of kSeenPauseMs or longer, it draws the response, or pauses again,
// within the settling time less 1 ms; shorter pauses count as time.
#include "scripting/ReadyRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using pimbrel::LastLook;
using pimbrel::ReadyMode;
using pimbrel::RuleStep;
using pimbrel::Verdict;
using Us = std::int64_t; // simulated time, microseconds from the command

constexpr Us kMs = 1000;
constexpr Us kNever = std::numeric_limits<Us>::max() / 4;
constexpr Us kAnswerBoundUs = Us{pimbrel::kAnswerTimeoutMs} * kMs;
constexpr std::size_t kBaselineLooks = 50; // the looks the monitor keeps
constexpr Us kSettleUs = pimbrel::kSettleMs * kMs;
// How soon the CAD program draws its response after the last thing the rule can see (above).
constexpr Us kDrawnWithinUs = kSettleUs - 1 * kMs;
constexpr Us kTypedSeenUs = 113 * kMs; // a typed command shown this long meets a look's copy
constexpr std::uint64_t kClockOrigin = 1000000; // the script's clock at the command, in ms

// A small, fast generator (splitmix64): the same seed gives the same schedule on every machine.
class Random
{
  public:
    explicit Random(std::uint64_t seed) : state_(seed)
    {
    }
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    Us Between(Us low, Us high) // inclusive
    {
        return high <= low
                   ? low
                   : low + static_cast<Us>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool Chance(int percent)
    {
        return static_cast<int>(Next() % 100) < percent;
    }
    // Mostly short, now and then up to high, as pauses and polling rates are: low + (high -
    // low) u^3 for u uniform in [0, 1).
    Us Spread(Us low, Us high)
    {
        const double u = static_cast<double>(Next() >> 11) / 9007199254740992.0;
        return std::clamp(low + static_cast<Us>(static_cast<double>(high - low) * u * u * u), low,
                          high);
    }

  private:
    std::uint64_t state_;
};

enum class Line
{
    Empty,     // READY
    OldPrompt, // what the line showed before the command, gone by the time it is given
    Typed,     // the script's own command, not yet taken
    Response,  // the command's response: a prompt
    Disabled,  // the command's response: the line disabled
};

const char *LineName(Line line)
{
    switch (line)
    {
    case Line::Empty:
        return "empty";
    case Line::OldPrompt:
        return "the last command's prompt";
    case Line::Typed:
        return "typed command";
    case Line::Response:
        return "response";
    case Line::Disabled:
        return "disabled";
    }
    return "?";
}

struct Interval
{
    Us from, to;
};

// The CAD program of one schedule.
struct CadProgram
{
    Us perMessageUs = 0;      // how long each message takes it
    Us oldPromptTo = -kNever; // the line shows the last command's prompt until here
    Us typedFrom = kNever, typedTo = kNever;
    std::vector<Interval> pauses; // sorted, apart
    Us drawnAt = 0;               // the response reaches the screen
    Us goneAt = kNever;           // and leaves it: the line empty from here on
    Line response = Line::Response;
    Us freeAt = -kNever; // its thread takes the next message from here

    Line LineAt(Us t) const
    {
        if (t < oldPromptTo)
            return Line::OldPrompt;
        if (t >= typedFrom && t < typedTo)
            return Line::Typed;
        if (t >= drawnAt && t < goneAt)
            return response;
        return Line::Empty;
    }
    // When a message that reaches it at t is answered; it is handled even if the sender has
    // stopped waiting.
    Us Answer(Us t)
    {
        Us at = std::max(t, freeAt);
        for (const Interval &p : pauses)
            if (at >= p.from && at < p.to)
                at = p.to;
        freeAt = at + perMessageUs;
        return freeAt;
    }
};

struct Look
{
    std::uint32_t number = 0;
    bool asked = false;    // it sent the CAD program its text messages
    bool answered = false; // and had both answers within the bound
    Us began = 0, sent = 0, answeredAt = 0, waitEnded = 0, copied = 0, ended = 0;
    Line seen = Line::Empty;
    bool late = false;
    Verdict verdict = Verdict::None; // for scripts
};

// The monitor of one schedule: its looks, made as far as a question needs them.
class Monitor
{
  public:
    Monitor(Random &random, CadProgram &cad, std::uint32_t firstNumber)
        : random_(random), cad_(cad), number_(firstNumber)
    {
        period_ = random.Between(100 * kMs, 112 * kMs);
        nextTick_ = -1000 * kMs + random.Between(0, period_);
        looks_.reserve(64);
    }

    // The answer to a question that reaches the monitor at t, and when it is given.
    LastLook Ask(Us t, Us &answeredAt)
    {
        while (looks_.empty() || looks_.back().ended <= t)
            MakeLook();
        // The first look that has not ended by t.
        while (looks_[cursor_].ended <= t)
            ++cursor_;
        const Look &look = looks_[cursor_];
        if (look.began <= t)
        {
            // The monitor takes messages only while a look waits for the CAD program: one that
            // comes before is answered once the wait begins, one after once the look has ended.
            if (look.asked && t < look.waitEnded)
            {
                answeredAt = std::max(t, look.sent) + 30;
                return Finished(cursor_, true);
            }
            answeredAt = look.ended + 30;
            return {look.number, look.verdict, false};
        }
        answeredAt = t + 30;
        return Finished(cursor_, false);
    }

    const std::vector<Look> &Looks() const
    {
        return looks_;
    }
    Us Period() const
    {
        return period_;
    }

  private:
    LastLook Finished(std::size_t next, bool underWay) const
    {
        if (next == 0)
            return {0, Verdict::None, underWay};
        const Look &done = looks_[next - 1];
        return {done.number, done.verdict, underWay};
    }

    void MakeLook()
    {
        Look look;
        const Us lastEnded = looks_.empty() ? -kNever : looks_.back().ended;
        // A tick that passed during the last look is waiting: the next look starts at once.
        while (nextTick_ + period_ <= lastEnded)
            nextTick_ += period_;
        const Us tick = nextTick_ + random_.Between(0, 3 * kMs);
        look.began = std::max(tick, lastEnded + 20);
        nextTick_ += period_;
        const Us found = look.began + random_.Between(100, 500);
        if (cad_.LineAt(found) == Line::Disabled)
        {
            look.seen = Line::Disabled;
            look.ended = found + 200;
            look.waitEnded = look.ended;
            look.verdict = Verdict::None;
        }
        else
        {
            look.asked = true;
            look.sent = found;
            const Us deadline = found + kAnswerBoundUs;
            const Us first = cad_.Answer(found);
            const Us second = first <= deadline ? cad_.Answer(first + 20) : kNever;
            if (second <= deadline)
            {
                look.answered = true;
                look.answeredAt = second;
                look.waitEnded = second;
                const Us waited = second - found;
                Us least = kNever;
                for (const Us w : waits_)
                    least = std::min(least, w);
                // The first look answered has nothing to be late against.
                look.late = !waits_.empty() &&
                            waited > least + static_cast<Us>(pimbrel::kLateAnswerMs) * kMs;
                waits_.push_back(waited);
                if (waits_.size() > kBaselineLooks)
                    waits_.erase(waits_.begin());
                look.copied = second + random_.Between(200, 1500);
                look.seen = cad_.LineAt(look.copied);
                look.ended = look.copied + random_.Between(100, 400);
                const Verdict read = look.seen == Line::Empty ? Verdict::Ready : Verdict::Busy;
                look.verdict = look.late ? Verdict::BusyNoAnswer : read;
            }
            else
            {
                look.waitEnded = deadline;
                look.ended = deadline + 200;
                look.verdict = Verdict::BusyNoAnswer;
            }
        }
        number_ = pimbrel::NextLook(number_);
        look.number = number_;
        looks_.push_back(look);
    }

    Random &random_;
    CadProgram &cad_;
    std::uint32_t number_;
    Us period_ = 0;
    Us nextTick_ = 0;
    std::vector<Look> looks_;
    std::size_t cursor_ = 0;
    std::vector<Us> waits_; // of the last answered looks
};

struct Ask
{
    Us askedAt, answeredAt;
    LastLook answer;
    RuleStep step;
};

struct Schedule
{
    std::uint64_t seed;
    ReadyMode mode;
    CadProgram cad;
    Us askEvery = 0, waitFrom = 0;
    std::vector<Interval> kept; // the script kept from running
    std::uint32_t firstNumber = 0;
};

// Draws the CAD program's part of a schedule, keeping to what the rule may assume.
void DrawCadProgram(Random &random, Schedule &s)
{
    CadProgram &cad = s.cad;
    if (random.Chance(20))
        cad.perMessageUs = random.Between(1 * kMs, 45 * kMs);
    if (random.Chance(30))
        cad.oldPromptTo = -random.Between(0, 150 * kMs);
    Us t = 0;
    Us stretchFrom = 0; // the last moment the rule can see: the command, a seen typed text's
                        // end, the end of a seen pause
    if (s.mode == ReadyMode::SettledLine && random.Chance(40))
    {
        cad.typedFrom = random.Between(0, 15 * kMs);
        cad.typedTo = cad.typedFrom + random.Spread(1 * kMs, 400 * kMs);
        t = cad.typedTo;
        if (cad.typedTo - cad.typedFrom >= kTypedSeenUs)
            stretchFrom = t;
    }
    const auto room = [&] { return stretchFrom + kDrawnWithinUs - t; };
    const int segments = static_cast<int>(random.Between(0, 6));
    for (int i = 0; i < segments; ++i)
    {
        // Answering, the line unchanged.
        t += random.Between(0, std::min<Us>(room(), 450 * kMs));
        const Us pause = random.Spread(1 * kMs, 3000 * kMs);
        if (pause >= static_cast<Us>(pimbrel::kSeenPauseMs) * kMs)
        {
            cad.pauses.push_back({t, t + pause});
            t += pause;
            stretchFrom = t;
        }
        else if (pause <= room())
        {
            cad.pauses.push_back({t, t + pause});
            t += pause;
        }
        t += 1; // pauses apart
    }
    cad.drawnAt = t + random.Between(0, std::max<Us>(room(), 0));
    const int kind = static_cast<int>(random.Between(0, 99));
    cad.response = kind < 15 ? Line::Disabled : Line::Response;
    if (kind < 30)
        cad.goneAt = cad.drawnAt; // drawn, and nothing to see: the line as it was
    else if (kind < 35)
        cad.goneAt = kNever; // stays
    else
        cad.goneAt = cad.drawnAt + random.Spread(1 * kMs, 1500 * kMs);
}

void DrawScript(Random &random, Schedule &s)
{
    s.askEvery = random.Spread(1 * kMs, 100 * kMs);
    s.waitFrom = random.Between(0, 40 * kMs);
    const int kept = static_cast<int>(random.Between(0, 3));
    Us from = s.waitFrom;
    for (int i = 0; i < kept; ++i)
    {
        from += random.Between(0, 1500 * kMs);
        const Us length = random.Spread(1 * kMs, 400 * kMs);
        s.kept.push_back({from, from + length});
        from += length;
    }
}

std::string Ms(Us t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", static_cast<double>(t) / kMs);
    return text;
}

const char *VerdictName(Verdict v)
{
    switch (v)
    {
    case Verdict::None:
        return "0 none";
    case Verdict::Ready:
        return "1 READY";
    case Verdict::Busy:
        return "2 BUSY";
    case Verdict::BusyNoAnswer:
        return "3 no answer/late";
    }
    return "?";
}

std::string Timeline(const Schedule &s, const Monitor &monitor, const std::vector<Ask> &asks)
{
    std::string text;
    char line[256];
    const CadProgram &cad = s.cad;
    std::snprintf(
        line, sizeof line,
        "seed %" PRIu64 ", %s; monitor: a look each %.1f ms, numbered from %u; CAD program: "
        "%.1f ms a message; script: asks every %.1f ms, from %s ms\n",
        s.seed, s.mode == ReadyMode::SettledLine ? "settled line" : "BUSY is the response",
        static_cast<double>(monitor.Period()) / kMs, s.firstNumber,
        static_cast<double>(cad.perMessageUs) / kMs, static_cast<double>(s.askEvery) / kMs,
        Ms(s.waitFrom).c_str());
    text += line;
    text += "CAD program (ms from the command):";
    if (cad.oldPromptTo != -kNever)
        text += " the last command's prompt until " + Ms(cad.oldPromptTo) + ";";
    if (cad.typedFrom != kNever)
        text += " typed command " + Ms(cad.typedFrom) + ".." + Ms(cad.typedTo) + ";";
    for (const Interval &p : cad.pauses)
        text += " pause " + Ms(p.from) + ".." + Ms(p.to) + ";";
    text += std::string(" ") + LineName(cad.response) + " drawn " + Ms(cad.drawnAt) +
            (cad.goneAt == kNever ? ", stays" : ", gone " + Ms(cad.goneAt)) + "\n";
    for (const Interval &k : s.kept)
        text += "script kept from running " + Ms(k.from) + ".." + Ms(k.to) + "\n";
    const Us from = -250 * kMs;
    const Us to = asks.empty() ? 0 : asks.back().answeredAt;
    for (const Look &l : monitor.Looks())
    {
        if (l.ended < from || l.began > to)
            continue;
        std::snprintf(line, sizeof line, "look %u: began %s, ", l.number, Ms(l.began).c_str());
        text += line;
        if (!l.asked)
            text += "line disabled";
        else if (!l.answered)
            text += "no answer within the bound";
        else
            text += "answered " + Ms(l.answeredAt) + " (waited " + Ms(l.answeredAt - l.sent) +
                    (l.late ? ", late" : "") + "), copied " + Ms(l.copied) + ": " +
                    LineName(l.seen);
        text += ", ended " + Ms(l.ended) + " -> " + VerdictName(l.verdict) + "\n";
    }
    for (const Ask &a : asks)
    {
        std::snprintf(line, sizeof line, "  asked %s: look %u %s%s, read %s%s\n",
                      Ms(a.askedAt).c_str(), a.answer.number, VerdictName(a.answer.verdict),
                      a.answer.lookUnderWay ? " (one under way)" : "", Ms(a.answeredAt).c_str(),
                      a.step == RuleStep::Ready         ? ": READY taken"
                      : a.step == RuleStep::MonitorGone ? ": monitor gone"
                                                        : "");
        text += line;
    }
    return text;
}

// Runs one schedule; an empty string when the rule kept its promise, else what went wrong and
// the timeline.
std::string RunSchedule(std::uint64_t seed, ReadyMode mode, bool timeline)
{
    Random random(seed);
    Schedule s{seed, mode, {}, 0, 0, {}, 0};
    DrawCadProgram(random, s);
    DrawScript(random, s);
    s.firstNumber = random.Chance(30)
                        ? pimbrel::kLastLookMax - static_cast<std::uint32_t>(random.Between(0, 40))
                        : static_cast<std::uint32_t>(random.Between(1, 100000));
    Monitor monitor(random, s.cad, s.firstNumber);
    pimbrel::ReadyRule rule(pimbrel::kSettleMs, mode);
    std::vector<Ask> asks;
    asks.reserve(512);

    const Us askEvery = s.askEvery + 2 * kMs; // Sleep's own lateness, at most
    const Us limit = (s.cad.goneAt == kNever ? s.cad.drawnAt : s.cad.goneAt) + 6000 * kMs;
    const auto keptUntil = [&](Us t) {
        for (const Interval &k : s.kept)
            if (t >= k.from && t < k.to)
                return k.to;
        return t;
    };
    const auto clock = [](Us t) { return kClockOrigin + static_cast<std::uint64_t>(t / kMs); };

    std::string failure;
    Us t = s.waitFrom;
    for (;;)
    {
        t = keptUntil(t);
        const Us askedAt = t;
        t = keptUntil(t + 5); // the question leaves
        Us answeredAt = 0;
        const LastLook answer = monitor.Ask(t, answeredAt);
        t = keptUntil(answeredAt);
        const RuleStep step = rule.Step({answer, clock(askedAt), clock(t)});
        asks.push_back({askedAt, t, answer, step});
        if (step == RuleStep::MonitorGone)
        {
            failure = "the wait took the monitor for gone";
            break;
        }
        if (step == RuleStep::Ready)
        {
            const Look *taken = nullptr;
            for (const Look &l : monitor.Looks())
                if (l.number == answer.number && l.ended <= answeredAt)
                    taken = &l;
            if (!taken || !taken->answered)
                failure = "READY taken from a look the monitor never made";
            else if (taken->copied < s.cad.goneAt)
                failure = "READY from look " + std::to_string(taken->number) +
                          ", which copied the line at " + Ms(taken->copied) +
                          " ms, before the response was drawn and gone";
            break;
        }
        if (t > limit)
        {
            if (s.cad.goneAt != kNever)
                failure = "no READY by " + Ms(limit) + " ms, though the line was empty from " +
                          Ms(s.cad.goneAt) + " ms";
            break;
        }
        t += s.askEvery + random.Between(0, 2 * kMs);
    }
    // A script that asks about as seldom as the monitor looks misses looks now and then, and
    // starts over each time: READY still comes, later.
    const bool asksOften = askEvery < monitor.Period() - 8 * kMs;
    if (failure.empty() && asksOften && asks.back().step == RuleStep::Ready)
    {
        // Once the line stays empty, and the CAD program answers and the monitor looks at their
        // own pace again (the messages of a pause answered, the ticks it held up taken), READY
        // within a settling time, two of the monitor's
        // periods, four of the slow program's answers and three of the script's periods; counted
        // from then, or from the last time the script was kept from running.
        Us steadyFrom = s.cad.goneAt;
        for (const Interval &k : s.kept)
            steadyFrom = std::max(steadyFrom, k.to);
        const std::vector<Look> &looks = monitor.Looks();
        for (std::size_t i = 1; i < looks.size() && looks[i].ended <= t; ++i)
            if (looks[i].verdict == Verdict::BusyNoAnswer ||
                looks[i].began < looks[i - 1].ended + kMs) // a tick left over from a long look
                steadyFrom = std::max(steadyFrom, looks[i].ended);
        const Us bound = steadyFrom + kSettleUs + 2 * monitor.Period() + 4 * s.cad.perMessageUs +
                         3 * askEvery + 15 * kMs;
        if (t > bound)
            failure = "READY only at " + Ms(t) + " ms, later than " + Ms(bound) +
                      " ms: the line was empty from " + Ms(s.cad.goneAt) + " ms";
    }
    if (failure.empty() && !timeline)
        return {};
    return (failure.empty() ? std::string("kept its promise") : failure) + "\n" +
           Timeline(s, monitor, asks);
}

// Runs schedules first..first+count-1 on a few threads; the lowest seed that failed, with its
// story, or an empty string.
std::string RunSchedules(std::uint64_t first, std::uint64_t count, ReadyMode mode)
{
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
    std::vector<std::string> failures(threads);
    std::vector<std::uint64_t> failedSeed(threads, std::numeric_limits<std::uint64_t>::max());
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (std::uint64_t i = w; i < count; i += threads)
            {
                std::string failure = RunSchedule(first + i, mode, false);
                if (!failure.empty())
                {
                    failures[w] = std::move(failure);
                    failedSeed[w] = first + i;
                    return;
                }
            }
        });
    for (std::thread &w : workers)
        w.join();
    const auto lowest = std::min_element(failedSeed.begin(), failedSeed.end()) - failedSeed.begin();
    return failures[static_cast<std::size_t>(lowest)];
}

std::uint64_t SeedToReplay()
{
    const char *seed = std::getenv("PIMBREL_SIMULATION_SEED");
    return seed ? std::strtoull(seed, nullptr, 10) : 0;
}

TEST(ReadySimulation, NoStaleReadyAndReadySoonOnceTheLineStaysEmpty)
{
    if (const std::uint64_t seed = SeedToReplay())
    {
        std::printf("%s", RunSchedule(seed, ReadyMode::SettledLine, true).c_str());
        return;
    }
    const std::string failure = RunSchedules(1, 1000000, ReadyMode::SettledLine);
    EXPECT_TRUE(failure.empty()) << failure;
}

// The faster mode, where the script's typed command never shows on the line.
TEST(ReadySimulation, BusyIsResponseHoldsWhereTheLineShowsNoTypedCommand)
{
    if (SeedToReplay())
        GTEST_SKIP() << "replaying one schedule of the default mode";
    const std::string failure = RunSchedules(1, 250000, ReadyMode::BusyIsResponse);
    EXPECT_TRUE(failure.empty()) << failure;
}

} // namespace

// The example users copy to read the monitor's verdict from a script (examples/WaitForReady.cpp),
// built with the project and run as a separate program against the real Pimbrel.exe beside the
// stand-in: what it prints and its exit code must follow what the monitor shows, so that the
// example cannot go stale. Its wait (scripting/FreshReady.h) is also run in this process, as a
// script that reads the monitor from its own process does: a process start under Wine takes
// longer than a look, and would hide a READY taken from a look made before the command. So is the
// rule of docs/scripting.md, followed to the letter by a script of this file's own.
#include "app/LookRecord.h"
#include "app/RecentLooksMessage.h"
#include "app/Strip.h"
#include "scripting/FreshReady.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/ConsoleProcess.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/DpiAwareness.h"
#include "win32/ScopeExit.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <optional>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

ConsoleProcess StartExample(const std::vector<std::wstring> &args)
{
    return ConsoleProcess(PathBesideExe(L"WaitForReady.exe"), args);
}

ConsoleProcess StartExample(DWORD timeoutMs, std::optional<DWORD> laterMs = std::nullopt)
{
    std::vector<std::wstring> args{std::to_wstring(timeoutMs)};
    if (laterMs)
        args.push_back(std::to_wstring(*laterMs));
    return StartExample(args);
}

// The example's output with Windows' line ends made plain.
std::string Plain(const std::string &output)
{
    std::string plain;
    for (char c : output)
        if (c != '\r')
            plain += c;
    return plain;
}

// What the example says first: what it waits for.
std::string Waiting(DWORD timeoutMs, DWORD laterMs = pimbrel::kSettleMs)
{
    return "waiting up to " + std::to_string(timeoutMs) +
           " ms for a READY once the command line has read READY for " + std::to_string(laterMs) +
           " ms since the command\n";
}

struct OutcomeCase
{
    const char *name;
    const wchar_t *standIn;     // command that puts the stand-in in its state
    bool monitor;               // whether Pimbrel.exe runs
    const wchar_t *shows;       // the monitor's status line, waited for before the example starts
    DWORD timeout;              // the example's argument, in ms
    std::optional<DWORD> later; // its second argument, in ms
    DWORD exitCode;
    std::string output; // after what it waits for
};

TEST(WaitForReadyExample, ExitCodeAndOutputFollowWhatTheMonitorShows)
{
    const OutcomeCase cases[] = {
        // READY is there before it starts, and no command changes it: taken once the settling
        // time has passed; how soon after is the machine's speed.
        {"ready",
         L"pattern=ready",
         true,
         L"READY",
         kMachineWaitMs,
         {},
         0,
         "status line: \"READY\"\n"},
        {"ready, from a look 300 ms later", L"pattern=ready", true, L"READY", kMachineWaitMs, 300,
         0, "status line: \"READY\"\n"},
        {"busy",
         L"pattern=busy",
         true,
         L"BUSY",
         1000,
         {},
         1,
         "status line: \"BUSY\"\nnot READY within 1000 ms\n"},
        {"command line disabled",
         L"enabled=0",
         true,
         L"",
         1000,
         {},
         1,
         "status line: \"\"\nnot READY within 1000 ms\n"},
        {"no monitor",
         L"pattern=ready",
         false,
         nullptr,
         1000,
         {},
         2,
         "no Pimbrel window within 1000 ms\n"},
    };
    for (const OutcomeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        StandInProcess standIn{c.standIn};
        std::optional<MonitorProcess> monitor;
        if (c.monitor)
        {
            monitor.emplace();
            ASSERT_TRUE(WaitFor([&] { return monitor->Status() == c.shows; }))
                << "status line \"" << Narrow(monitor->Status()) << "\"";
        }
        ConsoleProcess example = StartExample(c.timeout, c.later);
        EXPECT_EQ(example.Exit(c.timeout + kMachineWaitMs), c.exitCode) << Plain(example.Output());
        EXPECT_EQ(Plain(example.Output()),
                  Waiting(c.timeout, c.later.value_or(pimbrel::kSettleMs)) + c.output);
    }
}

// As a script runs it: started before the monitor, while the CAD program is busy, it says once
// that it found no monitor, waits for the monitor's window and then through BUSY, and ends once
// the command line has read READY for the settling time.
TEST(WaitForReadyExample, WaitsForTheMonitorAndThroughBusyUntilReady)
{
    StandInProcess standIn{L"pattern=busy"};
    // Long enough to outlast the monitor's start and both states on a slow machine.
    ConsoleProcess example = StartExample(4 * kMachineWaitMs);
    const auto printed = [&](const char *line) {
        return Plain(example.Output()).find(line) != std::string::npos;
    };
    const char noMonitor[] = "no Pimbrel window yet: is Pimbrel.exe running? Waiting for one\n";
    ASSERT_TRUE(WaitFor([&] { return printed(noMonitor); })) << example.Output();
    EXPECT_FALSE(example.Exit(500).has_value())
        << "gave up without a monitor: " << example.Output();

    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return printed("status line: \"BUSY\"\n"); })) << example.Output();
    EXPECT_FALSE(example.Exit(500).has_value()) << "gave up while busy: " << example.Output();

    standIn.Send(L"pattern=ready");
    EXPECT_EQ(example.Exit(kMachineWaitMs), 0u) << example.Output();
    const std::string output = Plain(example.Output());
    const std::string ready = "status line: \"READY\"\n";
    EXPECT_TRUE(output.ends_with(ready)) << output;
    EXPECT_LT(output.find("status line: \"BUSY\"\n"), output.find(ready)) << output;
    EXPECT_TRUE(output.starts_with(Waiting(4 * kMachineWaitMs) + noMonitor)) << output;
    EXPECT_EQ(output.find(noMonitor), output.rfind(noMonitor)) << "said once: " << output;
}

// The value fits the 32 bits a 32-bit caller receives, and the look numbers go on from 1 after
// the largest, counted across the wrap.
TEST(LastLookValue, FitsInThirtyTwoBitsAndCountsLooksAcrossTheWrap)
{
    using pimbrel::Verdict;
    const pimbrel::LastLook largest{pimbrel::kLastLookMax, Verdict::Busy, true};
    EXPECT_EQ(pimbrel::Encode(largest), 0xFFFFFFFEu);
    const pimbrel::LastLook decoded = pimbrel::Decode(pimbrel::Encode(largest));
    EXPECT_EQ(decoded.number, pimbrel::kLastLookMax);
    EXPECT_EQ(decoded.verdict, Verdict::Busy);
    EXPECT_TRUE(decoded.lookUnderWay);
    EXPECT_EQ(pimbrel::Encode({1, Verdict::Ready, false}), 9u);
    EXPECT_EQ(pimbrel::Encode({}), 0u) << "before the first look";

    EXPECT_EQ(pimbrel::NextLook(0), 1u);
    EXPECT_EQ(pimbrel::NextLook(pimbrel::kLastLookMax - 1), pimbrel::kLastLookMax);
    EXPECT_EQ(pimbrel::NextLook(pimbrel::kLastLookMax), 1u) << "0 never comes back";
    EXPECT_EQ(pimbrel::LooksSince(0, 3), 3u);
    EXPECT_EQ(pimbrel::LooksSince(5, 5), 0u);
    EXPECT_EQ(pimbrel::LooksSince(5, 7), 2u);
    EXPECT_EQ(pimbrel::LooksSince(pimbrel::kLastLookMax, 1), 1u);
    EXPECT_EQ(pimbrel::LooksSince(pimbrel::kLastLookMax - 1, 2), 3u);
}

// Whether the screen shows the stand-in's strip as the monitor would call it ready.
bool ScreenShowsReadyStrip(const StandInProcess &standIn)
{
    RECT r{};
    {
        const PerMonitorDpiScope physicalPixels; // as CaptureToBmp copies
        r = standIn.InputRect();
    }
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    return CaptureToBmp(r.left + kStripLeft, r.bottom - kStripRise, kStripWidth, kStripHeight,
                        strip) == CopyResult::Copied &&
           ExaminedBytesUniform([&](int i) { return strip.ScanLine(i); }, strip.Width(),
                                strip.Height());
}

pimbrel::LastLook Ask(const MonitorProcess &monitor)
{
    pimbrel::LastLook look;
    if (!pimbrel::AskLastLook(monitor.Form(), kMachineWaitMs, look))
        throw std::runtime_error("the monitor did not answer kLastLookMessage");
    return look;
}

// The monitor's records of the looks from `from` to `to`, for a failure's message: what each
// decided on.
std::string LooksFromTo(const MonitorProcess &monitor, std::uint32_t from, std::uint32_t to)
{
    std::string text = "; the monitor's looks";
    const char *separator = ": ";
    for (const pimbrel::LookRecord &look : pimbrel::AskRecentLooks(monitor.Form()).records)
        if (pimbrel::LooksSince(from, look.number) <= pimbrel::LooksSince(from, to))
        {
            text += separator + std::to_string(look.number) + " " +
                    Narrow(pimbrel::ReasonName(look.reason));
            separator = ", ";
        }
    return text;
}

// Which look after the line emptied READY came from: 0 the first to begin after it, 1 the next,
// below 0 one under way then or ended meanwhile. The line empties during the stand-in's Send; the
// test asks for the last look before the Send and after it returns, and a Send that outlasts a
// look on a busy machine leaves whole looks of the empty line between the two. A look from before
// the Send gives the largest int.
int LookAfterEmptied(std::uint32_t beforeDone, const pimbrel::LastLook &afterDone,
                     std::uint32_t ready)
{
    const std::uint32_t firstAfter = afterDone.lookUnderWay ? 2 : 1;
    const std::uint32_t past = pimbrel::LooksSince(beforeDone, ready);
    if (past == 0 || past > pimbrel::kLastLookMax / 2)
        return std::numeric_limits<int>::max();
    return static_cast<int>(past) -
           static_cast<int>(pimbrel::LooksSince(beforeDone, afterDone.number) + firstAfter);
}

struct FreshCase
{
    const char *name;
    const wchar_t *setting; // how the stand-in's command line answers, for the whole case
    const wchar_t *command; // what a script's command does to it
    const wchar_t *done;    // the command finished: the line empty again
};

// As a script does it: a command given (the line switched to a prompt) at every phase of the
// monitor's period, and the wait begun in the same process at once. It never takes READY while
// the prompt shows, and takes it from the first or second look after the line is empty again,
// unless it started over after a look it missed (on a busy machine).
// With the stand-in answering its text messages slowly, a question reaches the monitor inside a
// look nearly every time: a look that was checking the command line before the command was given.
TEST(WaitForFreshReady, NeverTakesTheReadyOfALookBeforeTheCommandAndTakesTheNextOne)
{
    const FreshCase cases[] = {
        {"prompt", L"delay=0", L"pattern=busy", L"pattern=ready"},
        {"prompt, the line answering slowly", L"delay=30", L"pattern=busy", L"pattern=ready"},
        {"line disabled, answering slowly", L"delay=30", L"enabled=0", L"enabled=1"},
    };
    constexpr int kCommands = 50;
    constexpr DWORD kPeriodMs = 100;
    StandInProcess standIn;
    MonitorProcess monitor;
    for (const FreshCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        standIn.Send(c.setting);
        ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
        int statusStale = 0, promptLate = 0, askedInsideALook = 0, startedOver = 0;
        int fromLook[3] = {}; // READY taken from a look under way as the line emptied or ended
                              // meanwhile, the first that began after, or the second
        ULONGLONG slowestMs = 0;
        std::vector<ULONGLONG> readyMs;
        for (int i = 0; i < kCommands; ++i)
        {
            SCOPED_TRACE("command " + std::to_string(i));
            // The command at phase i / kCommands of the period, counted from a look's end.
            const std::uint32_t settled = Ask(monitor).number;
            ASSERT_TRUE(WaitFor([&] { return Ask(monitor).number != settled; }));
            const ULONGLONG at = GetTickCount64() + i * kPeriodMs / kCommands;
            while (GetTickCount64() < at)
                Sleep(1);
            standIn.Send(c.command); // repainted before it returns
            // What a script reading the status line alone would take.
            statusStale += monitor.Status() == L"READY";
            // The prompt shows once it is on the screen, where the monitor reads it.
            if (ScreenShowsReadyStrip(standIn) && c.command == std::wstring(L"pattern=busy"))
            {
                ++promptLate;
                ASSERT_TRUE(WaitFor([&] { return !ScreenShowsReadyStrip(standIn); }));
            }
            std::atomic<bool> returned = false, read = false;
            pimbrel::WaitResult result{};
            // A jthread joins when it goes, so an assertion that returns while the wait runs
            // fails this case alone: a std::thread still joinable would end the whole program
            // through std::terminate, and the output of every case before it with it.
            std::jthread waiter([&] {
                result = pimbrel::WaitForFreshReady(kMachineWaitMs, 0,
                                                    [&](const wchar_t *) { read = true; });
                returned = true;
            });
            // The prompt shows for two looks or more: time enough to take a stale READY.
            const std::uint32_t commanded = Ask(monitor).number;
            const bool held = WaitFor([&] {
                return pimbrel::LooksSince(commanded, Ask(monitor).number) >= 2 || returned;
            });
            const bool takenWhilePrompt = returned;
            // The line empty again at the same phase, once the wait has read the monitor: it
            // trusts only looks that began after its first answer, so one first answered after
            // the line was empty would rightly take a later look than the bound below counts.
            ASSERT_TRUE(WaitFor([&] { return read || returned; }));
            const std::uint32_t held3 = Ask(monitor).number;
            ASSERT_TRUE(WaitFor([&] { return Ask(monitor).number != held3; }));
            const ULONGLONG doneAfter = GetTickCount64() + i * kPeriodMs / kCommands;
            while (GetTickCount64() < doneAfter)
                Sleep(1);
            const pimbrel::LastLook beforeDone = Ask(monitor);
            standIn.Send(c.done);
            const ULONGLONG doneAt = GetTickCount64();
            const pimbrel::LastLook afterDone = Ask(monitor);
            askedInsideALook += afterDone.lookUnderWay;
            waiter.join();
            const ULONGLONG tookMs = GetTickCount64() - doneAt;
            EXPECT_TRUE(held);
            EXPECT_FALSE(takenWhilePrompt)
                << "READY from look " << result.last.number << " while the prompt showed";
            ASSERT_EQ(result.exitCode, 0);
            EXPECT_GT(pimbrel::LooksSince(beforeDone.number, result.last.number), 0u)
                << "READY from look " << result.last.number << ", finished before the line was "
                << "empty again";
            // The first look to begin after the line is empty, or the one after it, unless the
            // wait started over.
            startedOver += result.startedOver;
            if (!result.startedOver)
            {
                const int after =
                    LookAfterEmptied(beforeDone.number, afterDone, result.last.number);
                EXPECT_LE(after, 1)
                    << "READY from look " << result.last.number << ", line empty at look "
                    << afterDone.number << (afterDone.lookUnderWay ? " (one under way)" : "")
                    << LooksFromTo(monitor, beforeDone.number, result.last.number);
                ++fromLook[std::clamp(after + 1, 0, 2)];
            }
            slowestMs = std::max(slowestMs, tookMs);
            readyMs.push_back(tookMs);
        }
        EXPECT_LT(startedOver, kCommands) << "the look READY came from was never checked";
        std::sort(readyMs.begin(), readyMs.end());
        std::printf(
            "%s, %s: of %d commands, the status line read at once showed READY after %d; "
            "the prompt reached the screen after the command returned %d times; asked "
            "inside a look %d times; READY taken %llu ms (median) and %llu ms (slowest) "
            "after the line was empty again, from a look under way then or ended meanwhile %d "
            "times, the first to begin after %d times, the second %d times; started over %d "
            "times\n",
            SystemName().c_str(), c.name, kCommands, statusStale, promptLate, askedInsideALook,
            readyMs[readyMs.size() / 2], slowestMs, fromLook[0], fromLook[1], fromLook[2],
            startedOver);
    }
}

// No monitor: exit code 2 once the time is up. A monitor whose thread does not answer cannot be
// told from another program's window of its class and caption: none answered, so 2 as well.
// Neither reads a status line.
TEST(WaitForFreshReady, NoMonitorAndAMonitorThatDoesNotAnswerGiveTheirExitCodes)
{
    StandInProcess standIn;
    int statuses = 0;
    const auto count = [&](const wchar_t *) { ++statuses; };
    EXPECT_EQ(pimbrel::WaitForFreshReady(1000, 0, count).exitCode, 2);

    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    const UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE,
                                               GetWindowThreadProcessId(monitor.Form(), nullptr)));
    ASSERT_TRUE(thread);
    ASSERT_NE(SuspendThread(thread.get()), static_cast<DWORD>(-1));
    const pimbrel::WaitResult result = pimbrel::WaitForFreshReady(3000, 0, count);
    ResumeThread(thread.get());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(statuses, 0);
}

// LATER_MS: the READY taken is from a look that began at least that long after the wait did.
TEST(WaitForFreshReady, TakesReadyOnlyFromALookThatBeganAsMuchLaterAsAsked)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    constexpr DWORD kLaterMs = 400;
    std::atomic<bool> returned = false;
    pimbrel::WaitResult result{};
    const ULONGLONG start = GetTickCount64();
    std::jthread waiter([&] { // joined on every way out, as above
        result = pimbrel::WaitForFreshReady(kMachineWaitMs, kLaterMs, [](const wchar_t *) {});
        returned = true;
    });
    // Asked just before the time is up: the looks this answer has seen end, or under way, began
    // too early.
    while (GetTickCount64() < start + kLaterMs - 10)
        Sleep(1);
    const pimbrel::LastLook due = Ask(monitor);
    const bool early = returned;
    waiter.join();
    EXPECT_FALSE(early);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(pimbrel::LooksSince(due.number, result.last.number), due.lookUnderWay ? 2u : 1u);
}

// Help on /?, -h and --help, to standard output with exit code 0; a wrong argument named, with
// the usage, and exit code 5, before any wait (no monitor runs: a wait would end only when its
// time is up); the bounds themselves pass.
TEST(WaitForReadyExample, GivesHelpAndNamesAWrongArgumentBeforeItWaits)
{
    for (const wchar_t *help : {L"/?", L"-h", L"--help"})
    {
        SCOPED_TRACE(Narrow(help));
        // Through cmd, with standard error thrown away: the help is on standard output.
        ConsoleProcess example(CommandLine{L"cmd /c \"\"" + PathBesideExe(L"WaitForReady.exe") +
                                           L"\" " + help + L" 2>NUL\""});
        EXPECT_EQ(example.Exit(kMachineWaitMs), 0u) << Plain(example.Output());
        const std::string output = Plain(example.Output());
        for (const char *part : {"WaitForReady waits until Pimbrel shows a READY", "usage: ",
                                 "  LATER_MS ", "--busy-is-response", "Exit codes:", "  5  "})
            EXPECT_NE(output.find(part), std::string::npos) << part << " missing: " << output;
    }
    const std::string usage = "usage: WaitForReady [--busy-is-response] [TIMEOUT_MS [LATER_MS]]\n"
                              "       WaitForReady /? | -h | --help\n";
    const auto notMs = [](const char *which, const char *text) {
        return std::string(which) + " \"" + text +
               "\" is not whole milliseconds from 0 to 86400000";
    };
    const struct
    {
        std::vector<std::wstring> args;
        std::string refusal;
    } bad[] = {
        {{L"abc"}, notMs("TIMEOUT_MS", "abc")},
        {{L"30s"}, notMs("TIMEOUT_MS", "30s")},
        {{L"-1"}, notMs("TIMEOUT_MS", "-1")},
        {{L""}, notMs("TIMEOUT_MS", "")},
        {{L"+5"}, notMs("TIMEOUT_MS", "+5")},
        {{L" 100"}, notMs("TIMEOUT_MS", " 100")},
        {{L"1.5"}, notMs("TIMEOUT_MS", "1.5")},
        {{L"86400001"}, notMs("TIMEOUT_MS", "86400001")},
        {{L"4294967296"}, notMs("TIMEOUT_MS", "4294967296")},
        {{L"1000", L"x"}, notMs("LATER_MS", "x")},
        {{L"1000", L"-5"}, notMs("LATER_MS", "-5")},
        {{L"1000", L"500", L"3"}, "one argument too many: \"3\""},
        {{L"--fast"}, "unknown option \"--fast\""},
        {{L"/x", L"1000"}, "unknown option \"/x\""},
        // Shorter than a look can answer after the settling time: it could only end with 1.
        {{L"199", L"0"},
         "TIMEOUT_MS \"199\" is too short for any READY to come: at least LATER_MS + 200, 200"},
        {{L"86400000", L"86400000"},
         "TIMEOUT_MS \"86400000\" is too short for any READY to come: at least LATER_MS + 200, "
         "86400200"},
    };
    for (const auto &b : bad)
    {
        SCOPED_TRACE(b.refusal);
        ConsoleProcess example = StartExample(b.args);
        EXPECT_EQ(example.Exit(kMachineWaitMs), 5u) << Plain(example.Output());
        EXPECT_EQ(Plain(example.Output()), "WaitForReady: " + b.refusal + "\n" + usage);
    }
    ConsoleProcess inRange = StartExample({L"200", L"0"});
    EXPECT_EQ(inRange.Exit(kMachineWaitMs), 2u) << Plain(inRange.Output());
    EXPECT_EQ(Plain(inRange.Output()), Waiting(200, 0) + "no Pimbrel window within 200 ms\n");
    ConsoleProcess busyIsResponse = StartExample({L"--busy-is-response", L"200", L"0"});
    EXPECT_EQ(busyIsResponse.Exit(kMachineWaitMs), 2u) << Plain(busyIsResponse.Output());
    EXPECT_EQ(Plain(busyIsResponse.Output()),
              "waiting up to 200 ms for a READY after the command's first BUSY, or once the "
              "command line has read READY for 0 ms\nno Pimbrel window within 200 ms\n");
}

// It follows the monitor it found first: a second monitor started meanwhile is not asked, and
// once the first closes the wait ends with its own exit code instead of counting the second's
// looks as the first's.
TEST(WaitForReadyExample, EndsWhenTheMonitorItFollowsClosesThoughAnotherRuns)
{
    StandInProcess standIn{L"pattern=busy"};
    std::optional<MonitorProcess> first;
    first.emplace();
    ASSERT_TRUE(WaitFor([&] { return first->Status() == L"BUSY"; }));
    ConsoleProcess example = StartExample(std::vector<std::wstring>{});
    ASSERT_TRUE(WaitFor([&] {
        return Plain(example.Output()).find("status line: \"BUSY\"\n") != std::string::npos;
    })) << example.Output();
    MonitorProcess second;
    ASSERT_TRUE(WaitFor([&] { return second.Status() == L"BUSY"; }));
    EXPECT_FALSE(example.Exit(0).has_value()) << example.Output();
    first.reset(); // closed as a user closes it
    EXPECT_EQ(example.Exit(kMachineWaitMs), 3u) << example.Output();
    EXPECT_EQ(Plain(example.Output()),
              Waiting(30000) +
                  "status line: \"BUSY\"\nthe Pimbrel window closed or was started anew while "
                  "waiting\n");
}

// A window of the monitor's class and caption in this process that answers the monitor's message
// with `answers`, one a question, and with the last of them for ever after.
class FakeMonitor
{
  public:
    explicit FakeMonitor(std::vector<std::uint32_t> answers, DWORD exStyle = 0)
        : answers_(std::move(answers))
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.lpszClassName = pimbrel::kMonitorClass;
        RegisterClassW(&wc); // the first case registers it; later ones find it there
        window_.reset(CreateWindowExW(exStyle, pimbrel::kMonitorClass, pimbrel::kMonitorCaption,
                                      WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, instance,
                                      this));
        if (!window_)
            throw std::runtime_error("cannot create a window of the monitor's class");
    }

    HWND Window() const
    {
        return window_.get();
    }

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        static const UINT lastLook = RegisterWindowMessageW(pimbrel::kLastLookMessage);
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
        auto *self = reinterpret_cast<FakeMonitor *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message != lastLook || !self)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        const std::uint32_t answer =
            self->answers_[std::min(self->next_, self->answers_.size() - 1)];
        ++self->next_;
        return answer;
    }

    std::vector<std::uint32_t> answers_;
    size_t next_ = 0;
    UniqueWindow window_;
};

// What no real monitor of today answers, and the wait must still not read as a busy CAD program
// or take as READY: an older Pimbrel, which does not know the message (the window answers 0 for
// ever), and a count that goes back in the same window.
TEST(WaitForFreshReady, EndsOnAMonitorThatDoesNotKnowTheMessageOrWhoseCountGoesBack)
{
    using pimbrel::Encode;
    using pimbrel::Verdict;
    const struct
    {
        const char *name;
        std::vector<std::uint32_t> answers;
        int exitCode;
    } cases[] = {
        {"an older Pimbrel", {0}, pimbrel::kMonitorTooOld},
        // Counted on, look 3 would be a READY that began after the command, after a BUSY.
        {"count gone back",
         {Encode({100, Verdict::Busy, false}), Encode({101, Verdict::Busy, false}),
          Encode({3, Verdict::Ready, false})},
         pimbrel::kMonitorGone},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const FakeMonitor fake(c.answers);
        std::atomic<bool> returned = false;
        pimbrel::WaitResult result{};
        std::jthread waiter([&] { // joined on every way out, failed assertions too
            result = pimbrel::WaitForFreshReady(kMachineWaitMs, 0, [](const wchar_t *) {});
            returned = true;
        });
        // The fake answers from this thread, so this thread takes messages while it waits.
        EXPECT_TRUE(WaitFor([&] { return returned.load(); }));
        waiter.join();
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
}

// Another program's window of the monitor's class and caption, opened after the monitor and above
// it, answers 0 to the message it does not know: the example still follows the monitor.
TEST(WaitForReadyExample, FollowsTheMonitorNotAnotherProgramsWindowOfItsClassAndCaption)
{
    StandInProcess standIn;
    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    const FakeMonitor foreign({0}, WS_EX_TOPMOST);
    ASSERT_EQ(FindWindowW(pimbrel::kMonitorClass, pimbrel::kMonitorCaption), foreign.Window())
        << "the other window comes first";
    ConsoleProcess example = StartExample(kMachineWaitMs);
    // The other window answers from this thread, which takes messages while it waits.
    std::optional<DWORD> exitCode;
    EXPECT_TRUE(WaitFor([&] { return (exitCode = example.Exit(0)).has_value(); }));
    EXPECT_EQ(exitCode, 0u) << example.Output();
    EXPECT_EQ(Plain(example.Output()), Waiting(kMachineWaitMs) + "status line: \"READY\"\n");
}

// The scripting rule of docs/scripting.md, followed to the letter by a script's own code: the
// monitor's window, the first of its class and caption that answers anything but 0, found once and
// its handle kept; asked right after the command (n0, u0) and then every 20 ms. The settling time
// counts from the command, and starts over at the answer read after a verdict 3 or after a number
// that skips a look, and at the first READY after any other verdict; the first question asked a
// settling time after that (n1, u1) lets READY be taken from a look numbered n1 + 1 + u1 or later,
// as long as nothing started over since. Ends with the example's exit codes. onAnswer() is called
// with each answer read.
pimbrel::WaitResult ScriptingRuleWait(DWORD timeoutMs, DWORD settleMs,
                                      const std::function<void()> &onAnswer)
{
    using pimbrel::Verdict;
    const ULONGLONG commandAt = GetTickCount64();
    HWND monitor = nullptr; // the first window of the class and caption that answers but 0
    for (HWND w = nullptr; !monitor && (w = FindWindowExW(nullptr, w, pimbrel::kMonitorClass,
                                                          pimbrel::kMonitorCaption));)
    {
        pimbrel::LastLook look;
        if (pimbrel::AskLastLook(w, 1000, look) && pimbrel::Encode(look) != 0)
            monitor = w;
    }
    if (!monitor)
        return {pimbrel::kNoMonitor, {}};
    ULONGLONG settleFrom = commandAt;
    pimbrel::LastLook n1, look, previous;
    bool asked = false, settled = false, sawThree = false, sawOther = false, startedOver = false;
    while (GetTickCount64() < commandAt + timeoutMs)
    {
        const ULONGLONG askedAt = GetTickCount64();
        if (!IsWindow(monitor))
            return {pimbrel::kMonitorGone, look};
        if (pimbrel::AskLastLook(monitor, 1000, look))
        {
            const ULONGLONG readAt = GetTickCount64();
            onAnswer();
            const bool skipped = asked && pimbrel::LooksSince(previous.number, look.number) > 1;
            asked = true;
            previous = look;
            if (look.verdict == Verdict::BusyNoAnswer)
                sawThree = true;
            else
            {
                if (sawThree || skipped)
                {
                    sawThree = false;
                    startedOver = true;
                    settleFrom = readAt;
                    settled = false;
                }
                if (look.verdict != Verdict::Ready)
                    sawOther = true;
                else if (sawOther)
                {
                    sawOther = false;
                    settleFrom = readAt;
                    settled = false;
                }
            }
            if (look.verdict == Verdict::Ready && !sawOther && !sawThree)
            {
                if (!settled && askedAt >= settleFrom + settleMs)
                {
                    n1 = look;
                    settled = true;
                }
                else if (settled && pimbrel::LooksSince(n1.number, look.number) >=
                                        1u + (n1.lookUnderWay ? 1u : 0u))
                    return {pimbrel::kReady, look, startedOver};
            }
        }
        Sleep(20);
    }
    return {pimbrel::kNotReady, look};
}

// A wait run in this process beside the command, on a thread of its own that is joined on every
// way out, failed assertions too.
class InProcessWait
{
  public:
    explicit InProcessWait(std::function<pimbrel::WaitResult()> wait)
        : thread_([this, wait = std::move(wait)] {
              result_ = wait();
              returnedAt_ = pimbrel::NowMs();
              returned_ = true;
          })
    {
    }
    bool Returned() const
    {
        return returned_;
    }
    pimbrel::WaitResult Join()
    {
        thread_.join();
        return result_;
    }
    std::uint64_t ReturnedAt() const // the wait's own clock, pimbrel::NowMs; valid once joined
    {
        return returnedAt_;
    }

  private:
    pimbrel::WaitResult result_{};
    std::uint64_t returnedAt_ = 0;
    std::atomic<bool> returned_ = false;
    std::jthread thread_; // last: started once the members it writes exist
};

// What a script may run right after its command, each with its defaults: the example's wait and
// the scripting rule in this process, and WaitForReady.exe. Not copied or moved: the waits count
// into read.
struct ScriptWaits
{
    static constexpr const char *kNames[] = {"WaitForFreshReady", "the scripting rule"};
    std::atomic<bool> read[2] = {}; // each wait in this process has had an answer
    InProcessWait inProcess[2] = {
        InProcessWait([this] {
            return pimbrel::WaitForFreshReady(kMachineWaitMs, pimbrel::kSettleMs,
                                              [this](const wchar_t *) { read[0] = true; });
        }),
        InProcessWait([this] {
            return ScriptingRuleWait(kMachineWaitMs, pimbrel::kSettleMs,
                                     [this] { read[1] = true; });
        }),
    };
    ConsoleProcess example = StartExample(std::vector<std::wstring>{});

    // Whether both waits in this process have had an answer. A wait trusts only looks that began
    // after its first answer, so one first answered after the line was empty again would rightly
    // take a later look than the first or second after that.
    bool BothRead() const
    {
        return read[0] && read[1];
    }
};

// The looks that begin after the line empties, until one of those that began once it had read
// READY for the settling time: the first READY read after it, the question a settling time later
// and the look under way then, at no more than ten looks a second, with a question's 20 ms each.
constexpr int kLooksOfASettledLine = (pimbrel::kSettleMs + 2 * 20) / 100 + 2;

// A script's command whose response the CAD program draws only a moment after the command reaches
// it (the stand-in's lag: it answers every message meanwhile, as a CAD program whose keys wait
// behind the looks' messages), given at every phase of the monitor's period, for lags up to the
// settling time. The example with its defaults, its wait run in this process and the scripting rule
// never end READY before the response has shown and gone again; the two run here end READY once
// the line has read READY for the settling time, from the first or second look to begin then
// the first or second look that began after the line was empty again, unless they started over
// after a look they missed (on a busy machine).
TEST(SlowResponse, NoWaitEndsReadyBeforeTheCommandsResponseHasShownAndGone)
{
    // Up to the settling time, less room for the stand-in's timer and its paint to reach the
    // screen.
    constexpr DWORD kLagsMs[] = {0, 50, 100, 150, 250, 350};
    constexpr int kPhases = 4;
    constexpr DWORD kPeriodMs = 100;
    StandInProcess standIn;
    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    const auto &names = ScriptWaits::kNames;
    std::vector<ULONGLONG> readyMs[2];
    int startedOver[2] = {};
    ULONGLONG slowestShownMs = 0;
    for (const DWORD lag : kLagsMs)
        for (int phase = 0; phase < kPhases; ++phase)
        {
            SCOPED_TRACE("lag " + std::to_string(lag) + " ms, phase " + std::to_string(phase) +
                         "/" + std::to_string(kPhases));
            standIn.Send(L"lag=" + std::to_wstring(lag));
            // The command at this phase of the period, counted from a look's end.
            const std::uint32_t settled = Ask(monitor).number;
            ASSERT_TRUE(WaitFor([&] { return Ask(monitor).number != settled; }));
            const ULONGLONG at = GetTickCount64() + phase * kPeriodMs / kPhases;
            while (GetTickCount64() < at)
                Sleep(1);
            const ULONGLONG commandAt = GetTickCount64();
            standIn.Send(L"pattern=busy"); // taken at once, drawn lag ms later
            ScriptWaits waits;

            // The response reaches the screen and shows for two looks or more.
            ASSERT_TRUE(WaitFor([&] { return !ScreenShowsReadyStrip(standIn); }));
            const ULONGLONG shownMs = GetTickCount64() - commandAt;
            slowestShownMs = std::max(slowestShownMs, shownMs);
            const std::uint32_t shown = Ask(monitor).number;
            ASSERT_TRUE(
                WaitFor([&] { return pimbrel::LooksSince(shown, Ask(monitor).number) >= 2; }));
            // A response drawn later than the settling time is beyond what the wait promises.
            if (shownMs < pimbrel::kSettleMs)
            {
                for (int w = 0; w < 2; ++w)
                    EXPECT_FALSE(waits.inProcess[w].Returned())
                        << names[w] << " ended before the response had gone, shown after "
                        << shownMs << " ms";
                EXPECT_FALSE(waits.example.Exit(0).has_value())
                    << "shown after " << shownMs << " ms: " << waits.example.Output();
            }

            // The line empty again at once, once both waits have read the monitor as a script
            // does right after its command.
            ASSERT_TRUE(WaitFor([&] { return waits.BothRead(); }));
            standIn.Send(L"lag=0");
            const std::uint32_t beforeDone = Ask(monitor).number;
            const std::uint64_t emptiedFrom = pimbrel::NowMs();
            standIn.Send(L"pattern=ready");
            const pimbrel::LastLook afterDone = Ask(monitor);
            for (int w = 0; w < 2; ++w)
            {
                const pimbrel::WaitResult result = waits.inProcess[w].Join();
                const std::uint64_t readyMsAfter = waits.inProcess[w].ReturnedAt() - emptiedFrom;
                readyMs[w].push_back(readyMsAfter);
                startedOver[w] += result.startedOver;
                EXPECT_EQ(result.exitCode, pimbrel::kReady) << names[w];
                EXPECT_GE(readyMsAfter, pimbrel::kSettleMs)
                    << names[w] << ": READY before the line had read READY for the settling time";
                if (!result.startedOver)
                {
                    EXPECT_LE(LookAfterEmptied(beforeDone, afterDone, result.last.number),
                              kLooksOfASettledLine)
                        << names[w] << ": READY from look " << result.last.number
                        << ", line empty at look " << afterDone.number
                        << (afterDone.lookUnderWay ? " (one under way)" : "")
                        << LooksFromTo(monitor, beforeDone, result.last.number);
                }
            }
            EXPECT_EQ(waits.example.Exit(kMachineWaitMs), 0u) << waits.example.Output();
            EXPECT_TRUE(Plain(waits.example.Output()).ends_with("status line: \"READY\"\n"))
                << waits.example.Output();
        }
    for (int w = 0; w < 2; ++w)
    {
        EXPECT_LT(startedOver[w], static_cast<int>(readyMs[w].size()))
            << names[w] << ": the look READY came from was never checked";
        std::sort(readyMs[w].begin(), readyMs[w].end());
        std::printf("%s, %s: READY %llu ms (median) and %llu ms (slowest) after the line was "
                    "empty again, over %zu commands, started over %d times; the response reached "
                    "the screen at most %llu ms after the command\n",
                    SystemName().c_str(), names[w], readyMs[w][readyMs[w].size() / 2],
                    readyMs[w].back(), readyMs[w].size(), startedOver[w], slowestShownMs);
    }
}

// A command whose response shows late in one of the ways a script cannot see: the stand-in's
// pause (it takes no message), its typed command (the line shows the command as typed, then empty)
// and its lag (it answers every message until it draws).
struct LateResponse
{
    DWORD pauseMs, typedMs, lagMs;
};

// The command given once a look has ended, as a script gives it. The example with its defaults,
// its wait run in this process and the scripting rule never end READY before the prompt has shown
// (for two looks), and all end READY once the line is empty again.
void ExpectNoWaitEndsBeforeTheResponse(const LateResponse &c, const StandInProcess &standIn,
                                       const MonitorProcess &monitor)
{
    SCOPED_TRACE("pause " + std::to_string(c.pauseMs) + " ms, typed command shown " +
                 std::to_string(c.typedMs) + " ms, prompt drawn " + std::to_string(c.lagMs) +
                 " ms later");
    const auto &names = ScriptWaits::kNames;
    standIn.Send(L"lag=" + std::to_wstring(c.lagMs));
    standIn.Send(L"typed=" + std::to_wstring(c.typedMs));
    standIn.Send(L"pause=" + std::to_wstring(c.pauseMs));
    const std::uint32_t before = Ask(monitor).number;
    ASSERT_TRUE(WaitFor([&] { return Ask(monitor).number != before; }));
    standIn.Send(L"pattern=busy"); // the pause or the typed command begins as it is taken
    ScriptWaits waits;

    // The typed command shows and goes, the line empty for a moment, which a busy machine can
    // keep this test from seeing; then the prompt reaches the screen and shows for two looks or
    // more.
    if (c.typedMs > 0)
    {
        ASSERT_TRUE(WaitFor([&] { return !ScreenShowsReadyStrip(standIn); }));
        ASSERT_TRUE(WaitFor([&] { return standIn.Pending() == 0; }));
    }
    ASSERT_TRUE(WaitFor([&] { return !ScreenShowsReadyStrip(standIn); }));
    const std::uint32_t shown = Ask(monitor).number;
    ASSERT_TRUE(WaitFor([&] { return pimbrel::LooksSince(shown, Ask(monitor).number) >= 2; }));
    for (int w = 0; w < 2; ++w)
        EXPECT_FALSE(waits.inProcess[w].Returned()) << names[w] << " ended before the prompt";
    EXPECT_FALSE(waits.example.Exit(0).has_value()) << waits.example.Output();

    // The line empty again at once.
    standIn.Send(L"pause=0");
    standIn.Send(L"typed=0");
    standIn.Send(L"lag=0");
    standIn.Send(L"pattern=ready");
    for (int w = 0; w < 2; ++w)
        EXPECT_EQ(waits.inProcess[w].Join().exitCode, pimbrel::kReady) << names[w];
    EXPECT_EQ(waits.example.Exit(kMachineWaitMs), 0u) << waits.example.Output();
    EXPECT_TRUE(Plain(waits.example.Output()).ends_with("status line: \"READY\"\n"))
        << waits.example.Output();
}

// Each command in turn, beside one stand-in and one monitor.
template <std::size_t N> void ExpectNoWaitEndsBeforeTheResponses(const LateResponse (&cases)[N])
{
    StandInProcess standIn;
    MonitorProcess monitor;
    ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }));
    std::printf("%s\n", SystemName().c_str());
    for (const LateResponse &c : cases)
        ExpectNoWaitEndsBeforeTheResponse(c, standIn, monitor);
}

// A script's command that makes the CAD program compute before it draws its response: it takes
// no message for a pause, shorter and longer than the monitor's bound on an answer, then answers
// the looks' messages that came meanwhile and draws the prompt at once or a moment later. The
// looks it did not answer show BUSY, and the first look it answers again, or the one that waited
// through a shorter pause, may still copy the line from before the command.
TEST(PausedResponse, NoWaitTakesTheReadyOfTheFirstLookAnsweredAfterThePause)
{
    const LateResponse cases[] = {
        {300, 0, 0},
        {300, 0, 100},
        {800, 0, 0},
        {800, 0, 100},
        {1500, 0, 0},
        {1500, 0, 100},
        // Shorter than the bound, the prompt drawn a moment later: the look that waited through
        // the pause ends READY on the line from before it.
        {450, 0, 30},
        {200, 0, 300},
    };
    ExpectNoWaitEndsBeforeTheResponses(cases);
}

// The script's own command left on the line before the CAD program takes it, then the line empty
// for a moment before the prompt: neither is the response.
TEST(TypedCommand, NoWaitTakesTheEmptyMomentAfterItForTheResponse)
{
    const LateResponse cases[] = {{0, 150, 150}, {0, 250, 300}};
    ExpectNoWaitEndsBeforeTheResponses(cases);
}

// A wait that a busy machine keeps from running while whole looks go by (here it is held in its
// callback after its first answer) cannot know how they ended: one may have found the CAD program
// paused, and the next copied the line from before. So both waits run in this process start over
// once they run again, whatever their last answer said, and take READY a settling time after that,
// not at once.
TEST(MissedLooks, EveryWaitStartsOverAfterLooksItDidNotRead)
{
    StandInProcess standIn{L"pattern=busy"};
    MonitorProcess monitor;
    const auto &names = ScriptWaits::kNames;
    for (int w = 0; w < 2; ++w)
    {
        SCOPED_TRACE(names[w]);
        ASSERT_TRUE(WaitFor([&] { return monitor.Status() == L"BUSY"; }));
        std::atomic<bool> read = false, released = false;
        const auto holdAfterFirst = [&] {
            if (!read.exchange(true))
                released.wait(false);
        };
        InProcessWait wait([&, w] {
            return w == 0 ? pimbrel::WaitForFreshReady(kMachineWaitMs, pimbrel::kSettleMs,
                                                       [&](const wchar_t *) { holdAfterFirst(); })
                          : ScriptingRuleWait(kMachineWaitMs, pimbrel::kSettleMs, holdAfterFirst);
        });
        // Released on every way out, before the wait is joined.
        const auto release = [&] {
            released = true;
            released.notify_one();
        };
        const ScopeExit releaseOnExit(release);
        ASSERT_TRUE(WaitFor([&] { return read.load(); }));
        // The line empty, and whole looks of it ended while the wait is held: more than one
        // after its answer.
        standIn.Send(L"pattern=ready");
        const std::uint32_t held = Ask(monitor).number;
        const bool passed =
            WaitFor([&] { return pimbrel::LooksSince(held, Ask(monitor).number) >= 3; });
        const std::uint64_t releasedAt = pimbrel::NowMs();
        release();
        const pimbrel::WaitResult result = wait.Join();
        ASSERT_TRUE(passed);
        EXPECT_EQ(result.exitCode, pimbrel::kReady);
        EXPECT_TRUE(result.startedOver)
            << "READY from look " << result.last.number << ", the wait held from look " << held;
        EXPECT_GE(wait.ReturnedAt() - releasedAt, pimbrel::kSettleMs);
        standIn.Send(L"pattern=busy");
    }
}

} // namespace

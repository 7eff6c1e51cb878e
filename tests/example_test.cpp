// The example users copy to read the monitor's verdict from a script (examples/WaitForReady.cpp),
// built with the project and run as a separate program against the real Pimbrel.exe beside the
// stand-in: what it prints and its exit code must follow what the monitor shows, so that the
// example cannot go stale. Its wait (examples/LastLook.h) is also run in this process, as a
// script that reads the monitor from its own process does: a process start under Wine takes
// longer than a look, and would hide a READY taken from a look made before the command.
#include "app/Strip.h"
#include "examples/LastLook.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/ConsoleProcess.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/DpiAwareness.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

ConsoleProcess StartExample(DWORD timeoutMs, std::optional<DWORD> laterMs = std::nullopt)
{
    std::vector<std::wstring> args{std::to_wstring(timeoutMs)};
    if (laterMs)
        args.push_back(std::to_wstring(*laterMs));
    return ConsoleProcess(PathBesideExe(L"WaitForReady.exe"), args);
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

struct OutcomeCase
{
    const char *name;
    const wchar_t *standIn;     // command that puts the stand-in in its state
    bool monitor;               // whether Pimbrel.exe runs
    const wchar_t *shows;       // the monitor's status line, waited for before the example starts
    DWORD timeout;              // the example's argument, in ms
    std::optional<DWORD> later; // its second argument, in ms
    DWORD exitCode;
    const char *output;
};

TEST(WaitForReadyExample, ExitCodeAndOutputFollowWhatTheMonitorShows)
{
    const OutcomeCase cases[] = {
        // READY is there before it starts: how soon it reads it is the machine's speed.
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
        EXPECT_EQ(Plain(example.Output()), c.output);
    }
}

// As a script runs it: started before the monitor, while the CAD program is busy, it waits for the
// monitor's window and then through BUSY, and ends as soon as the command line is ready.
TEST(WaitForReadyExample, WaitsForTheMonitorAndThroughBusyUntilReady)
{
    StandInProcess standIn{L"pattern=busy"};
    // Long enough to outlast the monitor's start and both states on a slow machine.
    ConsoleProcess example = StartExample(4 * kMachineWaitMs);
    EXPECT_FALSE(example.Exit(500).has_value())
        << "gave up without a monitor: " << example.Output();

    MonitorProcess monitor;
    const auto printed = [&](const char *line) {
        return Plain(example.Output()).find(line) != std::string::npos;
    };
    ASSERT_TRUE(WaitFor([&] { return printed("status line: \"BUSY\"\n"); })) << example.Output();
    EXPECT_FALSE(example.Exit(500).has_value()) << "gave up while busy: " << example.Output();

    standIn.Send(L"pattern=ready");
    EXPECT_EQ(example.Exit(kMachineWaitMs), 0u) << example.Output();
    const std::string output = Plain(example.Output());
    const std::string ready = "status line: \"READY\"\n";
    EXPECT_TRUE(output.ends_with(ready)) << output;
    EXPECT_LT(output.find("status line: \"BUSY\"\n"), output.find(ready)) << output;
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
                        strip) &&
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

struct FreshCase
{
    const char *name;
    const wchar_t *setting; // how the stand-in's command line answers, for the whole case
    const wchar_t *command; // what a script's command does to it
    const wchar_t *done;    // the command finished: the line empty again
};

// As a script does it: a command given (the line switched to a prompt) at every phase of the
// monitor's period, and the wait begun in the same process at once. It never takes READY while
// the prompt shows, and takes it from the first or second look after the line is empty again.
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
        int statusStale = 0, promptLate = 0, askedInsideALook = 0;
        int fromLook[3] = {}; // READY taken from a look under way as the line emptied, the first
                              // that began after, or the second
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
            std::atomic<bool> returned = false;
            pimbrel::WaitResult result{};
            // A jthread joins when it goes, so an assertion that returns while the wait runs
            // fails this case alone: a std::thread still joinable would end the whole program
            // through std::terminate, and the output of every case before it with it.
            std::jthread waiter([&] {
                result = pimbrel::WaitForFreshReady(kMachineWaitMs, 0, [](const wchar_t *) {});
                returned = true;
            });
            // The prompt shows for two looks or more: time enough to take a stale READY.
            const std::uint32_t commanded = Ask(monitor).number;
            const bool held = WaitFor([&] {
                return pimbrel::LooksSince(commanded, Ask(monitor).number) >= 2 || returned;
            });
            const bool takenWhilePrompt = returned;
            // The line empty again at the same phase.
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
            // The first look to begin after the line is empty, or the one after it.
            const std::uint32_t firstAfter = afterDone.lookUnderWay ? 2 : 1;
            EXPECT_LE(pimbrel::LooksSince(afterDone.number, result.last.number), firstAfter + 1)
                << "READY from look " << result.last.number << ", line empty at look "
                << afterDone.number << (afterDone.lookUnderWay ? " (one under way)" : "");
            slowestMs = std::max(slowestMs, tookMs);
            const int past = static_cast<int>(
                pimbrel::LooksSince(afterDone.number, result.last.number) - firstAfter);
            ++fromLook[std::clamp(past + 1, 0, 2)];
            readyMs.push_back(tookMs);
        }
        std::sort(readyMs.begin(), readyMs.end());
        std::printf("%s, %s: of %d commands, the status line read at once showed READY after %d; "
                    "the prompt reached the screen after the command returned %d times; asked "
                    "inside a look %d times; READY taken %llu ms (median) and %llu ms (slowest) "
                    "after the line was empty again, from a look under way then %d times, the "
                    "first to begin after %d times, the second %d times\n",
                    SystemName().c_str(), c.name, kCommands, statusStale, promptLate,
                    askedInsideALook, readyMs[readyMs.size() / 2], slowestMs, fromLook[0],
                    fromLook[1], fromLook[2]);
    }
}

// No monitor: exit code 2 once the time is up. A monitor whose thread does not answer: it was
// found, so 1. Neither reads a status line.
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
    EXPECT_EQ(result.exitCode, 1);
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

} // namespace
